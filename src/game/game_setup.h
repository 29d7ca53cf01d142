#pragma once
// The start of a game as the new game dialog's choice decides it, apart from any widget:
// the names, scores, level and on-line flags of the shared state, the settings written in
// the order other copies write them, and how the board starts.

#include "game/game_control_state.h"

#include <QString>
#include <QTime>

#include <optional>

namespace tabulim {

class SettingsStore;

// What the player chose, as the dialog's fields hold it.
struct NewGameChoice {
  enum Type { Computer = 1, TwoPlayers = 2, Lobby = 3, ByIp = 4 };
  Type type = Computer;
  QString playerName;   // against the computer, as typed
  int levelIndex = -1;  // the level list's entry, -1 for none
  bool playWhite = true;
  bool whiteAtBottom = true;
  QString player1;
  QString player2;
  QString lobbyNick;
  // The lobby's port field when it is shown and not empty, as typed.
  std::optional<QString> lobbyPort;
  QString ipNick;
  bool createGame = true;  // by IP: "Criar jogo", else "Entrar no jogo"
  int ipPort = 0;          // by IP: the port field's port, 0 for the game's own; kept as "PortaIP"
};

// How the board starts once the choice is taken.
struct BoardStart {
  bool online = false;  // a peer is to be found first: nothing starts on the board yet
  bool whiteOnTop = false;
  bool computerPlaysWhite = false;
  bool computerPlaysBlack = false;
  // The computer moves first: the dialog goes before its first move.
  bool computerOpens = false;
};

class GameSetup {
 public:
  GameSetup(GameControlState& state, const SettingsStore& settings) : state_(state), settings_(settings) {}

  // Takes the choice into the state and the settings; `now` is the start time shown.
  // Line breaks in a name are dropped first.
  BoardStart Take(const NewGameChoice& typed, const QTime& now);

  // The side at the top once a peer agreed an on-line game: the colour negotiated, else
  // the side that accepted the connection plays white. The player's pieces are below.
  static bool OnlineWhiteOnTop(const LinkState& link);

 private:
  void WriteSettings(const NewGameChoice& choice);

  GameControlState& state_;
  const SettingsStore& settings_;
};

}  // namespace tabulim
