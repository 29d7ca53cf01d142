#pragma once
// The start of a game in one place, whichever window asks for it: the new game dialog's
// choice (against the computer, two players, through the lobby, by address) and the next
// game of an on-line series. It runs the steps in their fixed order, letting pending
// messages run only where other handlers must get their turn.

#include "game/game_control_state.h"
#include "game/game_setup.h"

#include <QString>
#include <QTime>

#include <functional>

namespace tabulim {

class SettingsStore;

// What a start asks of the main window.
class GameStartSteps {
 public:
  virtual ~GameStartSteps() = default;
  virtual void PlayAsync(const QString& fileName) = 0;
  // The board unlocked, the status, names, move list and chat emptied.
  virtual void ClearForNewGame() = 0;
  virtual void UseChosenOpponent(bool computerGame) = 0;
  virtual void WriteOpponentSettings() = 0;
  virtual void SetComputerSides(bool white, bool black) = 0;
  virtual void SetWhiteOnTop(bool whiteOnTop) = 0;
  virtual bool WhiteOnTop() const = 0;
  virtual void AjeitaForm() = 0;
  virtual void ShowGameStatus(const QString& text) = 0;
  virtual void ClearMoveList() = 0;
  virtual void ChooseLevelDepth() = 0;
  // Pending messages run: what was drawn is painted, and other handlers take their turn.
  virtual void LetMessagesRun() = 0;
  virtual void RepaintBoard() = 0;
  virtual void NewBoardGame() = 0;
  virtual void StartComputer() = 0;
  virtual void ExibePlacar() = 0;
  virtual void ShowStepButtons(bool visible) = 0;
  virtual void AjeitaMenuOnline(int item) = 0;
  virtual void StartTimeBars() = 0;
  virtual void HabilitaObj(bool enabled) = 0;
  virtual void ReleaseComputerOnline() = 0;
  virtual void OnlineGameBegins() = 0;
};

// What a start asks of the window the player chose in.
class GameChooser {
 public:
  virtual ~GameChooser() = default;
  // The chooser closes: the game begins.
  virtual void Close() = 0;
  virtual void Hide() = 0;
  // The lobby or the by-address window, modally; it returns with `Online` set when a
  // peer was found and agreed.
  virtual void FindPeer(NewGameChoice::Type type) = 0;
};

class GameStart {
 public:
  GameStart(GameControlState& state, const SettingsStore& settings, GameStartSteps& steps)
      : state_(state), settings_(settings), steps_(steps) {}

  // The clock time a game is said to start at; tests fix it.
  std::function<QTime()> Now = [] { return QTime::currentTime(); };

  // A game from the chooser's choice. False when the chooser stays open for another
  // choice (no peer was found).
  bool Start(const NewGameChoice& choice, GameChooser& chooser);

  // The next game of an on-line series. After a mate or a draw the colours swap and the
  // game is told to the session here; after a resignation or an agreed draw the colours
  // stay and the session goes on by itself.
  enum class Colours { Swap, Keep };
  void NextInSeries(Colours colours, const QString& status, bool releaseComputer);

 private:
  bool StartOnline(NewGameChoice::Type type, GameChooser& chooser);

  GameControlState& state_;
  const SettingsStore& settings_;
  GameStartSteps& steps_;
};

}  // namespace tabulim
