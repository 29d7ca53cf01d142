#pragma once
// The one record that the main window, its dialogs and the matchmaking windows share:
// settings values, names, scores, version numbers and the on-line connection state.
// It belongs to one main window, which hands it by reference to the windows it
// creates; every field starts false, 0 or empty.

#include "protocol/lobby_messages.h"

#include <QString>
#include <QTime>

namespace tabulim {

// The port of play by IP on both sides, unless the players chose another.
inline constexpr int kIpGamePort = 2001;

struct GameControlState {
  int Level = 0;
  bool SoundOn = false;
  bool WhiteAtBottom = false;
  bool PlayWhite = false;
  int AnimationSetting = 0;
  bool CoordinatesOn = false;
  bool LinesOn = false;
  bool PonderOn = false;  // the computer thinks on the player's time
  QString IpNick;
  QString LobbyNick;
  QString Player1Name;
  QString Player2Name;
  int VersionMajor = 0;
  int VersionMinor = 0;
  int VersionRelease = 0;
  QString LocalName;
  QString OpponentName;
  int LocalScore = 0;
  int OpponentScore = 0;
  QTime GameStartTime;  // invalid until a game starts
  bool AutoPlayOnline = false;
  bool OnlineRequested = false;
  bool Online = false;
  QString Role;             // "Servidor" or "Cliente"
  int IpPort = 0;           // play by IP's port from the port field; 0 for the game's own
  int ConnectedSocket = 0;  // 0 none, 1 WS, 2 WS2
  int ActiveSocket = 0;     // 1 WS, 2 WS2
  bool RelayMode = false;
  bool RelayConnecting = false;
  // Other relays of the server's pool, from its last mode reply: where a game whose
  // relay and server are both gone goes back.
  QList<lobby::ModeReply::Relay> RelaySpares;
  bool ConnectionClosed = false;
  bool LeavingGame = false;
  int LocalColour = 0;  // 1 white, 2 black
  bool PeerNegotiatesColour = false;
  bool MoveFromPeer = false;
  int LastMover = 0;  // 1 local, 2 peer
  bool SavedBoardEnabled = false;
  bool LobbyGame = false;
  bool InfoArmed = false;
  bool AnnounceAddress = false;
  int SavedMainTop = 0;
  int SavedNewGameTop = 0;
  int SavedLobbyTop = 0;
  // "Aguardar Minimizado" sent the windows away and they are not back yet; known here,
  // since a window manager may keep a window on the screen whatever its top was set to.
  bool WindowsAway = false;
  // The computer's side: an outside engine's program (empty for the built-in levels),
  // the range of its UCI_Elo (0 and 0 when it has none), the UCI_Elo chosen (0 for full
  // strength) and the time per move of an engine without UCI_Elo; the name the engine
  // gives itself, once known.
  QString EngineProgram;
  QString EngineName;
  int EngineEloMin = 0;
  int EngineEloMax = 0;
  int EngineElo = 0;
  int EngineMoveTime = 0;
};

}  // namespace tabulim
