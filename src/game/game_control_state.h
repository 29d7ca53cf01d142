#pragma once
// The one record that the main window, its dialogs and the matchmaking windows share:
// settings values, names, scores, version numbers and the on-line connection state.
// It belongs to one main window, which hands it by reference to the windows it
// creates; every field starts false, 0 or empty.

#include "game/link_state.h"
#include "game/series_record.h"

#include <QString>
#include <QTime>

namespace tabulim {

// The names, scores and version that a series uses come from SeriesRecord.
struct GameControlState : SeriesRecord {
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
  QTime GameStartTime;  // invalid until a game starts
  bool AutoPlayOnline = false;
  // The connection to the peer; it changes only through its own steps.
  LinkState Link;
  bool MoveFromPeer = false;
  int LastMover = 0;  // 1 local, 2 peer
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
