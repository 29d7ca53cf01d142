#include "online/lobby_window.h"

#include "design/style_sheet.h"

#include "game/design_dialog.h"
#include "game/main_window.h"
#include "game/new_game_dialog.h"
#include "game/picture_box.h"
#include "platform/inet.h"
#include "platform/winsock.h"
#include "platform/event_wait.h"

#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWindow>

namespace tabulim {

namespace {

constexpr int kStripHeight = 44;

}  // namespace

TFrmConnect::TFrmConnect(TForm1& main)
    : QDialog(&main, Qt::Dialog | Qt::FramelessWindowHint), main_(main), state_(main.State()) {
  setWindowTitle(QStringLiteral("Vantelo - Tabulim  (Conectar...)"));
  setFixedSize(421, 198);
  setModal(true);
  CreateControls();

  Inet1 = new TInet(this);
  SetTimer(Timer1, 500);
  // The handshake's time-out is network time.
  Timer2.setInterval(kHandshakeMs);
  SetTimer(Timer3, 500);
  SetTimer(TimerSair, 300);
  connect(&Timer1, &QTimer::timeout, this, [this] { main_.Guarded([this] { Timer1Timer(); }); });
  connect(&Timer2, &QTimer::timeout, this, [this] { main_.Guarded([this] { Timer2Timer(); }); });
  connect(&Timer3, &QTimer::timeout, this, [this] { main_.Guarded([this] { Timer3Timer(); }); });
  connect(&TimerSair, &QTimer::timeout, this, [this] { main_.Guarded([this] { TimerSairTimer(); }); });
  Timer3.start();
}

TFrmConnect::~TFrmConnect() {
  for (QTimer* t : {&Timer1, &Timer2, &Timer3, &TimerSair}) t->stop();
}

void TFrmConnect::CreateControls() {
  Image1 = Backdrop(this, QStringLiteral(":/images/lobby/background.png"));
  Image1->OnMouseDown = [this](QPoint global) {
    const QPoint local = mapFromGlobal(global);
    // The strip across the top moves the window, its last row included.
    if (local.x() < 0 || local.x() > width() || local.y() < 0 || local.y() > kStripHeight) return false;
    return windowHandle() && windowHandle()->startSystemMove();
  };

  Label4 = new QLabel(this);
  Label4->setGeometry(22, 60, 377, 74);
  Label4->setTextFormat(Qt::PlainText);
  Label4->setWordWrap(true);
  Label4->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  Label4->setFont(PixelFont(QStringLiteral("Liberation Sans"), 13));
  Label4->setStyleSheet(StyleSheet(QStringLiteral("color: @ivory; background: transparent;")));

  Label2 = new QLabel(QStringLiteral("Aguarde......"), this);
  Label2->setGeometry(24, 150, 200, 18);
  Label2->setTextFormat(Qt::PlainText);
  Label2->setFont(PixelFont(QStringLiteral("DejaVu Serif"), 13, true));
  Label2->setStyleSheet(StyleSheet(QStringLiteral("color: @brassLight; background: transparent;")));
  Label2->hide();

  SpeedButton1 = new QPushButton(QStringLiteral("&Cancelar"), this);
  SpeedButton1->setGeometry(307, 152, 100, 32);
  SpeedButton1->setCursor(Qt::PointingHandCursor);
  SpeedButton1->setFont(PixelFont(QStringLiteral("DejaVu Serif"), 13, true));
  SpeedButton1->setStyleSheet(StyleSheet(QStringLiteral(
      "QPushButton { color: @ivory; background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 @walnutRaised, "
      "stop:1 @walnutRaisedShade); border: 1px solid @brass; border-radius: 3px; }"
      "QPushButton:hover { color: @walnut; background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 @brassLight, "
      "stop:1 @brass); }"
      "QPushButton:disabled { color: @ivoryDisabled; border-color: @brassDark; }")));
  connect(SpeedButton1, &QPushButton::clicked, this, [this] { main_.Guarded([this] { SpeedButton1Click(); }); });

  Label5 = new PictureBox(this);
  Label5->setScaledContents(false);
  Label5->setText(QStringLiteral("Aguardar Minimizado"));
  Label5->setTextFormat(Qt::PlainText);
  Label5->setGeometry(24, 170, 150, 18);
  Label5->setCursor(Qt::PointingHandCursor);
  Label5->setFont(PixelFont(QStringLiteral("Liberation Sans"), 12));
  Label5->setStyleSheet(
      StyleSheet(QStringLiteral("QLabel { color: @brassLight; background: transparent; text-decoration: underline; }"
                                "QLabel:hover { color: @ivory; }")));
  Label5->OnClick = [this] { main_.Guarded([this] { Label5Click(); }); };

  List1 = new QListWidget(this);
  List1->setGeometry(width() + 10, 0, 120, 80);  // outside the visible area
}

void TFrmConnect::SetTimer(QTimer& timer, int ms) { timer.setInterval(main_.Platform().clock->RealInterval(ms)); }

lobby::Identity TFrmConnect::Identity() const {
  return {main_.ServerBaseAddress(), state_.LocalName,
          QStringLiteral("%1.%2.%3").arg(state_.VersionMajor).arg(state_.VersionMinor).arg(state_.VersionRelease)};
}

QString TFrmConnect::DownloadAddress() const {
  return main_.Settings().ReadConfig(QStringLiteral("Download"),
                                     main_.ServerBaseAddress() + QStringLiteral("/arquivos/jogos/tabulim.exe"));
}

void TFrmConnect::status(const QString& text) {
  if (LobbyAction != QLatin1String(lobby::kLeave)) {
    statusText_ = text;
    // A carriage return is a line break of the status line.
    Label4->setText(QString(text).replace(QLatin1Char('\r'), QLatin1Char('\n')));
    emit statusShown(text);
  }
  ProcessMessages();
}

void TFrmConnect::CloseSockets() {
  if (main_.WS->SocketState() != TWinsock::sckClosed) main_.WS->Close();
  if (main_.WS2->SocketState() != TWinsock::sckClosed) main_.WS2->Close();
}

void TFrmConnect::ToNormalState(QWidget* w) {
  ProcessMessages();
  if (w && (w->windowState() & Qt::WindowMinimized)) w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
  ProcessMessages();
}

// --- Showing and closing ---

void TFrmConnect::showEvent(QShowEvent* e) {
  // Centred over the main window, also after a showing that ended away from the screen.
  move(main_.geometry().center() - QPoint(width() / 2, height() / 2));
  FormShow();
  QDialog::showEvent(e);
  // Also without a window manager, which may never activate the window.
  QTimer::singleShot(0, this, [this] { FormActivate(); });
}

bool TFrmConnect::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate && open_ && !started_)
    // Outside the activation event itself: the flow runs for as long as the search.
    QTimer::singleShot(0, this, [this] { FormActivate(); });
  return QDialog::event(e);
}

void TFrmConnect::FormShow() {
  state_.ConnectedSocket = 0;
  state_.Online = false;
  SpeedButton1->setText(QStringLiteral("&Cancelar"));
  SpeedButton1->setEnabled(true);
  // An earlier showing may have ended with it hidden.
  Label5->show();
  LobbyAction.clear();
  state_.ConnectionClosed = false;
  Timer3.start();
  started_ = false;
  open_ = true;
}

void TFrmConnect::FormActivate() {
  if (!open_ || started_) return;
  started_ = true;
  main_.Guarded([this] { Conectar(false); });
}

void TFrmConnect::done(int result) {
  if (open_) {
    // Every way out (the cancel, Escape, the close box, the window manager) ends what the
    // search opened, except the connection of a game that has begun.
    if (!state_.Online) {
      Abandon();
      // Sent without waiting: the player is leaving, and its failure changes nothing for
      // him (the entry expires at the server).
      if (listed_) SendAndForget(lobby::LeaveUrl(Identity()), kLeaveTimeoutMs, this);
    }
    listed_ = false;
    FormClose();
  }
  QDialog::done(result);
}

void TFrmConnect::FormClose() {
  open_ = false;
  Timer2.stop();
  TimerSair.stop();
  // Its only work is closing this window; left running it would close the sockets of
  // a later game whenever one of them closes.
  Timer1.stop();
  // As the tray icon would: the windows come back whatever the window manager did with them.
  main_.Icon1Click();
}

// --- Commands ---

void TFrmConnect::SpeedButton1Click() {
  // A second press, or one queued behind the window's close, has nothing left to end.
  if (!open_) return;
  if (state_.RelayMode) {
    if (main_.WS2->SocketState() != TWinsock::sckClosed) main_.WS2->Close();
    if (main_.WS->SocketState() != TWinsock::sckClosed) main_.WS->Close();
    close();
    return;
  }
  status(QStringLiteral("Cancelando"));
  Abandon();
  Timer1.start();
  SpeedButton1->setEnabled(false);
  ToNormalState(&main_);
  ToNormalState(static_cast<QWidget*>(main_.Windows().newGame));
  ToNormalState(this);
  // The close sends the leave request.
  close();
}

void TFrmConnect::Abandon() {
  LobbyAction = QLatin1String(lobby::kLeave);
  state_.ConnectionClosed = true;
  Timer2.stop();
  Timer3.stop();
  Inet1->CancelTransfer();
  CloseSockets();
}

void TFrmConnect::TimerSairTimer() {
  TimerSair.stop();
  if (!open_) return;
  Abandon();
  close();
}

void TFrmConnect::Timer1Timer() {
  if (state_.Online || state_.ConnectionClosed) {
    ToNormalState(&main_);
    ToNormalState(this);
  }
  // The relay dropped the connection the player was waiting on; the cancel sets
  // "Deletar" first.
  if (!state_.Online && state_.ConnectionClosed && state_.RelayMode && LobbyAction != QLatin1String(lobby::kLeave)) {
    Timer1.stop();
    main_.Platform().boxes->Inform(QStringLiteral("A conexão com o servidor caiu. Tente de novo mais tarde."),
                                   QStringLiteral("Tabulim"));
    if (!open_) return;
  }
  if (state_.Online) {
    Timer1.stop();
    Timer2.stop();
    state_.OnlineRequested = true;
    close();
  } else if (state_.ConnectionClosed) {
    Timer1.stop();
    state_.OnlineRequested = false;
    CloseSockets();
    close();
  }
}

void TFrmConnect::Timer2Timer() {
  Timer2.stop();
  if (state_.Online) return;
  try {
    Inet1->CancelTransfer();
    CloseSockets();
    main_.LbNome_Down->clear();
  } catch (const std::exception&) {
    // The rest of this step is skipped; the search resumes all the same.
  }
  Timer1.stop();
  Timer3.start();
  state_.ConnectedSocket = 0;
  state_.Online = false;
  Conectar(true);
}

void TFrmConnect::Timer3Timer() {
  Timer3Count = Timer3Count % 4 + 1;
  static const char* const kDots[4] = {"Aguarde", "Aguarde.", "Aguarde..", "Aguarde..."};
  Label2->setText(QString::fromLatin1(kDots[Timer3Count - 1]));
}

void TFrmConnect::Label5Click() {
  QWidget* dialog = static_cast<QWidget*>(main_.Windows().newGame);
  state_.SavedMainTop = main_.y();
  state_.SavedNewGameTop = dialog ? dialog->y() : 0;
  state_.SavedLobbyTop = y();
  const QScreen* screen = main_.screen();
  const int away = 2 * (screen ? screen->geometry().height() : 0);
  main_.move(main_.x(), away);
  if (dialog) dialog->move(dialog->x(), away);
  move(x(), away);
  state_.WindowsAway = true;
  // The program's window in the task bar.
  if (main_.windowTitle() == QStringLiteral("Tabulim")) main_.hide();
  main_.Icon1->show();
  const SettingsStore& settings = main_.Settings();
  if (settings.ReadConfig(QStringLiteral("alerta"), QString()) != QStringLiteral("True")) {
    main_.Platform().boxes->Inform(
        QStringLiteral("A tela do Tabulim será restaurada quando estabelecer uma conexão\r\rVocê pode restaurar a "
                       "tela a qualquer momento clicando no ícone do Tabulim perto do relógio do Windows"),
        QStringLiteral("Tabulim"));
  }
  settings.WriteConfig(QStringLiteral("alerta"), QStringLiteral("True"));
}

}  // namespace tabulim
