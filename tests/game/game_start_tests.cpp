// A game's start from each way in (the new game dialog's four types, a peer found or not,
// the next game of a series), recorded step by step through a fake window: the order in
// which the board, the dialog and the on-line windows are told, and where pending messages
// may run.

#include "game/game_players.h"
#include "game/game_start.h"

#include "../storage/storage_test_support.h"
#include "storage/settings_store.h"

#include <gtest/gtest.h>

namespace tabulim {
namespace {

using testing::ProgramFolder;

// Every step as one line, in order.
class RecordingWindow final : public GameStartSteps, public GameChooser {
 public:
  // Keeps a reference, so the state must outlive the window, and steps that look at it see it as
  // it is at that moment of the start.
  explicit RecordingWindow(GameControlState& state) : state_(state) {}

  QStringList steps;
  // Public so that a test can set the side before a start without adding a step.
  bool whiteOnTop = false;
  // What the lobby or the by-address window leaves behind: nothing, or an agreed peer.
  std::function<void(GameControlState&)> peerWindow = [](GameControlState&) {};

  void PlayAsync(const QString& fileName) override { steps << "sound " + fileName; }
  void ClearForNewGame() override { steps << "clear"; }
  // The two texts differ only by the flag, so the expected lists also check which kind of game was
  // announced.
  void UseChosenOpponent(bool computerGame) override {
    steps << (computerGame ? "chosen opponent" : "built-in opponent");
  }
  void WriteOpponentSettings() override { steps << "opponent settings"; }
  void SetComputerSides(bool white, bool black) override {
    // A letter marks a side the computer plays and a dash one it does not: "computer W-" is the
    // computer with white, "computer --" two sides without it.
    steps << QStringLiteral("computer %1%2").arg(white ? "W" : "-", black ? "B" : "-");
  }
  // Remembers the side besides recording it, because WhiteOnTop must answer with the latest one
  // when the next game swaps colours.
  void SetWhiteOnTop(bool top) override {
    whiteOnTop = top;
    steps << (top ? "white on top" : "white at bottom");
  }
  bool WhiteOnTop() const override { return whiteOnTop; }
  // The text depends on the link at the time of the call, so "on-line layout" also proves that the
  // link was on-line by then.
  void AjeitaForm() override { steps << (state_.Link.Online() ? "on-line layout" : "off-line layout"); }
  void ShowGameStatus(const QString& text) override { steps << "status " + text; }
  void ClearMoveList() override { steps << "move list emptied"; }
  void ChooseLevelDepth() override { steps << "level depth"; }
  // Recorded like any other step, so the lists fix each point at which pending events may run; an
  // extra or missing one fails the comparison.
  void LetMessagesRun() override { steps << "messages"; }
  void RepaintBoard() override { steps << "repaint"; }
  void NewBoardGame() override { steps << "new game"; }
  void StartComputer() override { steps << "computer starts"; }
  void ExibePlacar() override { steps << "scoreboard"; }
  void ShowStepButtons(bool visible) override { steps << (visible ? "step buttons" : "no step buttons"); }
  void AjeitaMenuOnline(int item) override { steps << QStringLiteral("on-line menu %1").arg(item); }
  void StartTimeBars() override { steps << "time bars"; }
  void HabilitaObj(bool enabled) override { steps << (enabled ? "board enabled" : "board disabled"); }
  void ReleaseComputerOnline() override { steps << "computer released"; }
  void OnlineGameBegins() override { steps << "session told"; }

  // The dialog's steps go into the same list as the window's, which is what shows whether the
  // computer starts before or after the dialog is gone.
  void Close() override { steps << "dialog closes"; }
  void Hide() override { steps << "dialog hidden"; }
  void FindPeer(NewGameChoice::Type type) override {
    // A relay of the last series must not carry into the search for the next.
    EXPECT_FALSE(state_.Link.RelayMode());
    EXPECT_TRUE(state_.Link.OnlineRequested());
    steps << (type == NewGameChoice::ByIp ? "by-address window" : "lobby window");
    // Runs before FindPeer returns, as a modal window would, so the start finds the agreed peer,
    // or none, in the state right afterwards.
    peerWindow(state_);
  }

 private:
  GameControlState& state_;
};

// A fixed time in place of the clock, so that start times can be compared exactly.
const QTime kNow(21, 30, 5);

NewGameChoice Choice(NewGameChoice::Type type, bool playWhite = true) {
  NewGameChoice choice;
  choice.type = type;
  choice.playWhite = playWhite;
  choice.levelIndex = 1;
  return choice;
}

// The side that accepted the connection is the server, the side whose call was answered
// the client.
void PeerAgreed(GameControlState& state, const QString& role) {
  // ASSERT_TRUE leaves only this helper when it fails: Started is then not reached and the case
  // goes on with a link that has not started.
  if (role == kServerRole) ASSERT_TRUE(state.Link.Accepted(1));
  else ASSERT_TRUE(state.Link.Called(2));
  state.Link.Started();
}

// Each case starts from a state that still carries a relay and a start time from before. It then
// compares the whole list of steps, so an extra step fails as surely as a missing or misplaced
// one.
TEST(GameStart, EachTypeAndWayInRunsItsStepsInOrder) {
  const QStringList opening{"sound Click.wav", "clear"};
  // Fits games without a peer and the search that found nobody. With a peer, "on-line menu 100"
  // comes between the scoreboard and the time bars, so those cases spell out their own ending.
  const QStringList ending{"messages", "scoreboard", "time bars"};
  struct Case {
    const char* name;
    NewGameChoice choice;
    // Plays the part of the lobby or by-address window. The first three cases never open one, so
    // theirs is not called.
    std::function<void(GameControlState&)> peerWindow;
    // What Start returns: false only for the lobby that finds nobody, whose steps contain neither
    // "new game" nor "dialog closes".
    bool begun;
    QStringList steps;
  };
  const auto none = [](GameControlState&) {};
  // When the player opens, the sides are set and the game is made before the dialog closes. When
  // the computer opens, the dialog is closed and hidden first, with messages let through in
  // between, and only then come "computer W-", "new game" and "computer starts". On-line, the
  // board is enabled when white is at the bottom, since this side then moves first, and disabled
  // when white is on top.
  const Case cases[] = {
      {"against the computer, the player opens", Choice(NewGameChoice::Computer), none, true,
       opening +
           QStringList{"chosen opponent", "opponent settings", "white at bottom", "off-line layout",
                       "status Jogo iniciado", "level depth", "messages", "computer -B", "new game", "scoreboard",
                       "dialog closes", "step buttons"} +
           ending},
      {"against the computer, the computer opens once the dialog is gone", Choice(NewGameChoice::Computer, false), none,
       true,
       opening +
           QStringList{"chosen opponent", "opponent settings", "white at bottom", "off-line layout",
                       "status Jogo iniciado", "level depth", "messages", "dialog closes", "messages", "dialog hidden",
                       "messages", "repaint", "messages", "computer W-", "new game", "computer starts", "scoreboard",
                       "step buttons"} +
           ending},
      {"two players", Choice(NewGameChoice::TwoPlayers), none, true,
       opening +
           QStringList{"built-in opponent", "opponent settings", "white at bottom", "off-line layout", "computer --",
                       "new game", "scoreboard", "dialog closes", "step buttons"} +
           ending},
      {"the lobby finds nobody: the dialog stays open", Choice(NewGameChoice::Lobby), none, false,
       opening +
           QStringList{"built-in opponent", "opponent settings", "computer --", "scoreboard", "status ", "lobby window",
                       "messages", "step buttons"} +
           ending},
      {"the lobby finds a peer that calls us: we accepted, we play white", Choice(NewGameChoice::Lobby),
       [](GameControlState& s) { PeerAgreed(s, QStringLiteral("Servidor")); }, true,
       opening +
           QStringList{"built-in opponent", "opponent settings", "computer --", "scoreboard", "status ", "lobby window",
                       "messages", "on-line layout", "status Jogo iniciado", "white at bottom", "messages",
                       "dialog closes", "messages", "board enabled", "computer released", "new game", "session told",
                       "sound alarme.wav", "no step buttons"} +
           QStringList{"messages", "scoreboard", "on-line menu 100", "time bars"}},
      {"by address, joining: the side that accepted plays white", Choice(NewGameChoice::ByIp),
       [](GameControlState& s) { PeerAgreed(s, QStringLiteral("Cliente")); }, true,
       opening +
           QStringList{"built-in opponent", "opponent settings", "computer --", "scoreboard", "status ",
                       "by-address window", "messages", "on-line layout", "status Jogo iniciado", "white on top",
                       "messages", "dialog closes", "messages", "board disabled", "computer released", "new game",
                       "session told", "sound alarme.wav", "no step buttons"} +
           QStringList{"messages", "scoreboard", "on-line menu 100", "time bars"}},
      {"by address, a relay that gave us black", Choice(NewGameChoice::ByIp),
       [](GameControlState& s) {
         // The colour heard decides here, not the role. The same relay calls make this side
         // Servidor in the setup tests, yet the true passed to HeardConfig gives it black, so
         // white goes on top and the board waits disabled.
         s.Link.RelayCalled({});
         s.Link.Relayed();
         s.Link.HeardConfig(false, true);
         s.Link.Started();
       },
       true,
       opening +
           QStringList{"built-in opponent", "opponent settings", "computer --", "scoreboard", "status ",
                       "by-address window", "messages", "on-line layout", "status Jogo iniciado", "white on top",
                       "messages", "dialog closes", "messages", "board disabled", "computer released", "new game",
                       "session told", "sound alarme.wav", "no step buttons"} +
           QStringList{"messages", "scoreboard", "on-line menu 100", "time bars"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramFolder folder;
    SettingsStore settings(folder.Path());
    GameControlState state;
    // Left by an earlier series.
    state.Link.RelayCalled({lobby::ModeReply::Relay{QStringLiteral("relay"), QStringLiteral("2003")}});
    // Leaves the link in relay mode with one spare relay. FindPeer checks that the mode is gone
    // before a search, and the end of the loop that the spare is too.
    state.Link.Relayed();
    // Different from kNow, so that an untouched start time can be told from a new one.
    state.GameStartTime = QTime(1, 2, 3);
    RecordingWindow window(state);
    window.peerWindow = c.peerWindow;
    // The same object is given here as the window and to Start as the dialog, which puts both in
    // one sequence.
    GameStart start(state, settings, window);
    // Must be replaced before Start, which takes the start time from it.
    start.Now = [] { return kNow; };
    EXPECT_EQ(start.Start(c.choice, window), c.begun);
    EXPECT_EQ(window.steps, c.steps);
    // A game that began has begun now; a search that found nobody starts no clock.
    const bool offline = c.choice.type <= NewGameChoice::TwoPlayers;
    // The condition reads as (offline || begun). An off-line game and an agreed peer both give
    // 21:30:05, while the lobby that finds nobody keeps 1:02:03.
    EXPECT_EQ(state.GameStartTime, offline || c.begun ? kNow : QTime(1, 2, 3));
    if (!offline) {
      // Off-line games are left out: this holds for the types that search for a peer, even when
      // the search finds nobody.
      EXPECT_TRUE(state.Link.RelaySpares().isEmpty());
    }
  }
}

// Calls NextInSeries directly, with no dialog. Only the swap turns the board and ends by telling
// the session and starting the time bars; keeping the colours stops after the move list is
// emptied.
TEST(GameStart, TheNextGameOfASeriesSwapsColoursAfterAMateAndKeepsThemAfterAResignation) {
  struct Case {
    const char* name;
    GameStart::Colours colours;
    QString status;
    // False drops only the "computer released" step, so a computer playing for this side carries
    // on into the next game.
    bool releaseComputer;
    bool whiteOnTopBefore;
    QStringList steps;
  };
  // The first case begins with white at the bottom, so the swap puts it on top and the peer moves
  // first: the board is disabled. Keeping the colours leaves the side alone, and the board follows
  // it: disabled with white on top, enabled with white at the bottom. An empty status is still
  // shown, as "status " with nothing after it.
  const Case cases[] = {
      {"after a mate or a draw",
       GameStart::Colours::Swap,
       {},
       true,
       false,
       {"white on top", "board disabled", "computer released", "new game", "status ", "move list emptied",
        "session told", "messages", "time bars"}},
      {"after a resignation the computer is released",
       GameStart::Colours::Keep,
       QStringLiteral("Jogo Iniciado"),
       true,
       true,
       {"board disabled", "computer released", "new game", "status Jogo Iniciado", "move list emptied"}},
      {"after a restart the hidden mode plays on",
       GameStart::Colours::Keep,
       QStringLiteral("Jogo iniciado"),
       false,
       false,
       {"board enabled", "new game", "status Jogo iniciado", "move list emptied"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramFolder folder;
    SettingsStore settings(folder.Path());
    GameControlState state;
    // The link is prepared alike for all three cases, so their different steps come from the side
    // set below and the arguments of NextInSeries.
    state.Link.Requested();
    state.Link.Started();
    // Neither score is zero, so a reset such as the one a new choice makes in GameSetup would
    // show.
    state.LocalScore = 2;
    state.OpponentScore = 1;
    RecordingWindow window(state);
    // Set directly and not through SetWhiteOnTop, which would put a step of its own at the head of
    // the list.
    window.whiteOnTop = c.whiteOnTopBefore;
    GameStart start(state, settings, window);
    start.Now = [] { return kNow; };
    start.NextInSeries(c.colours, c.status, c.releaseComputer);
    EXPECT_EQ(window.steps, c.steps);
    EXPECT_EQ(state.GameStartTime, kNow);
    // The series' score carries into its next game.
    EXPECT_EQ(state.LocalScore, 2);
    EXPECT_EQ(state.OpponentScore, 1);
  }
}

// A side's flag is set when an engine plays it, built-in or outside, and stays clear for a person
// or a peer.
TEST(GamePlayers, TheBoardsFlagsComeFromWhoPlaysEachSide) {
  struct Case {
    const char* name;
    GamePlayers players;
    Player::Kind white;
    Player::Kind black;
    ComputerSides flags;
  };
  using K = Player::Kind;
  // On-line, the first argument says whether white is on top, and the peer has the side on top.
  // With (true, true) the peer therefore plays white and the engine takes black below, giving
  // {false, true}. Off-line, the second argument names the kind of engine for the sides marked
  // true, and has no effect when neither is.
  const Case cases[] = {
      {"the built-in engine plays black",
       GamePlayers::Offline({false, true}, K::BuiltInEngine),
       K::Person,
       K::BuiltInEngine,
       {false, true}},
      {"an outside engine opens",
       GamePlayers::Offline({true, false}, K::OutsideEngine),
       K::OutsideEngine,
       K::Person,
       {true, false}},
      {"two people", GamePlayers::Offline({false, false}, K::BuiltInEngine), K::Person, K::Person, {false, false}},
      {"the engine against itself",
       GamePlayers::Offline({true, true}, K::BuiltInEngine),
       K::BuiltInEngine,
       K::BuiltInEngine,
       {true, true}},
      {"on-line with white below", GamePlayers::Online(false, false), K::Person, K::Peer, {false, false}},
      {"on-line with white on top", GamePlayers::Online(true, false), K::Peer, K::Person, {false, false}},
      {"the hidden mode takes the side below: white",
       GamePlayers::Online(false, true),
       K::BuiltInEngine,
       K::Peer,
       {true, false}},
      {"the hidden mode takes the side below: black",
       GamePlayers::Online(true, true),
       K::Peer,
       K::BuiltInEngine,
       {false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // True asks for the white side and false for the black.
    EXPECT_EQ(c.players.Of(true).kind(), c.white);
    EXPECT_EQ(c.players.Of(false).kind(), c.black);
    // Begins as the opposite of what is expected, so a flag that was never written cannot pass:
    // for {true, false} it starts as {false, true}.
    ComputerSides written{!c.flags.white, !c.flags.black};
    int writes = 0;
    // Both flags must arrive together in one call; the counter would show a callback made once per
    // side.
    c.players.WriteFlags([&](ComputerSides sides) {
      written = sides;
      ++writes;
    });
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(written, c.flags);
  }
}

}  // namespace
}  // namespace tabulim
