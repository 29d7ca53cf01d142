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
  ChessBrd1->OnCapture = [this](ChessModel&, Square, Square, char) { Guarded([&] { ChessBrd1Capture(); }); };
  ChessBrd1->OnCheck = [this](ChessModel&, Square, Square) { Guarded([&] { ChessBrd1Check(); }); };
  ChessBrd1->OnPromotion = [this](ChessModel&, Square, Square, char&) { Guarded([&] { ChessBrd1Promotion(); }); };
  ChessBrd1->OnPromotionOffer = [this](TChessBrd&, Square, Square, PromotionOffer& offer) { OfferPromotion(offer); };
  ChessBrd1->OnMate = [this](ChessModel&, Square, Square) { Guarded([&] { ChessBrd1Mate(); }); };
  ChessBrd1->OnDraw = [this](ChessModel&) { Guarded([&] { ChessBrd1Draw(); }); };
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

void TForm1::ChessBrd1LegalMove(Square oldSq, Square newSq) {
  drawReason_.reset();
  // A player moving with the keyboard keeps it on the board for the next move.
  const bool boardFocused = ChessBrd1->hasFocus();
  if (state_.Link.Online()) {
    if (!state_.MoveFromPeer) {
      if (state_.AutoPlayOnline) {
        const int series = series_;
        HabilitaObj(false);
        WaitMs(1000 + Random(4000));
        WaitMs(500 + Random(4000));
        if (series != series_) return;  // the series ended while the move was held back
      }
      OnlineMoveMade(oldSq, newSq);
      state_.LastMover = 1;
    } else {
      state_.LastMover = 2;
    }
    HabilitaObj(state_.MoveFromPeer);
    state_.MoveFromPeer = false;
    Edit3->setFocus();
  }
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

void TForm1::StartNextOnlineGame() {
  ChessBrd1->SetWhiteOnTop(!ChessBrd1->WhiteOnTop());
  HabilitaObj(!ChessBrd1->WhiteOnTop());
  ReleaseComputerOnline();
  ChessBrd1->NewGame();
  // The last game's end and its time line are not the new one's.
  state_.GameStartTime = QTime::currentTime();
  Label1->clear();
  ListBox1->clear();
  OnlineGameBegins();
  ProcessMessages();
  TimerPG->start();
}

// A new on-line game begins with the computer off even in the hidden mode; only the
// switch gives it the local side again.
void TForm1::ReleaseComputerOnline() {
  if (!state_.AutoPlayOnline) return;
  ChessBrd1->SetComputerPlaysBlack(false);
  ChessBrd1->SetComputerPlaysWhite(false);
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

// The pause between two on-line games, the window closed to clicks; false when the series
// ended meanwhile (the peer left).
bool TForm1::PauseBetweenOnlineGames() {
  const int series = series_;
  setEnabled(false);
  WaitMs(4000);
  setEnabled(true);
  return series == series_;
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
    if (!PauseBetweenOnlineGames()) return;
    StartNextOnlineGame();
  } else {
    const bool whiteMated = ChessBrd1->WhiteToMove();
    const bool localWins = whiteMated == ChessBrd1->ComputerPlaysWhite();
    if (localWins) ++state_.LocalScore;
    else ++state_.OpponentScore;
    Platform().boxes->Inform((localWins ? state_.LocalName : state_.OpponentName) + QStringLiteral(" Ganhou"),
                             QStringLiteral("Tabulim"));
    ProcessMessages();
    img_menu_2Click();
  }
  ProcessMessages();
  ExibePlacar();
}

void TForm1::ChessBrd1Draw() {
  PlayEffect(QStringLiteral("Empate.wav"), SoundMode::Async);
  ShowGameEnd(QStringLiteral("Jogo empatado!"), QStringLiteral("Jogo empatado"));
  KeepGame({drawReason_.value_or(GameEnding::Repetition), "1/2-1/2"}, state_.Link.Online());
  if (state_.Link.Online()) {
    OnlineGameOver();
    if (!PauseBetweenOnlineGames()) return;
    StartNextOnlineGame();
    ProcessMessages();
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
  ProcessMessages();
  Platform().boxes->Inform(
      QStringLiteral("Suas peças são as ") + colour + QStringLiteral("\r\r") +
          QStringLiteral("Para jogar, clique na peça, arraste para o local desejado e então solte") +
          QStringLiteral("\r\r") + QStringLiteral("Serão aceitos somente movimentos válidos"),
      QStringLiteral("Tabulim"));
  ProcessMessages();
  ProcessMessages();
  dragHintShown_ = true;
}

void TForm1::ChessBrd1DragDrop() { dragHintShown_ = true; }

void TForm1::ChessBrd1MouseUp() {
  if (Edit3->isVisible()) Edit3->setFocus();
}

void TForm1::img_menu_2Click() {
  ProcessMessages();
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
  ChessBrd1->SetComputerPlaysBlack(false);
  ChessBrd1->SetComputerPlaysWhite(false);
  if (state_.AutoPlayOnline) {
    if (ChessBrd1->WhiteOnTop()) ChessBrd1->SetComputerPlaysBlack(true);
    else ChessBrd1->SetComputerPlaysWhite(true);
  }
}

}  // namespace tabulim
