#pragma once
// What the dialogs and the matchmaking windows need of the main window: its shared
// state and services, and the routines that change what it shows. The main window
// implements it; no other window reaches the main window's controls.

#include "board/model/pgn.h"
#include "game/game_archive.h"
#include "game/game_control_state.h"
#include "game/game_start.h"
#include "game/recent_games.h"
#include "platform/services.h"
#include "platform/sound.h"
#include "protocol/lobby_messages.h"
#include "storage/game_files.h"
#include "storage/saved_games.h"
#include "storage/settings_store.h"

#include <QString>

#include <functional>

class QDialog;
class QWidget;

namespace tabulim {

class TFrmNovoJogo;
class TWinsock;

// The windows the main window calls on; each is created once by the program's start
// and may be absent until its part of the program exists.
struct CompanionWindows {
  QWidget* splash = nullptr;         // TFrmSplash, released when the main window is shown
  QWidget* about = nullptr;          // TFrmSobre
  QDialog* saveDialog = nullptr;     // TFrmSalvar
  QDialog* openDialog = nullptr;     // TFrmAbrir
  QDialog* ipWindow = nullptr;       // TForm6
  QDialog* lobbyWindow = nullptr;    // TFrmConnect
  TFrmNovoJogo* newGame = nullptr;   // TFrmNovoJogo
  QDialog* optionsDialog = nullptr;  // TFrmOpc
  // Abandons the lobby window's transfer in progress.
  std::function<void()> cancelLobbyTransfer;
};

class MainView {
 public:
  virtual ~MainView() = default;

  // The window the others sit over: their parent, and what they centre on.
  virtual QWidget& Window() = 0;
  virtual GameControlState& State() = 0;
  virtual const Services& Platform() const = 0;
  virtual const SettingsStore& Settings() const = 0;
  virtual CompanionWindows& Windows() = 0;
  // The program folder, ending in "/".
  virtual QString ExeFolder() const = 0;
  virtual const GameFiles& Files() const = 0;
  // Where the player's files are read and written.
  virtual const PlayerFiles& PlayerFolders() const = 0;
  // Runs an event handler; an error ends the handler and shows the error box.
  virtual bool Guarded(const std::function<void()>& handler) = 0;
  // A file that cannot be written: the player is told once that nothing will be kept.
  virtual void DataNotKept(const QString& path) = 0;
  // A file read in a read-only "Dados" was written to the data folder: the player is
  // told once where the files now live.
  virtual void FilesCarriedOver(const QString& from, const QString& to) = 0;
  virtual void PlayEffect(const QString& fileName, SoundMode mode) = 0;
  virtual void OpenHelp() = 0;
  // Ends the process with this exit code.
  virtual void EndProgram(int code) = 0;
  // The matchmaking server's base address, "http://host:port" without a trailing slash.
  virtual QString ServerBaseAddress() const = 0;
  // Who asks the matchmaking server: its address, the player's nick and this version.
  virtual lobby::Identity LobbyIdentity() const = 0;

  // --- The game on the board ---
  virtual GameContext CurrentContext() const = 0;
  virtual PgnGame CurrentGame() const = 0;
  // The position, sides, turn and level as a saved game keeps them.
  virtual SavedGame Snapshot() const = 0;
  // Puts a saved game's snapshot on the board with its name labels; a level that is no
  // digit ends the opening with the error, once the sides are set.
  virtual void OpenSnapshot(const SavedGameReading& saved, const QString& nameUp, const QString& nameDown) = 0;
  virtual bool LoadWholeGame(const PgnGame& game, int shownPly) = 0;
  // `imported` runs once a game from a file is on the board.
  virtual void ImportPgn(std::function<void()> imported) = 0;
  // Runs `replace` once the game on the board may be replaced (it may ask the player
  // first, and then runs it later, or not at all).
  virtual void ReplaceGame(std::function<void()> replace) = 0;
  virtual void OpenRecentGame(const PgnGame& game) = 0;
  virtual bool ExportPgn() = 0;
  // Whether the computer plays the side to move.
  virtual bool ComputerToMove() const = 0;
  virtual void StartComputer() = 0;

  // --- The board's settings ---
  virtual void ApplyCoordinates() = 0;
  // Shows or hides the lines between squares now, whatever the options say.
  virtual void ShowBoardLines(bool on) = 0;
  // Lines, animation, coordinates and thinking on the player's time, as the state has them.
  virtual void ApplyBoardOptions() = 0;
  virtual void WriteOpponentSettings() = 0;
  // Who plays the computer's side in the game about to begin.
  virtual void UseChosenOpponent(bool computerGame) = 0;
  // The opponent a game's record names plays its computer's side from now on; an engine
  // that is gone gives way to the nearest built-in level, and the player is told.
  virtual void PlayAgainst(const OpponentRecord& opponent) = 0;

  // --- A new game ---
  // Starts the game the chooser's choice names; false when the chooser stays open.
  virtual bool StartGame(const NewGameChoice& choice, GameChooser& chooser) = 0;
  // The time bars hidden and stopped while no game runs.
  virtual void StopTimeBars() = 0;
  virtual void StartTimeBars() = 0;
  // The board unlocked, the status, names, move list and chat emptied.
  virtual void ClearForNewGame() = 0;
  virtual void SetComputerSides(bool white, bool black) = 0;
  virtual void SetWhiteOnTop(bool whiteOnTop) = 0;
  virtual bool WhiteOnTop() const = 0;
  // The search depth of the level, chosen anew.
  virtual void ChooseLevelDepth() = 0;
  // The board's new game, and at once painted.
  virtual void NewBoardGame() = 0;
  virtual void RepaintBoard() = 0;
  // The status line under the board.
  virtual void ShowGameStatus(const QString& text) = 0;
  // Take-back and forward buttons, which on-line games lack.
  virtual void ShowStepButtons(bool visible) = 0;
  virtual void AjeitaForm() = 0;
  virtual void ExibePlacar() = 0;
  virtual void AjeitaMenuOnline(int item) = 0;
  virtual void HabilitaObj(bool enabled) = 0;
  virtual void ReleaseComputerOnline() = 0;
  virtual void OnlineGameBegins() = 0;

  // --- On-line ---
  // The peer sockets: 1 the one that listens (WS), 2 the one that calls (WS2).
  virtual TWinsock& PeerSocket(int number) = 0;
  // The opponent's name label emptied when a handshake was abandoned.
  virtual void ClearOpponentName() = 0;
  // A minimised wait: the main window leaves the task bar, the tray icon brings it back.
  virtual void WaitInTray() = 0;
  // Brings the windows back from a minimised wait (what the tray icon does).
  virtual void RestoreFromTray() = 0;
};

}  // namespace tabulim
