#include "game/main_window.h"

#include "design/style_sheet.h"

#include "game/engine_opponent.h"
#include "game/new_game_dialog.h"
#include "design/picture_box.h"
#include "platform/error_guard.h"
#include "platform/inet.h"
#include "platform/tabulim_error.h"
#include "platform/winsock.h"
#include "storage/text_helpers.h"
#include "tabulim_version.h"
#include "platform/event_wait.h"
#include "platform/wait_ms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSystemTrayIcon>
#include <QToolButton>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace tabulim {

namespace {

QString DefaultProgramFolder() { return QCoreApplication::applicationDirPath(); }

// A slow stored pace beyond the options' slider is kept (a slide across the board then
// takes about 3 s); a longer one would look like a hang, since nothing runs during it.
constexpr int kSlowestAnimation = 10;

}  // namespace

TForm1::TForm1(const QString& programFolder, Services services, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      programFolder_(programFolder.isEmpty() ? DefaultProgramFolder() : programFolder),
      services_(std::make_unique<DesktopServices>(services)),
      playerFiles_(PlayerFiles::Locate(
          programFolder_, services.folderWritable ? services.folderWritable : PlayerFiles::FolderWritable)),
      settings_(playerFiles_),
      files_(playerFiles_) {
  EndProcess = [](int code) {
    std::fflush(nullptr);
    std::_Exit(code);
  };
  Random = SystemRandom();
  settings_.SetWriteFailureHandler([this](const QString& path) { DataNotKept(path); });
  settings_.SetCarriedOverHandler([this](const QString& from, const QString& to) { FilesCarriedOver(from, to); });
  setWindowTitle(QStringLiteral("Tabulim"));
  setFixedSize(800, 600);
  QFont font(QStringLiteral("Liberation Sans"));
  font.setPixelSize(11);
  setFont(font);
  CreateControls();
  // From the menu, where a game starts, one Tab reaches the board.
  QWidget::setTabOrder(Panel_Menu_off, ChessBrd1);
  // The menu's light follows the keyboard: it goes out when the focus leaves for the game.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    if (now != ChessBrd1 && now != ListBox1 && now != SpeedButton4 && now != SpeedButton5) return;
    if (state_.Link.Online()) AjeitaMenuOnline(0);
    else AjeitaMenuOff(0);
  });
  opponent_ = std::make_unique<EngineOpponent>(*ChessBrd1, *Platform().clock);
  opponent_->OnFailed = [this](const QString& name, const QString& reason) {
    Guarded([&] { EngineFailed(name, reason); });
  };
  opponent_->OnReady = [this] { Guarded([this] { EngineReady(); }); };
  opponent_->StartFen = [this] { return StartFen().toStdString(); };
  // The game as PGN and the position as FEN, in and out through the clipboard; a text
  // field with the focus keeps these keys for itself.
  connect(new QShortcut(QKeySequence::Copy, this), &QShortcut::activated, this,
          [this] { Guarded([this] { CopyPgn(); }); });
  connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), this), &QShortcut::activated, this,
          [this] { Guarded([this] { CopyFen(); }); });
  connect(new QShortcut(QKeySequence::Paste, this), &QShortcut::activated, this,
          [this] { Guarded([this] { PasteGame(); }); });
  FormCreate();
}

TForm1::~TForm1() {
  // The sockets outlive the session (they are children); their last events must not reach it.
  sessionTimer_.stop();
  sessionWake_.stop();
  for (TWinsock* socket : {WS, WS2}) {
    if (!socket) continue;
    socket->OnDataArrival = nullptr;
    socket->OnClose = nullptr;
  }
  TimerPG->stop();
  TimerChat->stop();
  // The engine goes before the board it plays on.
  opponent_.reset();
}

QString TForm1::DesignPicture(const QString& holder) { return QStringLiteral(":/images/main/%1.png").arg(holder); }

void TForm1::SetLabelPicture(PictureBox* box, const QString& holder) { box->SetPicture(DesignPicture(holder)); }

void TForm1::FilesCarriedOver(const QString& from, const QString& to) {
  if (carriedOverTold_ || !playerFiles_.FirstCarriedOver(QFileInfo(to).fileName())) return;
  carriedOverTold_ = true;
  Platform().boxes->Inform(
      QStringLiteral("A pasta %1 não pode ser gravada. Suas opções e jogos salvos foram lidos dela e, daqui em "
                     "diante, ficam na pasta %2.")
          .arg(QDir::toNativeSeparators(QFileInfo(from).absolutePath()),
               QDir::toNativeSeparators(QFileInfo(to).absolutePath())),
      QStringLiteral("Tabulim"));
}

QString TForm1::ExeFolder() const { return programFolder_.endsWith('/') ? programFolder_ : programFolder_ + '/'; }

QString TForm1::ServerBaseAddress() const {
  QString base = settings_.ReadConfig(QStringLiteral("Servidor"), QStringLiteral("http://127.0.0.1:8080"));
  while (base.endsWith('/')) base.chop(1);
  return base;
}

lobby::Identity TForm1::LobbyIdentity() const {
  return {ServerBaseAddress(), state_.LocalName,
          QStringLiteral("%1.%2.%3").arg(state_.VersionMajor).arg(state_.VersionMinor).arg(state_.VersionRelease)};
}

void TForm1::WaitMs(int ms) { tabulim::WaitMs(*Platform().clock, ms); }

bool TForm1::Guarded(const std::function<void()>& handler) { return RunGuarded(*Platform().boxes, handler); }

void TForm1::PlayEffect(const QString& fileName, SoundMode mode) {
  if (state_.SoundOn) Platform().sound->Play(ExeFolder() + fileName, mode);
}

// --- Start-up ---

void TForm1::FormCreate() {
  state_.VersionMajor = TABULIM_VERSION_MAJOR;
  state_.VersionMinor = TABULIM_VERSION_MINOR;
  state_.VersionRelease = TABULIM_VERSION_PATCH;
  Guarded([&] {
    state_.WhiteAtBottom = settings_.ReadConfig("BrancasEmbaixo", "False") == "True";
    state_.AnimationSetting = SettingToInt(settings_.ReadConfig("AnimationDelay", "1"));
    state_.CoordinatesOn = settings_.ReadConfig("Coordenadas", "0") != "0";
    state_.LinesOn = settings_.ReadConfig("Linhas", "1") == "1";
    state_.SoundOn = settings_.ReadConfig("Som", "1") == "1";
    state_.PonderOn = settings_.ReadConfig("Pensar", "1") == "1";
    // Only the offered levels are played; the file keeps its value until the player picks one.
    state_.Level = BoundedLevel(SettingToInt(settings_.ReadConfig("Nivel", "1")));
    state_.IpNick = settings_.ReadConfig("NickIP", "Jogador");
    state_.LobbyNick = settings_.ReadConfig("NickNet", "Jogador");
    state_.Player1Name = settings_.ReadConfig("Jog1", "Jogador 1");
    state_.Player2Name = settings_.ReadConfig("Jog2", "Jogador 2");
    ReadOpponentSettings();
    const QString rj = settings_.ReadConfig("RJ", "False");
    ImgRamdom->setVisible(rj == QStringLiteral("kelP"));

    // The file's values stay as they are, to be written back; the board gets what it
    // can show.
    ChessBrd1->SetSearchDepth(ClampSearchDepth(state_.Level));
    ChessBrd1->SetBoardLines(state_.LinesOn);
    ChessBrd1->Thinker().SetPonderingOn(state_.PonderOn);
    // Threads thinking on the player's time: a count set by hand in the file, else every core.
    int cores = 0;
    if (!TrySettingToInt(settings_.ReadConfig(QStringLiteral("Núcleos"), QStringLiteral("0")), cores)) cores = 0;
    ChessBrd1->Thinker().SetPonderThreads(cores);
    ChessBrd1->SetAnimationDelay(std::clamp(state_.AnimationSetting, 0, kSlowestAnimation));
    ChessBrd1->SetWhiteOnTop(!state_.WhiteAtBottom);
    ApplyCoordinates();

    ShowNames({}, {});
    LBST_UP->clear();
    LBST_Down->clear();
    LBPT_UP->setText(QStringLiteral("0"));
    LBPT_Down->setText(QStringLiteral("0"));
  });
}

void TForm1::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (e->spontaneous()) return;
  if (!shownOnce_) {
    shownOnce_ = true;
    if (const QScreen* screen = this->screen()) move(screen->availableGeometry().center() - rect().center());
    activateWindow();
    // Without a window manager no activation may ever come; the first one runs anyway.
    QTimer::singleShot(0, this, [this] { FormActivate(); });
  }
  FormShow();
}

void TForm1::FormShow() {
  AjeitaMenuOff(100);
  AplicaSkin(2);
  if (windows_.splash) {
    delete windows_.splash;
    windows_.splash = nullptr;
  }
}

bool TForm1::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate && !activated_)
    // Outside the activation event itself, since the first activation opens a modal dialog.
    QTimer::singleShot(0, this, [this] { FormActivate(); });
  return QWidget::event(e);
}

void TForm1::FormActivate() {
  // The board's worker may be waiting in a call to this thread; a resumed game parks it.
  ProcessMessages();
  if (activated_) return;
  activated_ = true;
  // The window is drawn before the question or the dialog covers it.
  ProcessMessages();
  // A game left unfinished is offered before the new game dialog.
  const bool resumed = OfferResume();
  if (!resumed && windows_.newGame) windows_.newGame->ShowModal();
  // The focus below goes to the menu once the dialog's close has been handled.
  ProcessMessages();
  ExibePlacar();
  if (!state_.Link.Online()) Panel_Menu_off->setFocus();
}

void TForm1::ShowScoreboardAfterDialog(std::function<void()> then) {
  // After what the dialog's close left pending, and outside the handler that opened it.
  QTimer::singleShot(0, this, [this, then = std::move(then)] {
    Guarded([&] {
      ExibePlacar();
      if (then) then();
    });
  });
}

// --- Layout ---

void TForm1::AjeitaForm() {
  if (state_.Link.Online()) {
    Panel1->setGeometry(209, 90, 370, 370);
    ChessBrd1->setGeometry(1, 1, 368, 368);
    Panel5->setGeometry(163, 468, 462, 97);
    Panel5->setVisible(true);
    Panel_Menu_Online->setGeometry(Panel_Menu_off->geometry());
    Panel_Menu_Online->setStyleSheet(StyleSheet(QStringLiteral("background: @panelBlack;")));
    Panel_Menu_Online->setVisible(true);
    Panel_Menu_off->setVisible(false);
  } else {
    Panel_Menu_off->setVisible(true);
    Panel_Menu_Online->setVisible(false);
    Panel1->setGeometry(163, 98, 466, 466);
    ChessBrd1->setGeometry(1, 1, 464, 464);
    Panel5->setVisible(false);
  }
  // The pieces fill the squares of either layout: the larger set for the off-line board.
  ChessBrd1->SetCustomPieceSet(state_.Link.Online() ? QImage() : QImage(DesignPicture(QStringLiteral("PieceSet46"))));
}

void TForm1::AplicaSkin(int skin) {
  static const char* const kPairs[][2] = {{"bb1", "bb2"}, {"bc1", "bc2"}, {"ba1", "ba2"}, {"ba1", "ba2"}};
  if (skin < 0 || skin > 3) return;
  ChessBrd1->SetSquareLight(QImage(DesignPicture(kPairs[skin][0])));
  ChessBrd1->SetSquareDark(QImage(DesignPicture(kPairs[skin][1])));
}

void TForm1::AjeitaMenuOff(int item) {
  if (item == hoverItem_) return;
  if (item == 100) {
    for (int i = 0; i < 6; ++i) SetLabelPicture(img_menu[i], QStringLiteral("img_menu_%1a").arg(i + 1));
    hoverItem_ = 0;
    return;
  }
  if (hoverItem_ >= 1 && hoverItem_ <= 6)
    SetLabelPicture(img_menu[hoverItem_ - 1], QStringLiteral("img_menu_%1a").arg(hoverItem_));
  if (item >= 1 && item <= 6) SetLabelPicture(img_menu[item - 1], QStringLiteral("img_menu_%1b").arg(item));
  hoverItem_ = item;
}

void TForm1::AjeitaMenuOnline(int item) {
  if (item == hoverItem_) return;
  if (!session_->MayAct()) {
    SetLabelPicture(Img_Menu_Online[2], QStringLiteral("Img_Menu_Online_3a"));
    hoverItem_ = item;
    return;
  }
  if (item == 100) {
    for (int i = 0; i < 3; ++i) SetLabelPicture(Img_Menu_Online[i], QStringLiteral("Img_Menu_Online_%1a").arg(i + 1));
    hoverItem_ = 0;
    return;
  }
  if (hoverItem_ >= 1 && hoverItem_ <= 3)
    SetLabelPicture(Img_Menu_Online[hoverItem_ - 1], QStringLiteral("Img_Menu_Online_%1a").arg(hoverItem_));
  if (item >= 1 && item <= 3)
    SetLabelPicture(Img_Menu_Online[item - 1], QStringLiteral("Img_Menu_Online_%1b").arg(item));
  hoverItem_ = item;
}

void TForm1::HabilitaObj(bool enabled) {
  // Nothing unlocks the board while the connection of an on-line game is away.
  if (state_.Link.Online() && session_ && session_->Reconnecting()) enabled = false;
  Panel1->setEnabled(enabled);
  SetLabelPicture(Img_Menu_Online[0],
                  enabled ? QStringLiteral("Img_Menu_Online_1a") : QStringLiteral("Img_Menu_Online_1_disabled"));
  SetLabelPicture(Img_Menu_Online[1],
                  enabled ? QStringLiteral("Img_Menu_Online_2a") : QStringLiteral("Img_Menu_Online_2_disabled"));
}

void TForm1::ApplyCoordinates() {
  ChessBrd1->SetDisplayCoords(state_.CoordinatesOn ? CoordSet(DisplayCoord::West) | DisplayCoord::North : CoordSet());
}

bool TForm1::InMoveStrip(QPoint globalPos) const {
  const QRect r = moveStrip_.translated(geometry().topLeft());
  // Edges included: the strip's last row and column still move the window.
  return globalPos.x() >= r.left() && globalPos.x() <= r.left() + r.width() && globalPos.y() >= r.top() &&
         globalPos.y() <= r.top() + r.height();
}

// --- Commands ---

void TForm1::Image1Click() {
  PlayEffect(QStringLiteral("Click.wav"), SoundMode::Async);
  if (windows_.about) {
    windows_.about->show();
    windows_.about->raise();
    // A window manager does not hand the focus to a tool window by itself.
    windows_.about->activateWindow();
  }
}

void TForm1::Image3Click() {
  PlayEffect(QStringLiteral("Click.wav"), SoundMode::Async);
  showMinimized();
}

void TForm1::Label7Click() {
  PlayEffect(QStringLiteral("Click.wav"), SoundMode::Async);
  OpenHelp();
}

void TForm1::OpenHelp() {
  const QString page = ExeFolder() + QStringLiteral("tabul.html");
  const auto tell = [boxes = Platform().boxes, page] {
    boxes->Inform(QStringLiteral("Não foi possível abrir a ajuda: nenhum navegador respondeu.\r\r"
                                 "Você pode abri-la em ") +
                      QDir::toNativeSeparators(page) + QStringLiteral("."),
                  QStringLiteral("Tabulim"));
  };
  // The desktop's opener may start and only then find no browser to hand the page to.
  const auto finished = [window = QPointer<TForm1>(this), tell](bool opened) {
    if (!opened && window) tell();
  };
  if (!Platform().shell->Open(QUrl::fromLocalFile(page), finished)) tell();
}

void TForm1::ShowWindowModal(QDialog* dialog) {
  if (!dialog) return;
  dialog->exec();
}

void TForm1::img_menu_1Click() {
  PlayEffect(QStringLiteral("Click.wav"), SoundMode::Sync);
  AjeitaMenuOff(0);
  if (!windows_.newGame) return;
  windows_.newGame->SetLeaving(state_.Link.LeavingGame());
  state_.Link.Left();
  windows_.newGame->ShowModal();
  ShowScoreboardAfterDialog({});
}

void TForm1::img_menu_3Click() {
  if (state_.Link.Online()) return;
  AjeitaMenuOff(0);
  PlayEffect(QStringLiteral("Click.wav"), SoundMode::Sync);
  ShowWindowModal(windows_.optionsDialog);
}

void TForm1::img_menu_4Click() {
  PlayEffect(QStringLiteral("Click.wav"), SoundMode::Sync);
  ShowWindowModal(windows_.saveDialog);
}

void TForm1::img_menu_5Click() {
  PlayEffect(QStringLiteral("Click.wav"), SoundMode::Sync);
  ShowWindowModal(windows_.openDialog);
}

// --- What the other windows ask of this one ---

void TForm1::ShowBoardLines(bool on) { ChessBrd1->SetBoardLines(on); }

void TForm1::ApplyBoardOptions() {
  ChessBrd1->Thinker().SetPonderingOn(state_.PonderOn);
  ChessBrd1->SetBoardLines(state_.LinesOn);
  ChessBrd1->SetAnimationDelay(state_.AnimationSetting);
  ApplyCoordinates();
}

void TForm1::StopTimeBars() {
  PgLocal->hide();
  PgRemoto->hide();
  TimerPG->stop();
}

void TForm1::StartTimeBars() { TimerPG->start(); }

void TForm1::ClearForNewGame() {
  Panel1->setEnabled(true);
  hoverItem_ = 0;
  Label1->clear();
  ShowNames({}, {});
  ListBox1->clear();
  Memo1->clear();
}

void TForm1::SetComputerSides(bool white, bool black) {
  SeatPlayers(GamePlayers::Offline({white, black},
                                   opponent_->InUse() ? Player::Kind::OutsideEngine : Player::Kind::BuiltInEngine));
}

void TForm1::SetWhiteOnTop(bool whiteOnTop) { ChessBrd1->SetWhiteOnTop(whiteOnTop); }

bool TForm1::WhiteOnTop() const { return ChessBrd1->WhiteOnTop(); }

void TForm1::ChooseLevelDepth() { ChessBrd1->SetSearchDepth(ChooseSearchDepth()); }

void TForm1::NewBoardGame() {
  ++gameSerial_;
  ChessBrd1->NewGame();
}

void TForm1::RepaintBoard() {
  ChessBrd1->Paint();
  ChessBrd1->repaint();
}

void TForm1::ShowGameStatus(const QString& text) { Label1->setText(text); }

void TForm1::ShowStepButtons(bool visible) {
  SpeedButton4->setVisible(visible);
  SpeedButton5->setVisible(visible);
}

TWinsock& TForm1::PeerSocket(int number) { return number == 2 ? *WS2 : *WS; }

// One socket as the lobby and play by IP drive it: opened and closed, never read or written.
class TForm1::SocketLine final : public PeerLine {
 public:
  explicit SocketLine(TWinsock& socket) : socket_(socket) {}
  Status LineStatus() const override {
    switch (socket_.SocketState()) {
      case TWinsock::sckClosed: return Status::Closed;
      case TWinsock::sckListening: return Status::Listening;
      case TWinsock::sckConnected: return Status::Connected;
      case TWinsock::sckError: return Status::Failed;
      default: return Status::Busy;
    }
  }
  void Close() override {
    if (socket_.SocketState() != TWinsock::sckClosed) socket_.Close();
  }
  void Listen(int port) override {
    Close();
    socket_.SetLocalPort(port);
    socket_.StartListening();
  }
  void Call(const QString& host, const QString& port) override {
    Close();
    socket_.Connect(host, port);
  }
  QString LocalAddress() const override { return socket_.LocalAddress(); }
  int LocalPort() const override { return socket_.LocalPort(); }

 private:
  TWinsock& socket_;
};

PeerLine& TForm1::PeerLink(int number) {
  std::unique_ptr<PeerLine>& line = lines_[number == 2 ? 1 : 0];
  if (!line) line = std::make_unique<SocketLine>(PeerSocket(number));
  return *line;
}

void TForm1::ClearOpponentName() { ShowNames(nameUp_, {}); }

void TForm1::WaitInTray() {
  // This window is the program's one in the task bar.
  hide();
  Icon1->show();
}

void TForm1::Icon1Click() {
  if (!state_.WindowsAway) return;
  state_.WindowsAway = false;
  move(x(), state_.SavedMainTop);
  if (windows_.newGame) windows_.newGame->move(windows_.newGame->x(), state_.SavedNewGameTop);
  if (windows_.lobbyWindow) windows_.lobbyWindow->move(windows_.lobbyWindow->x(), state_.SavedLobbyTop);
  Icon1->hide();
  show();
  // A window manager may have minimised it meanwhile.
  if (isMinimized()) showNormal();
}

void TForm1::Image9Click() {
  PlayEffect(QStringLiteral("Click.wav"), SoundMode::Async);
  AjeitaMenuOff(0);
  // The peer is told before the sockets close.
  if (state_.Link.Online()) {
    session_->Leave();
    // The leave message goes out before the close ends the process.
    ProcessMessages();
  }
  close();
}

void TForm1::closeEvent(QCloseEvent* e) {
  if (closing_) return e->accept();
  closing_ = true;
  FormClose();
  e->accept();
}

void TForm1::FormClose() {
  ChessBrd1->unsetCursor();
  opponent_->Release();
  // Quitting is leaving: a peer that would wait for us to come back is told so.
  if (state_.Link.Online()) session_->Leave();
  // A failed write is shown; the program still ends.
  const bool written = Guarded([&] {
    settings_.WriteConfig("AnimationDelay", QString::number(state_.AnimationSetting));
    settings_.WriteConfig("Coordenadas", state_.CoordinatesOn ? "1" : "0");
    settings_.WriteConfig("Linhas", state_.LinesOn ? "1" : "0");
    settings_.WriteConfig("Som", state_.SoundOn ? "1" : "0");
    settings_.WriteConfig("Pensar", state_.PonderOn ? "1" : "0");
  });
  // "Dados" that refused the settings has been told about: no second box for the game.
  if (!written) dataNotKeptTold_ = true;
  Autosave();
  EndProcess(0);
}

}  // namespace tabulim
