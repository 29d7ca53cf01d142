// Games against the computer and between two players: the board's events, the
// scoreboard, the move list, take back and step forward, restart and the indicators.

#include "game/main_window.h"
#include "design/picture_box.h"
#include "game/scoreboard.h"
#include "platform/message_boxes.h"
#include "platform/event_wait.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTime>

namespace tabulim {

namespace {

QString TimeText(const QTime& t) { return t.toString(QStringLiteral("HH:mm:ss")); }

// A name too long for its place on the scoreboard ends in an ellipsis inside the frame;
// the whole name is its tool tip. An engine's name is cut in its middle, so that its step
// stays in view.
void ShowName(QLabel* label, const QString& name) {
  const Qt::TextElideMode cut = name.contains(kStepSeparator) ? Qt::ElideMiddle : Qt::ElideRight;
  const QString shown = label->fontMetrics().elidedText(name, cut, label->width() - 4);
  label->setText(shown);
  label->setToolTip(shown == name ? QString() : name);
}

}  // namespace

void TForm1::ShowNames(const QString& up, const QString& down) {
  nameUp_ = up;
  nameDown_ = down;
  ShowName(LbNome_UP, up);
  ShowName(LbNome_Down, down);
}

void TForm1::WireBoard() {
  ChessBrd1->OnLegalMove = [this](ChessModel&, Square o, Square n) { Guarded([&] { ChessBrd1LegalMove(o, n); }); };
  // The events after a move wait with it while the hidden on-line mode holds it back.
  ChessBrd1->OnCapture = [this](ChessModel&, Square, Square, char) { AfterHeldMove([this] { ChessBrd1Capture(); }); };
  ChessBrd1->OnCheck = [this](ChessModel&, Square, Square) { AfterHeldMove([this] { ChessBrd1Check(); }); };
  ChessBrd1->OnPromotion = [this](ChessModel&, Square, Square, char&) {
    AfterHeldMove([this] { ChessBrd1Promotion(); });
  };
  ChessBrd1->OnPromotionOffer = [this](TChessBrd&, Square, Square, PromotionOffer& offer) { OfferPromotion(offer); };
  ChessBrd1->OnMate = [this](ChessModel&, Square, Square) { AfterHeldMove([this] { ChessBrd1Mate(); }); };
  ChessBrd1->OnDraw = [this](ChessModel&) { AfterHeldMove([this] { ChessBrd1Draw(); }); };
  // The reasons of a draw come before it, only to be kept with the game.
  ChessBrd1->OnStaleMate = [this](ChessModel&, Square, Square) { NoteDraw(GameEnding::Stalemate); };
  ChessBrd1->OnNoMatingMaterial = [this](ChessModel&) { NoteDraw(GameEnding::NoMaterial); };
  ChessBrd1->OnThreefoldPosition = [this](ChessModel&) { NoteDraw(GameEnding::Repetition); };
  ChessBrd1->OnIllegalMove = [this](ChessModel&, Square) { Guarded([&] { ChessBrd1IllegalMove(); }); };
  ChessBrd1->OnDragDrop = [this](TChessBrd&, QObject*, int, int) { ChessBrd1DragDrop(); };
  ChessBrd1->OnMouseUp = [this](TChessBrd&, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { ChessBrd1MouseUp(); };
}

int TForm1::ChooseSearchDepth() {
  const int lines = ListBox1->count();
  const int depth = depthDraws_.Next(state_.Level, lines, state_.Link.Online(), state_.AutoPlayOnline, Random);
  // The player's move adds one line: the depth of the computer's reply to any of them.
  ChessBrd1->Thinker().SetPonderDepth(
      depthDraws_.Upcoming(state_.Level, lines + 1, state_.Link.Online(), state_.AutoPlayOnline));
  return depth;
}

void TForm1::RefillMoveList() {
  std::vector<std::string> lines;
  ChessBrd1->GetMoveList(lines);
  ListBox1->clear();
  for (const auto& line : lines) ListBox1->addItem(QString::fromStdString(line));
}

// After a step the status of the last move no longer holds, and the list marks the
// half-move that led to the position shown.
void TForm1::ShowSteppedPosition() {
  Label1->clear();
  RefillMoveList();
  const bool white = !ChessBrd1->WhiteToMove();
  const int move = white ? ChessBrd1->CurrentMove() : ChessBrd1->CurrentMove() - 1;
  const int row = 2 * (move - ChessBrd1->FirstMove()) + (white ? 0 : 1);
  if (row >= 0 && row < ListBox1->count()) ListBox1->setCurrentRow(row);
  else ListBox1->setCurrentRow(-1);
}

void TForm1::NoteDraw(GameEnding why) {
  if (!drawReason_) drawReason_ = why;
}

void TForm1::AfterHeldMove(std::function<void()> event) {
  if (held_ && held_->token == Token()) held_->events.push_back(std::move(event));
  else Guarded(event);
}

void TForm1::ChessBrd1LegalMove(Square oldSq, Square newSq) {
  drawReason_.reset();
  // A player moving with the keyboard keeps it on the board for the next move.
  const bool boardFocused = ChessBrd1->hasFocus();
  if (state_.Link.Online()) {
    if (!state_.MoveFromPeer) {
      if (state_.AutoPlayOnline) return HoldComputerMove(oldSq, newSq, boardFocused);
      OnlineMoveMade(oldSq, newSq);
      state_.LastMover = 1;
    } else {
      state_.LastMover = 2;
    }
    HabilitaObj(state_.MoveFromPeer);
    state_.MoveFromPeer = false;
    Edit3->setFocus();
  }
  FinishLegalMove(boardFocused);
}

// The computer's move in the hidden on-line mode reaches the peer after two pauses, as a
// person's would; a new game or the series' end meanwhile drops it with its events.
void TForm1::HoldComputerMove(Square oldSq, Square newSq, bool boardFocused) {
  HabilitaObj(false);
  const FlowToken token = Token();
  held_ = HeldMove{token, {}};
  const Clock& clock = *Platform().clock;
  const int pauses = clock.RealInterval(1000 + Random(4000)) + clock.RealInterval(500 + Random(4000));
  QTimer::singleShot(pauses, this, [this, token, oldSq, newSq, boardFocused] {
    if (!held_ || held_->token != token) return;
    const std::vector<std::function<void()>> events = std::move(held_->events);
    held_.reset();
    if (token != Token()) return;
    Guarded([&] {
      OnlineMoveMade(oldSq, newSq);
      state_.LastMover = 1;
      HabilitaObj(false);
      state_.MoveFromPeer = false;
      Edit3->setFocus();
      FinishLegalMove(boardFocused);
    });
    for (const auto& event : events)
      if (token == Token()) Guarded(event);
  });
}

void TForm1::FinishLegalMove(bool boardFocused) {
  PlayEffect(QStringLiteral("PjdSom1.wav"), SoundMode::SyncNoDefault);
  RefillMoveList();
  ListBox1->setFocus();
  if (ListBox1->count() > 0) ListBox1->setCurrentRow(ListBox1->count() - 1);
  Label1->clear();
  if (boardFocused) ChessBrd1->setFocus();
  else if (!state_.Link.Online()) Panel_Menu_off->setFocus();
  ChessBrd1->SetSearchDepth(ChooseSearchDepth());
  ScheduleAutosave();
}

void TForm1::ChessBrd1Capture() {
  PlayEffect(QStringLiteral("Captura.wav"), SoundMode::Async);
  Label1->setText(QStringLiteral("Captura!"));
}

void TForm1::ChessBrd1Check() {
  PlayEffect(QStringLiteral("Cheque.wav"), SoundMode::Async);
  Label1->setText(QStringLiteral("Xeque!"));
}

void TForm1::ChessBrd1Promotion() {
  PlayEffect(QStringLiteral("Bell.wav"), SoundMode::Async);
  Label1->setText(QStringLiteral("Peão Promovido!"));
}

QString TForm1::ElapsedTimeLine() const {
  const QTime start = state_.GameStartTime;
  if (!start.isValid()) return {};
  const int seconds = (start.secsTo(QTime::currentTime()) + 86400) % 86400;
  return QStringLiteral("Tempo: ") + TimeText(QTime(0, 0).addSecs(seconds)) + QStringLiteral(" hs");
}

void TForm1::StartNextOnlineGame() { Starter().NextInSeries(GameStart::Colours::Swap, {}, true); }

// A new on-line game begins with the computer off even in the hidden mode; only the
// switch gives it the local side again.
void TForm1::ReleaseComputerOnline() {
  if (!state_.AutoPlayOnline) return;
  SeatPlayers(GamePlayers::Online(ChessBrd1->WhiteOnTop(), false));
  ChessBrd1->SetSearchDepth(ChooseSearchDepth());
}

bool TForm1::ComputerToMove() const {
  return ChessBrd1->WhiteToMove() ? ChessBrd1->ComputerPlaysWhite() : ChessBrd1->ComputerPlaysBlack();
}

// The end of a game: indicators stopped, the status and the move list tell how it ended.
void TForm1::ShowGameEnd(const QString& status, const QString& listLine) {
  TimerPG->stop();
  PgLocal->hide();
  PgRemoto->hide();
  Label1->setText(status);
  ListBox1->addItem(QString());
  ListBox1->addItem(listLine);
  if (const QString line = ElapsedTimeLine(); !line.isEmpty()) ListBox1->addItem(line);
}

void TForm1::PauseBetweenOnlineGames(std::function<void()> next) {
  const int series = series_;
  setEnabled(false);
  QTimer::singleShot(Platform().clock->RealInterval(4000), this, [this, series, next = std::move(next)] {
    setEnabled(true);
    if (series == series_) Guarded(next);
  });
}

void TForm1::ChessBrd1Mate() {
  ShowGameEnd(QStringLiteral("Xeque Mate!"), QStringLiteral("Xeque Mate!"));
  // Kept before anything waits: a program killed during the box or the pause resumes nothing.
  KeepGame({GameEnding::Mate, ChessBrd1->WhiteToMove() ? "0-1" : "1-0"}, state_.Link.Online());
  PlayEffect(QStringLiteral("mate.wav"), SoundMode::Async);
  if (state_.Link.Online()) {
    if (state_.LastMover == 2) ++state_.OpponentScore;
    else ++state_.LocalScore;
    OnlineGameOver();
    HabilitaObj(false);
    return PauseBetweenOnlineGames([this] {
      StartNextOnlineGame();
      // The next game's board is painted before the scoreboard changes.
      ProcessMessages();
      ExibePlacar();
    });
  }
  const bool whiteMated = ChessBrd1->WhiteToMove();
  const bool localWins = whiteMated == ChessBrd1->ComputerPlaysWhite();
  if (localWins) ++state_.LocalScore;
  else ++state_.OpponentScore;
  Platform().boxes->Inform((localWins ? state_.LocalName : state_.OpponentName) + QStringLiteral(" Ganhou"),
                           QStringLiteral("Tabulim"));
  // The box's closing is over before the board restarts.
  ProcessMessages();
  img_menu_2Click();
  // The restarted board is painted before the scoreboard changes.
  ProcessMessages();
  ExibePlacar();
}

void TForm1::ChessBrd1Draw() {
  PlayEffect(QStringLiteral("Empate.wav"), SoundMode::Async);
  ShowGameEnd(QStringLiteral("Jogo empatado!"), QStringLiteral("Jogo empatado"));
  KeepGame({drawReason_.value_or(GameEnding::Repetition), "1/2-1/2"}, state_.Link.Online());
  if (state_.Link.Online()) {
    OnlineGameOver();
    PauseBetweenOnlineGames([this] {
      StartNextOnlineGame();
      // The indicators' first step is painted with the new board.
      ProcessMessages();
    });
  } else {
    img_menu_2Click();
  }
}

void TForm1::ChessBrd1IllegalMove() {
  const QString colour = ChessBrd1->WhiteToMove() ? QStringLiteral("Brancas") : QStringLiteral("Pretas");
  if (dragHintShown_) {
    Label1->setText(QStringLiteral("Não permitido!"));
    return;
  }
  Label1->setText(QStringLiteral("Clique e arraste!"));
  // The hint on the status line is painted before the box covers the board.
  ProcessMessages();
  Platform().boxes->Inform(
      QStringLiteral("Suas peças são as ") + colour + QStringLiteral("\r\r") +
          QStringLiteral("Para jogar, clique na peça, arraste para o local desejado e então solte") +
          QStringLiteral("\r\r") + QStringLiteral("Serão aceitos somente movimentos válidos"),
      QStringLiteral("Tabulim"));
  // The refused drop's release, and the box's closing, are over before the next drop.
  ProcessMessages();
  ProcessMessages();
  dragHintShown_ = true;
}

void TForm1::ChessBrd1DragDrop() { dragHintShown_ = true; }

void TForm1::ChessBrd1MouseUp() {
  if (Edit3->isVisible()) Edit3->setFocus();
}

void TForm1::img_menu_2Click() {
  // A click's own handling, or the end box's closing, is over before the board restarts.
  ProcessMessages();
  ++gameSerial_;
  PlayEffect(QStringLiteral("Click.wav"), SoundMode::Sync);
  Panel1->setEnabled(true);
  AjeitaMenuOff(0);
  state_.GameStartTime = QTime::currentTime();
  ChessBrd1->NewGame();
  TimerPG->start();
  if (ChessBrd1->ComputerPlaysWhite()) StartComputer();
  Label1->setText(QStringLiteral("Jogo Reiniciado"));
  ListBox1->clear();
  ScheduleAutosave();
}

// Against the computer a step lands on the nearest position where the player is to
// move, so that taking back never just hands the computer its move again.
void TForm1::SpeedButton4Click() {
  PlayEffect(QStringLiteral("Click.wav"), SoundMode::Async);
  if (state_.Link.Online()) return;
  ++gameSerial_;
  const bool computer = ChessBrd1->ComputerPlaysWhite() || ChessBrd1->ComputerPlaysBlack();
  if (ChessBrd1->TakeBackMove() && computer && ComputerToMove() && !ChessBrd1->TakeBackMove()) ChessBrd1->ForwardMove();
  ShowSteppedPosition();
  ScheduleAutosave();
  StartComputer();
}

void TForm1::SpeedButton5Click() {
  PlayEffect(QStringLiteral("Click.wav"), SoundMode::Async);
  if (state_.Link.Online()) return;
  const bool computer = ChessBrd1->ComputerPlaysWhite() || ChessBrd1->ComputerPlaysBlack();
  // Where the record has the computer's reply, show it; at the record's end it thinks.
  if (ChessBrd1->ForwardMove() && computer && ComputerToMove()) ChessBrd1->ForwardMove();
  ShowSteppedPosition();
  ScheduleAutosave();
  StartComputer();
}

void TForm1::ExibePlacar() {
  Scoreboard s = ComputeScoreboard(ChessBrd1->WhiteOnTop(), ChessBrd1->ComputerPlaysWhite(),
                                   ChessBrd1->ComputerPlaysBlack(), state_, nameUp_, nameDown_);
  ShowEngineOnScoreboard(s);
  if (!s.computerName.isNull()) state_.OpponentName = s.computerName;
  SetLabelPicture(Img_UP, s.whiteAtTop ? QStringLiteral("ImgBranca") : QStringLiteral("ImgPreta"));
  SetLabelPicture(Img_Down, s.whiteAtTop ? QStringLiteral("ImgPreta") : QStringLiteral("ImgBranca"));
  LBST_UP->setText(s.markerUp);
  LBST_Down->setText(s.markerDown);
  ShowNames(s.nameUp, s.nameDown);
  LBPT_UP->setText(QString::number(s.scoreUp));
  LBPT_Down->setText(QString::number(s.scoreDown));
}

void TForm1::TimerPGTimer() {
  if (progressStep_ == 0) progressStep_ = 5;
  const bool bottomToMove = ChessBrd1->WhiteToMove() != ChessBrd1->WhiteOnTop();
  QFrame* indicator = nullptr;
  QFrame* box = nullptr;
  if (bottomToMove) {
    ImgVez2->hide();
    ImgVez1->show();
    PgRemoto->hide();
    indicator = PgLocal;
    box = SBLocal;
  } else {
    ImgVez1->hide();
    ImgVez2->show();
    PgLocal->hide();
    indicator = PgRemoto;
    box = SBRemoto;
  }
  if (ChessBrd1->ComputerPlaysWhite() != ChessBrd1->WhiteToMove()) {
    indicator->hide();
    return;
  }
  if (!ChessBrd1->ComputerPlaysWhite() && !ChessBrd1->ComputerPlaysBlack()) return;
  indicator->show();
  indicator->move(indicator->x() + progressStep_, indicator->y());
  if (progressStep_ > 0 && indicator->x() + indicator->width() >= box->width()) {
    indicator->move(box->width() - indicator->width(), indicator->y());
    progressStep_ = -5;
  } else if (progressStep_ < 0 && indicator->x() <= 0) {
    indicator->move(0, indicator->y());
    progressStep_ = 5;
  }
}

void TForm1::ImgRamdomDblClick() {
  state_.AutoPlayOnline = !state_.AutoPlayOnline;
  // The computer takes the side drawn at the bottom, which on-line is the local player's.
  SeatPlayers(GamePlayers::Online(ChessBrd1->WhiteOnTop(), state_.AutoPlayOnline));
}

void TForm1::SeatPlayers(const GamePlayers& players) {
  players_ = players;
  players_.WriteFlags([this](ComputerSides computer) {
    // Both cleared first, so that the worker never sees both sides its own on the way.
    ChessBrd1->SetComputerPlaysBlack(false);
    ChessBrd1->SetComputerPlaysWhite(false);
    if (computer.white) ChessBrd1->SetComputerPlaysWhite(true);
    if (computer.black) ChessBrd1->SetComputerPlaysBlack(true);
  });
}

// --- A game's start ---

GameStart TForm1::Starter() {
  GameStart start(state_, settings_, *this);
  return start;
}

bool TForm1::StartGame(const NewGameChoice& choice, GameChooser& chooser) { return Starter().Start(choice, chooser); }

void TForm1::PlayAsync(const QString& fileName) { PlayEffect(fileName, SoundMode::Async); }

void TForm1::ClearMoveList() { ListBox1->clear(); }

void TForm1::LetMessagesRun() { ProcessMessages(); }

}  // namespace tabulim
