// The on-line series without sockets or widgets: a fake transport, a scripted clock and
// a view that records what the player would see and holds the boxes' answers.

#include "game/peer_session.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace tabulim {
namespace {

struct FakeLink final : PeerTransport {
  void Send(const QString& message) override { sent << message; }
  void Close() override { ++closes; }
  QStringList sent;
  int closes = 0;
};

struct FakeView final : PeerView {
  void SeriesStarted() override { ++seriesStarts; }
  void ScoreChanged() override {}
  void ChatReceived(const QString& line) override { shown << line; }
  void ChatAmended(const QString& line) override { shown << QStringLiteral("amended: ") + line; }
  bool PlayPeerMove(int from, int to, char promotion) override {
    if (duringMove) std::exchange(duringMove, {})();
    shown << QStringLiteral("move %1-%2").arg(from).arg(to) +
                 (promotion ? QStringLiteral("=") + QLatin1Char(promotion) : QString());
    return boardTakes;
  }
  void SetBoardEnabled(bool enabled) override { boardEnabled = enabled; }
  void NextGameKeepingColours(const QString& status, bool) override { shown << QStringLiteral("next game: ") + status; }
  void ShowStatus(const QString& text) override { status = text; }
  void Inform(const QString& text) override { shown << QStringLiteral("box: ") + text; }
  void Ask(const QString& text, std::function<void(bool)> answer) override {
    shown << QStringLiteral("question: ") + text;
    questions.push_back(std::move(answer));
  }
  void SeriesEnded(SeriesEnd why, const QString& notice) override {
    ended = why;
    shown << QStringLiteral("end: ") + notice;
  }
  QString PositionKey() const override { return QStringLiteral("start"); }
  void Reconnect() override { ++reconnects; }
  void RestartGame(bool, const QString& status) override { shown << QStringLiteral("restart: ") + status; }
  int reconnects = 0;

  int seriesStarts = 0;
  QStringList shown;
  QString status;
  bool boardEnabled = false;
  bool boardTakes = true;
  std::function<void()> duringMove;  // runs while the board plays the peer's move
  std::vector<std::function<void(bool)>> questions;
  std::optional<SeriesEnd> ended;
};

class Series : public ::testing::Test {
 protected:
  Series() {
    state.LocalName = QStringLiteral("Ana");
    state.VersionMajor = 5;
  }

  // Ana accepted Bia's connection on WS; the draw gives Ana white or black.
  void Start(bool anaWhite, const QString& bia = QStringLiteral("Bia")) {
    link.Requested();
    ASSERT_TRUE(link.Accepted(1));
    session.Random = [anaWhite](int n) { return anaWhite ? 0 : n - 1; };
    session.Received(1, QStringLiteral("Nick:") + bia + QStringLiteral("|||5|||A"));
    session.Received(1, QStringLiteral("Conectado"));
    ASSERT_TRUE(link.Online());
    session.GameBegins(anaWhite);
    ws.sent.clear();
    view.shown.clear();
  }
  void Pass(std::uint32_t ms) {
    for (std::uint32_t step = 0; step < ms; step += 250) {
      now += 250;
      session.Tick();
    }
  }

  SeriesRecord state;
  LinkState link;
  FakeView view;
  std::uint32_t now = 0xFFFF0000u;  // the deadlines cross the clock's wrap
  ScriptedClock clock{[this] { return now; }};
  FakeLink ws;
  FakeLink ws2;
  PeerSession session{link, state, view, clock, ws, ws2};
};

TEST_F(Series, TheHandshakeRunsOnlyWhenAGameWasAskedFor) {
  session.Received(1, QStringLiteral("Nick:Intruso|||5|||A"));
  session.Received(1, QStringLiteral("Conectado"));
  EXPECT_TRUE(ws.sent.isEmpty());
  EXPECT_FALSE(link.Online());

  Start(false);
  EXPECT_EQ(state.OpponentName, "Bia");
  EXPECT_EQ(view.seriesStarts, 1);
  session.Received(1, QStringLiteral("Conectado"));  // a second start mid-series changes nothing
  session.Received(1, QStringLiteral("Config:X(#!)1(#!)4(#!)5(#!)A"));
  EXPECT_EQ(view.seriesStarts, 1);
  EXPECT_EQ(state.OpponentName, "Bia");
}

TEST_F(Series, TheAcceptingSideAnswersTheNickWithItsConfiguration) {
  link.Requested();
  ASSERT_TRUE(link.Accepted(1));
  session.Random = [](int n) { return n - 1; };
  session.Received(1, QStringLiteral("Nick:Bia|||5|||A"));
  EXPECT_EQ(ws.sent, QStringList{"Config:Ana(#!)2(#!)4(#!)5(#!)A"});
  EXPECT_TRUE(link.PeerNegotiatesColour());
  EXPECT_FALSE(link.Online());
}

// The opponent offers a draw (or resigns) and leaves before the player answers; the
// stale box is answered after the series ended, and again after a new one began.
TEST_F(Series, AnAnswerToABoxWhoseGameEndedDoesNothing) {
  Start(true);
  session.LocalMoved(53, 37);
  session.Received(1, QStringLiteral("PedirEmpate"));
  ASSERT_EQ(view.questions.size(), 1u);
  session.Closed(1);
  ASSERT_EQ(view.ended, SeriesEnd::PeerLeft);
  EXPECT_EQ(view.shown.last(), "end: Bia saiu do jogo.");
  EXPECT_EQ(ws.closes, 1);
  ws.sent.clear();
  view.questions[0](true);
  EXPECT_TRUE(ws.sent.isEmpty());

  Start(false, QStringLiteral("Caio"));
  view.questions[0](false);
  EXPECT_TRUE(ws.sent.isEmpty());
  EXPECT_TRUE(view.shown.isEmpty());

  // A resignation needs no answer: its result counts at once, and the box only tells.
  session.Received(1, QStringLiteral("Desisto"));
  EXPECT_EQ(ws.sent, QStringList{"Desiste:OK"});
  EXPECT_EQ(state.LocalScore, 1);
  EXPECT_EQ(view.shown, (QStringList{"box: Caio entregou o jogo.", "next game: Jogo iniciado"}));
}

TEST_F(Series, AResultCountsOnlyAfterWhatAsksForIt) {
  struct Case {
    const char* message;
    const char* prepare;  // what this side did first, if anything
    bool counts;
  };
  const Case cases[] = {
      {"Desiste:OK", nullptr, false},           {"Desiste:OK", "Desisto", true},
      {"Empate:Terminate:Sim", nullptr, false}, {"Empate:Terminate:Sim", "Empate:sim", true},
      {"Empate:Terminate:Nao", nullptr, false}, {"Empate:sim", nullptr, false},
      {"Empate:sim", "PedirEmpate", true},      {"Empate:nao", nullptr, false},
      {"Empate:nao", "PedirEmpate", true},
  };
  for (const Case& c : cases) {
    state = {};
    link.Reset();
    state.LocalName = QStringLiteral("Ana");
    Start(true);
    const QString prepare = c.prepare ? QString::fromLatin1(c.prepare) : QString();
    if (prepare == "Desisto") session.Resign();
    if (prepare == "PedirEmpate") session.OfferDraw();
    if (prepare == "Empate:sim") {  // Bia offered on her turn and Ana said yes
      session.LocalMoved(53, 37);
      session.Received(1, QStringLiteral("PedirEmpate"));
      view.questions.back()(true);
    }
    const int scores = state.LocalScore + state.OpponentScore;
    const bool enabled = view.boardEnabled;
    view.shown.clear();
    ws.sent.clear();
    session.Received(1, QString::fromLatin1(c.message));
    const bool counted = !view.shown.isEmpty() || !ws.sent.isEmpty() || view.boardEnabled != enabled ||
                         state.LocalScore + state.OpponentScore != scores;
    EXPECT_EQ(counted, c.counts) << c.message << " after " << (c.prepare ? c.prepare : "nothing");
  }
}

TEST_F(Series, OnlyAMoveOfThePeerOnItsTurnIsPlayed) {
  Start(true);
  const char* refused[] = {"Jogada:>:>:13(/)29", "Jogada:>:>:0(/)29", "Jogada:>:>:13(/)65", "Jogada:>:>:x(/)29"};
  for (const char* move : refused) {  // Ana's turn, or no squares
    session.Handle(QString::fromLatin1(move));
    EXPECT_EQ(view.status, "Jogada recusada.") << move;
    view.status.clear();
  }
  EXPECT_TRUE(view.shown.isEmpty());
  session.LocalMoved(53, 37);
  EXPECT_EQ(ws.sent, QStringList{"Jogada:>:>:53(/)37"});
  view.boardTakes = false;  // illegal on the board
  session.Received(1, QStringLiteral("Jogada:>:>:13(/)45"));
  EXPECT_EQ(view.status, "Jogada recusada.");
  view.boardTakes = true;
  session.Received(1, QStringLiteral("Jogada:>:>:13(/)29"));
  EXPECT_EQ(view.shown.last(), "move 13-29");
  EXPECT_TRUE(session.MayAct());
}

TEST_F(Series, MessagesAreHandledOnceInOrderEvenWhileTheViewWaits) {
  Start(false);
  // A chat line comes while the board plays Bia's move (the pause after a mate runs
  // events): it waits for the move's handling to end.
  view.duringMove = [this] { session.Handle(QStringLiteral("mensagem:bom jogo")); };
  session.Received(1, QStringLiteral("Jogada:>:>:13(/)29"));
  EXPECT_EQ(view.shown, (QStringList{"move 13-29", "Bia diz: bom jogo"}));

  // Moves of the next game wait until this side has set that game up.
  session.GameOver();
  view.shown.clear();
  session.Received(1, QStringLiteral("Jogada:>:>:52(/)36"));
  session.Received(1, QStringLiteral("Desisto"));
  EXPECT_TRUE(view.shown.isEmpty());
  session.GameBegins(false);
  EXPECT_EQ(view.shown, (QStringList{"move 52-36", "box: Bia entregou o jogo.", "next game: Jogo iniciado"}));
}

TEST_F(Series, ASilentPeerIsNoticedWithinTwentySeconds) {
  Start(true);
  // A peer that answers the question keeps the series.
  Pass(PeerSession::Liveness{}.idleProbeMs);
  // First the offers to resume and of the promotion piece (an older copy ignores them,
  // each alone in its read), then the question.
  ASSERT_EQ(ws.sent.size(), 3);
  EXPECT_TRUE(ws.sent.takeFirst().startsWith("Retomada:1:"));
  EXPECT_EQ(ws.sent.takeFirst(), "Promocao:1:Oferta");
  ASSERT_EQ(ws.sent, QStringList{"Na espera?"});
  session.LocalMoved(53, 37);  // held: an older copy must read the question alone
  EXPECT_EQ(ws.sent, QStringList{"Na espera?"});
  session.Received(1, QStringLiteral("To na espera"));
  EXPECT_EQ(ws.sent, (QStringList{"Na espera?", "Jogada:>:>:53(/)37"}));
  ASSERT_FALSE(view.ended.has_value());

  // Then it goes silent: told once, as a lost connection, not as a peer that left.
  const std::uint32_t lastHeard = now;
  while (!view.ended && now - lastHeard < 60000) Pass(250);
  ASSERT_EQ(view.ended, SeriesEnd::ConnectionLost);
  EXPECT_LE(now - lastHeard, 20000u);
  EXPECT_EQ(view.shown.last(), "end: A conexão com o adversário caiu.");
  EXPECT_FALSE(link.Online());
  EXPECT_EQ(ws.closes, 1);
  Pass(30000);
  EXPECT_EQ(view.shown.count("end: A conexão com o adversário caiu."), 1);
}

TEST_F(Series, OwnResignationIsToldAtOnceAndLongNamesAreCut) {
  Start(true, QString(10000, QLatin1Char('n')));
  const QString shown = QString(PeerSession::kLongestShownName - 1, QLatin1Char('n')) + QChar(0x2026);
  session.Handle(QStringLiteral("mensagem:oi"));
  EXPECT_EQ(view.shown, QStringList{shown + QStringLiteral(" diz: oi")});
  session.Resign();
  EXPECT_EQ(view.status, "Você desistiu.");
  EXPECT_FALSE(view.boardEnabled);
  EXPECT_FALSE(session.MayAct());
  session.Closed(1);
  EXPECT_EQ(view.shown.last(), QStringLiteral("end: ") + shown + QStringLiteral(" saiu do jogo."));
}

// What the peer types is only ever chat: a head inside the line is text, also the yes
// to the draw this side offered; the real yes still counts.
TEST_F(Series, TextInsideAChatLineIsNeverTakenAsAMessage) {
  Start(true);
  session.OfferDraw();
  for (const char* wire : {"mensagem:eu digo Empate:sim", "mensagem:Empate:sim", "mensagem:Meu Nick: Zé",
                           "mensagem:sim, Desisto", "mensagem:veja a Mensagem: x"}) {
    session.Received(1, QString::fromUtf8(wire));
    Pass(PeerFraming::kSettleMs);
  }
  EXPECT_EQ(view.shown, (QStringList{"Bia diz: eu digo Empate:sim", "Bia diz: Empate:sim", "Bia diz: Meu Nick: Zé",
                                     "Bia diz: sim, Desisto", "Bia diz: veja a Mensagem: x"}));
  EXPECT_EQ(state.OpponentName, "Bia");
  EXPECT_EQ(state.LocalScore, 0);
  session.Received(1, QStringLiteral("Empate:sim"));
  EXPECT_EQ(view.shown.mid(5), (QStringList{"box: Bia aceitou o empate", "next game: Jogo Iniciado"}));
}

// The peer's move is played as its read ends when its one-digit target cannot grow into
// another playable move; the rest of a chat line that came late amends the line shown.
TEST_F(Series, AMoveIsPlayedAtItsLastByteAndALateChatRestAmendsTheLine) {
  Start(false);
  session.SetMoveCheck([](int from, int to) { return from == 12 && to == 4; });
  session.Received(1, QStringLiteral("Jogada:>:>:12(/)4"));
  EXPECT_EQ(view.shown, QStringList{"move 12-4"});
  session.Received(1, QStringLiteral("mensagem:bom "));
  Pass(1000);
  session.Received(1, QStringLiteral("jogo"));
  Pass(1000);
  EXPECT_EQ(view.shown, (QStringList{"move 12-4", "Bia diz: bom ", "amended: Bia diz: bom jogo"}));
}

}  // namespace
}  // namespace tabulim
