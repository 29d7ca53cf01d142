// The start of a game from the new game dialog's choice, without the dialog: the state,
// the settings in the order other copies write them, and how the board starts.

#include "game/game_setup.h"

#include "../storage/storage_test_support.h"
#include "storage/settings_store.h"

#include <gtest/gtest.h>

namespace tabulim {
namespace {

using testing::ProgramFolder;

// The keys of the settings file in the order they were first written.
QStringList KeysInOrder(const ProgramFolder& folder) {
  // The key is the text before the first '=', so "Nivel=3" gives "Nivel" and lines without '=' are
  // skipped. A repeated key would appear twice, because the list keeps each match in file order.
  QStringList keys;
  for (const QByteArray& line : folder.Get("Config.ini").split('\n'))
    if (line.contains('=')) keys << QString::fromLatin1(line.left(line.indexOf('=')));
  return keys;
}

// Every game type is expected to write these, in this order, between its own first and last keys.
// QStringList compares position by position, so reordering them here changes what the test
// accepts.
const QStringList kCommonKeys{"Nivel", "JogarComAsBrancas", "BrancasEmbaixo", "NickIP", "NickNet", "Jog1", "Jog2",
                              "Edit3"};

// Each case gets its own folder, store and state, so the key order in the file comes from a single
// Take.
TEST(GameSetup, EachTypeSetsTheStateWritesTheSettingsInOrderAndStartsTheBoard) {
  struct Case {
    const char* name;
    NewGameChoice choice;
    QStringList firstKeys;
    BoardStart start;
    QString localName;
    QString opponentName;
    QStringList lastKeys = {};  // keys older copies do not know, after theirs
  };
  // The player takes black, so the computer has white and opens. The name is only blanks: the file
  // gets an empty Edit3, while the state falls back to "Jogador".
  NewGameChoice computerWhite;
  computerWhite.playerName = QStringLiteral("  ");
  computerWhite.levelIndex = 2;
  computerWhite.playWhite = false;
  computerWhite.whiteAtBottom = false;
  // Colour and side stay at their defaults; the expected row shows that these give the player
  // white, at the bottom.
  NewGameChoice computerBlack;
  computerBlack.playerName = QStringLiteral("Ana");
  NewGameChoice twoPlayers;
  twoPlayers.type = NewGameChoice::TwoPlayers;
  twoPlayers.player1 = QStringLiteral("Ana");
  // An empty second name stays empty in OpponentName and gets no substitute, unlike the blank name
  // of a player against the computer.
  twoPlayers.player2 = QString();
  NewGameChoice lobby;
  lobby.type = NewGameChoice::Lobby;
  lobby.lobbyNick = QStringLiteral("Caio");
  // Giving a port is what puts PortaLocal into the file, ahead of T_J; the next test leaves it out
  // and finds no such key.
  lobby.lobbyPort = QStringLiteral("20x1");  // stored as typed
  NewGameChoice byIp;
  byIp.type = NewGameChoice::ByIp;
  byIp.ipNick = QStringLiteral("Duda");
  byIp.createGame = false;
  byIp.ipPort = 2002;
  const Case cases[] = {
      {"the computer opens", computerWhite, {"T_J"}, {false, true, true, false, true}, "Jogador", "CPU "},
      {"the player opens", computerBlack, {"T_J"}, {false, false, false, true, false}, "Ana", "CPU "},
      {"two players", twoPlayers, {"T_J"}, {false, false, false, false, false}, "Ana", ""},
      {"lobby", lobby, {"PortaLocal", "T_J"}, {true, false, false, false, false}, "Caio", ""},
      {"by IP", byIp, {"T_J"}, {true, false, false, false, false}, "Duda", "", {"PortaIP"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramFolder folder;
    SettingsStore settings(folder.Path());
    GameControlState state;
    // Leftovers of an earlier game: only a Take that resets the score and replaces the opponent's
    // name can meet the checks below.
    state.LocalScore = 3;
    state.OpponentName = QStringLiteral("Bia");
    const BoardStart start = GameSetup(state, settings).Take(c.choice, QTime(12, 34, 56));
    // Reads the file itself, not the store, so everything must be on disk by the time Take
    // returns.
    EXPECT_EQ(KeysInOrder(folder), c.firstKeys + kCommonKeys + c.lastKeys);
    EXPECT_EQ(settings.ReadConfig("T_J", ""), QString::number(c.choice.type));
    // The fallback "-" tells a missing key from a name stored empty.
    EXPECT_EQ(settings.ReadConfig("Edit3", "-"), c.choice.playerName.trimmed());  // the file keeps no outer blanks
    EXPECT_EQ(start.online, c.start.online);
    EXPECT_EQ(start.whiteOnTop, c.start.whiteOnTop);
    EXPECT_EQ(start.computerPlaysWhite, c.start.computerPlaysWhite);
    EXPECT_EQ(start.computerPlaysBlack, c.start.computerPlaysBlack);
    EXPECT_EQ(start.computerOpens, c.start.computerOpens);
    EXPECT_EQ(state.LocalName, c.localName);
    EXPECT_EQ(state.OpponentName, c.opponentName);
    EXPECT_EQ(state.LocalScore, 0);
    EXPECT_EQ(state.Link.OnlineRequested(), c.start.online);
    EXPECT_EQ(state.LobbyGame, c.choice.type == NewGameChoice::Lobby);
    // The start time is the board's; an on-line game takes its own once agreed.
    EXPECT_EQ(state.GameStartTime, c.start.online ? QTime() : QTime(12, 34, 56));
  }
}

// One GameSetup takes four choices in a row over the same state and file. The later checks rely on
// what the earlier choices left there, so the order of the blocks matters.
TEST(GameSetup, TheChoicesOfEachTypeReachTheState) {
  ProgramFolder folder;
  SettingsStore settings(folder.Path());
  GameControlState state;
  GameSetup setup(state, settings);

  NewGameChoice computer;
  // The index counts from zero and the level from one: index 2 becomes Level 3 and is stored as
  // "3".
  computer.levelIndex = 2;
  computer.playWhite = false;
  computer.whiteAtBottom = false;
  setup.Take(computer, {});
  EXPECT_EQ(state.Level, 3);
  EXPECT_FALSE(state.PlayWhite);
  EXPECT_FALSE(state.WhiteAtBottom);
  EXPECT_EQ(settings.ReadConfig("Nivel", ""), "3");
  EXPECT_EQ(settings.ReadConfig("JogarComAsBrancas", ""), "False");

  NewGameChoice byIp;
  byIp.type = NewGameChoice::ByIp;
  byIp.ipNick = QStringLiteral("Duda");
  byIp.ipPort = 2002;
  setup.Take(byIp, {});
  EXPECT_EQ(state.Link.Role(), "Servidor");
  EXPECT_EQ(state.Link.IpPort(), 2002);
  EXPECT_EQ(settings.ReadConfig("PortaIP", ""), "2002");
  byIp.createGame = false;
  // Zero reaches the link as it is, but does not overwrite the 2002 stored by the previous choice.
  byIp.ipPort = 0;
  setup.Take(byIp, {});
  EXPECT_EQ(state.Link.Role(), "Cliente");
  EXPECT_EQ(state.Link.IpPort(), 0);
  EXPECT_EQ(settings.ReadConfig("PortaIP", ""), "2002");  // no port typed: the last one stays
  EXPECT_EQ(settings.ReadConfig("NickIP", ""), "Duda");
  EXPECT_EQ(settings.ReadConfig("Nivel", ""), "3");  // the level stays from the last game

  NewGameChoice lobby;
  lobby.type = NewGameChoice::Lobby;
  lobby.lobbyNick = QStringLiteral("Caio");
  setup.Take(lobby, {});
  EXPECT_EQ(settings.ReadConfig("PortaLocal", "none"), "none");  // no port field: nothing stored
  EXPECT_EQ(settings.ReadConfig("NickNet", ""), "Caio");
  EXPECT_EQ(settings.ReadConfig("NickIP", ""), "Duda");
}

// A pasted name brings its line break; the game starts with the name on one line.
TEST(GameSetup, LineBreaksInANameAreDroppedBeforeItIsStored) {
  ProgramFolder folder;
  SettingsStore settings(folder.Path());
  GameControlState state;
  GameSetup setup(state, settings);
  // Pointers to members let one loop fill a different field of the choice and check the matching
  // field of the state. The type must be the one that uses the field.
  struct Case {
    NewGameChoice::Type type;
    QString NewGameChoice::*field;
    const char* key;
    QString GameControlState::*stateField;
  };
  const Case cases[] = {
      {NewGameChoice::Computer, &NewGameChoice::playerName, "Edit3", &GameControlState::LocalName},
      {NewGameChoice::TwoPlayers, &NewGameChoice::player1, "Jog1", &GameControlState::Player1Name},
      {NewGameChoice::TwoPlayers, &NewGameChoice::player2, "Jog2", &GameControlState::Player2Name},
      {NewGameChoice::Lobby, &NewGameChoice::lobbyNick, "NickNet", &GameControlState::LobbyNick},
      {NewGameChoice::ByIp, &NewGameChoice::ipNick, "NickIP", &GameControlState::IpNick},
  };
  for (const Case& c : cases) {
    // Breaks at either end vanish, and a run of them inside becomes one blank: both "\r\n" and
    // "\n\n" between the names give "Ana Silva".
    for (const char* typed : {"\r\nAna\r\nSilva\n", "Ana\n\nSilva", "Ana Silva\r"}) {
      SCOPED_TRACE(std::string(c.key) + " " + QString::fromLatin1(typed).toStdString());
      NewGameChoice choice;
      choice.type = c.type;
      choice.*c.field = QString::fromLatin1(typed);
      // An exception is recorded as a failure of this case, and the remaining names still run.
      EXPECT_NO_THROW(setup.Take(choice, {}));
      EXPECT_EQ(settings.ReadConfig(c.key, ""), "Ana Silva");
      EXPECT_EQ(state.*c.stateField, "Ana Silva");
    }
  }
}

// With a relay or a negotiated colour, white is on top exactly when the local colour is 2.
// Otherwise the role decides: Servidor has white at the bottom and Cliente has it on top. The last
// two rows pair each role with the opposing colour to show that the colour is then ignored.
TEST(GameSetup, TheOnlineSidesFollowTheNegotiationElseWhoAccepted) {
  struct Case {
    bool relay;
    bool negotiated;
    int localColour;
    const char* role;
    bool whiteOnTop;
  };
  const Case cases[] = {
      {true, false, 2, "Servidor", true}, {true, false, 1, "Cliente", false},   {false, true, 2, "Servidor", true},
      {false, true, 1, "Cliente", false}, {false, false, 2, "Servidor", false}, {false, false, 1, "Cliente", true},
  };
  for (const Case& c : cases) {
    // The side that hears the nick draws the colours; the other hears them in the configuration.
    LinkState link;
    link.Requested();
    const bool server = QString::fromLatin1(c.role) == kServerRole;
    if (c.relay) {
      link.RelayCalled({});
      link.Relayed();
    } else if (server) {
      link.Accepted(1);
    } else {
      link.Called(1);
    }
    // On a direct link the server draws; through a relay it is the client. So (direct, Servidor)
    // and (relay, Cliente) come here, and the other two pairs hear the configuration.
    if (server != c.relay) {
      link.HeardNick(c.negotiated);
      link.ColourDrawn(c.localColour);
    } else {
      // True as the second argument leaves this side with colour 2, black.
      link.HeardConfig(c.negotiated, c.localColour == 2);
    }
    // These confirm that the calls above led to the row's role and colour before the side is
    // judged. For a relay no call names the role: it is Servidor after HeardConfig and Cliente
    // after HeardNick.
    ASSERT_EQ(link.Role(), c.role);
    ASSERT_EQ(link.LocalColour(), c.localColour);
    EXPECT_EQ(GameSetup::OnlineWhiteOnTop(link), c.whiteOnTop) << c.relay << c.negotiated << c.localColour << c.role;
  }
}

}  // namespace
}  // namespace tabulim
