#include "game/game_start.h"

namespace tabulim {

bool GameStart::Start(const NewGameChoice& choice, GameChooser& chooser) {
  steps_.PlayAsync(QStringLiteral("Click.wav"));
  steps_.ClearForNewGame();
  const BoardStart start = GameSetup(state_, settings_).Take(choice, Now());
  const bool computerGame = choice.type == NewGameChoice::Computer;
  steps_.UseChosenOpponent(computerGame);
  steps_.WriteOpponentSettings();

  bool begun = true;
  if (start.online) {
    steps_.SetComputerSides(start.computerPlaysWhite, start.computerPlaysBlack);
    steps_.ExibePlacar();
    begun = StartOnline(choice.type, chooser);
  } else {
    steps_.SetWhiteOnTop(start.whiteOnTop);
    steps_.AjeitaForm();
    if (computerGame) {
      steps_.ShowGameStatus(QStringLiteral("Jogo iniciado"));
      steps_.ChooseLevelDepth();
      // The new layout and the status are painted before the board changes.
      steps_.LetMessagesRun();
    }
    if (start.computerOpens) {
      // The dialog is gone, and the empty board painted, before the computer's first move.
      chooser.Close();
      steps_.LetMessagesRun();
      chooser.Hide();
      steps_.LetMessagesRun();
      steps_.RepaintBoard();
      steps_.LetMessagesRun();
    }
    // Only now: the computer must not take a side of the game being replaced.
    steps_.SetComputerSides(start.computerPlaysWhite, start.computerPlaysBlack);
    steps_.NewBoardGame();
    if (start.computerOpens) steps_.StartComputer();
    steps_.ExibePlacar();
    if (!start.computerOpens) chooser.Close();
  }

  steps_.ShowStepButtons(!state_.Link.Online());
  // The layout of the game that begins (or of the choice still open) is painted.
  steps_.LetMessagesRun();
  steps_.ExibePlacar();
  if (state_.Link.Online()) steps_.AjeitaMenuOnline(100);
  steps_.StartTimeBars();
  return begun;
}

bool GameStart::StartOnline(NewGameChoice::Type type, GameChooser& chooser) {
  steps_.ShowGameStatus({});
  // A new on-line game starts from a direct connection unless the server hands it a relay.
  state_.Link.DirectFirst();
  chooser.FindPeer(type);
  // What the window's closing left pending runs before the game is set up.
  steps_.LetMessagesRun();
  if (!state_.Link.Online()) {
    // No game came of it: no caller is taken until another on-line game is chosen.
    state_.Link.Withdrawn();
    return false;  // the dialog stays open for another choice
  }
  steps_.AjeitaForm();
  steps_.ShowGameStatus(QStringLiteral("Jogo iniciado"));
  state_.GameStartTime = Now();
  steps_.SetWhiteOnTop(GameSetup::OnlineWhiteOnTop(state_.Link));
  // The on-line layout is painted before the dialog goes, and its closing is over before
  // the board takes the game.
  steps_.LetMessagesRun();
  chooser.Close();
  steps_.LetMessagesRun();
  steps_.HabilitaObj(!steps_.WhiteOnTop());
  steps_.ReleaseComputerOnline();
  steps_.NewBoardGame();
  steps_.OnlineGameBegins();
  steps_.PlayAsync(QStringLiteral("alarme.wav"));
  return true;
}

void GameStart::NextInSeries(Colours colours, const QString& status, bool releaseComputer) {
  if (colours == Colours::Swap) steps_.SetWhiteOnTop(!steps_.WhiteOnTop());
  else state_.GameStartTime = Now();
  // The player now holding white, drawn at the bottom, moves first.
  steps_.HabilitaObj(!steps_.WhiteOnTop());
  if (releaseComputer) steps_.ReleaseComputerOnline();
  steps_.NewBoardGame();
  // The last game's end and its time line are not the new one's.
  if (colours == Colours::Swap) state_.GameStartTime = Now();
  steps_.ShowGameStatus(status);
  steps_.ClearMoveList();
  if (colours == Colours::Keep) return;
  steps_.OnlineGameBegins();
  // The new board is painted before its indicators start.
  steps_.LetMessagesRun();
  steps_.StartTimeBars();
}

}  // namespace tabulim
