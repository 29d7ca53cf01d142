#include "online/lobby_window.h"

#include "design/style_sheet.h"

#include "design/design_dialog.h"
#include "design/named.h"
#include "game/main_view.h"
#include "game/new_game_dialog.h"
#include "design/picture_box.h"
#include "platform/inet.h"
#include "platform/winsock.h"
#include "platform/event_wait.h"
#include "platform/shell.h"
#include "storage/settings_store.h"

#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <algorithm>

namespace tabulim {

namespace {

constexpr int kStripHeight = 44;

}  // namespace

TFrmConnect::TFrmConnect(MainView& main)
    : QDialog(&main.Window(), Qt::Dialog | Qt::FramelessWindowHint), main_(main), state_(main.State()) {
  setWindowTitle(QStringLiteral("Vantelo - Tabulim  (Conectar...)"));
  setFixedSize(421, 198);
  setModal(true);
  CreateControls();

  Inet1 = Named(new TInet(this), "Inet1");
  search_ = std::make_unique<LobbySearch>(state_.Link, static_cast<LobbyView&>(*this), *Inet1, *main_.Platform().clock,
                                          networkClock_);
  SetTimer(tick_, kTickMs);
  connect(&tick_, &QTimer::timeout, this, [this] { main_.Guarded([this] { search_->Tick(); }); });
  SetTimer(Timer3, 500);
  connect(&Timer3, &QTimer::timeout, this, [this] { main_.Guarded([this] { Timer3Timer(); }); });
  Timer3.start();

  serverWatch_ = new QTcpSocket(this);
  connect(serverWatch_, &QTcpSocket::connected, this, [this] { watchConnected_ = true; });
  connect(serverWatch_, &QTcpSocket::stateChanged, this, [this](QAbstractSocket::SocketState now) {
    if (now != QAbstractSocket::UnconnectedState || !watchingServer_) return;
    if (!watchConnected_) {
      serverGone_ = true;
      return;
    }
    watchConnected_ = false;
    // Not from inside the socket's own signal.
    QTimer::singleShot(0, this, [this] { OpenServerWatch(); });
  });
}

TFrmConnect::~TFrmConnect() {
  tick_.stop();
  Timer3.stop();
  // The fetch goes with this window; the search must not outlive it.
  search_->Cancel();
}

void TFrmConnect::CreateControls() {
  Image1 = Named(Backdrop(this, QStringLiteral(":/images/lobby/background.png")), "Image1");
  Image1->OnMouseDown = [this](QPoint global) {
    const QPoint local = mapFromGlobal(global);
    // The strip across the top moves the window, its last row included.
    if (local.x() < 0 || local.x() > width() || local.y() < 0 || local.y() > kStripHeight) return false;
    return windowHandle() && windowHandle()->startSystemMove();
  };

  Label4 = Named(new QLabel(this), "Label4");
  Label4->setGeometry(22, 60, 377, 74);
  Label4->setTextFormat(Qt::PlainText);
  Label4->setWordWrap(true);
  Label4->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  Label4->setFont(PixelFont(QStringLiteral("Liberation Sans"), 13));
  Label4->setStyleSheet(StyleSheet(QStringLiteral("color: @ivory; background: transparent;")));

  Label2 = Named(new QLabel(QStringLiteral("Aguarde......"), this), "Label2");
  Label2->setGeometry(24, 150, 200, 18);
  Label2->setTextFormat(Qt::PlainText);
  Label2->setFont(PixelFont(QStringLiteral("DejaVu Serif"), 13, true));
  Label2->setStyleSheet(StyleSheet(QStringLiteral("color: @brassLight; background: transparent;")));
  Label2->hide();

  SpeedButton1 = Named(new QPushButton(QStringLiteral("&Cancelar"), this), "SpeedButton1");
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

  Label5 = Named(new PictureBox(this), "Label5");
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

  List1 = Named(new QListWidget(this), "List1");
  List1->setGeometry(width() + 10, 0, 120, 80);  // outside the visible area
}

void TFrmConnect::AbandonRequest() { Inet1->CancelTransfer(); }

void TFrmConnect::SetTimer(QTimer& timer, int ms) { timer.setInterval(main_.Platform().clock->RealInterval(ms)); }

lobby::Identity TFrmConnect::Identity() const { return main_.LobbyIdentity(); }

QString TFrmConnect::DownloadAddress() const {
  return main_.Settings().ReadConfig(QStringLiteral("Download"),
                                     main_.ServerBaseAddress() + QStringLiteral("/arquivos/jogos/tabulim.exe"));
}

void TFrmConnect::status(const QString& text) {
  statusText_ = text;
  // A carriage return is a line break of the status line.
  Label4->setText(QString(text).replace(QLatin1Char('\r'), QLatin1Char('\n')));
  emit statusShown(text);
}

void TFrmConnect::ToNormalState(QWidget* w) {
  ProcessMessages();
  if (w && (w->windowState() & Qt::WindowMinimized)) w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
  ProcessMessages();
}

// --- What the search shows and does ---

void TFrmConnect::ShowWaiting(bool shown) { Label2->setVisible(shown); }

void TFrmConnect::ShowWaitMinimised(bool shown) { Label5->setVisible(shown); }

void TFrmConnect::ShowFailure(const QString& text, const QString& message) {
  // Nothing is left to wait for, minimised or not.
  Label2->hide();
  Label5->hide();
  status(text);
  SpeedButton1->setText(QStringLiteral("Sair"));
  Inform(message);
}

void TFrmConnect::ShowCandidates(const QStringList& entries) {
  List1->clear();
  List1->addItems(entries);
}

void TFrmConnect::Inform(const QString& text) { main_.Platform().boxes->Inform(text, QStringLiteral("Tabulim")); }

void TFrmConnect::Ask(const QString& text, std::function<void(bool yes)> answer) {
  answer(main_.Platform().boxes->Confirm(text, QStringLiteral("Tabulim")));
}

void TFrmConnect::OpenDownload() { main_.Platform().shell->Open(QUrl(DownloadAddress())); }

void TFrmConnect::EndProgram() { main_.EndProgram(1); }

void TFrmConnect::SetSuggestedPort(const QString& port) {
  main_.Settings().WriteConfig(QStringLiteral("PortaSugerida"), port);
}

QString TFrmConnect::SuggestedPort() const { return QString::number(main_.Settings().GetPortaSugerida()); }

void TFrmConnect::DeixaNaEspera() {
  TWinsock& ws = main_.PeerSocket(1);
  if (ws.SocketState() != TWinsock::sckClosed) ws.Close();
  const SettingsStore& settings = main_.Settings();
  const int chosen = settings.GetPortaLocal();
  // A port the player typed in the port field is his to choose (it may be the one his
  // router forwards). Otherwise a second copy on this machine waits on one of the next
  // ports; the list request hands the port on, so callers still find it.
  const bool typed = settings.ReadConfig(QStringLiteral("txtporta"), QStringLiteral("False")) == QStringLiteral("True");
  const int last = typed || chosen <= 0 ? chosen : std::min(chosen + kSpareListeningPorts, 65535);
  for (int port = chosen;; ++port) {
    ws.SetLocalPort(port);
    try {
      ws.StartListening();
      return;
    } catch (const PortInUseError&) {
      if (port >= last) throw PortInUseError(QString(), chosen);
    }
  }
}

bool TFrmConnect::Listening() const { return main_.PeerSocket(1).SocketState() != TWinsock::sckClosed; }

int TFrmConnect::ListeningPort() const { return main_.PeerSocket(1).LocalPort(); }

QString TFrmConnect::ListeningAddress() const { return main_.PeerSocket(1).LocalAddress(); }

void TFrmConnect::Call(const QString& host, const QString& port) { main_.PeerSocket(2).Connect(host, port); }

bool TFrmConnect::CallFailed() const { return main_.PeerSocket(2).SocketState() == TWinsock::sckError; }

void TFrmConnect::CloseSocket(int which) {
  for (const int number : {1, 2}) {
    if ((which == 1 || which == 2) && which != number) continue;
    TWinsock& socket = main_.PeerSocket(number);
    if (socket.SocketState() != TWinsock::sckClosed) socket.Close();
  }
}

void TFrmConnect::HandshakeAbandoned() { main_.ClearOpponentName(); }

void TFrmConnect::WatchServer(bool on) {
  watchingServer_ = false;  // the abort's own signal is no news of the server
  serverWatch_->abort();
  watchConnected_ = serverGone_ = false;
  watchingServer_ = on;
  if (on) OpenServerWatch();
}

void TFrmConnect::OpenServerWatch() {
  if (!watchingServer_ || serverWatch_->state() != QAbstractSocket::UnconnectedState) return;
  const QUrl server(main_.ServerBaseAddress());
  serverWatch_->connectToHost(server.host(),
                              quint16(server.port(server.scheme() == QStringLiteral("https") ? 443 : 80)));
}

// --- Showing and closing ---

void TFrmConnect::showEvent(QShowEvent* e) {
  // Centred over the main window, also after a showing that ended away from the screen.
  move(main_.Window().geometry().center() - QPoint(width() / 2, height() / 2));
  FormShow();
  QDialog::showEvent(e);
  // Also without a window manager, which may never activate the window.
  QTimer::singleShot(0, this, [this] { FormActivate(); });
}

bool TFrmConnect::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate && open_ && !started_)
    // Outside the activation event itself.
    QTimer::singleShot(0, this, [this] { FormActivate(); });
  return QDialog::event(e);
}

void TFrmConnect::FormShow() {
  state_.Link.Searching();
  SpeedButton1->setText(QStringLiteral("&Cancelar"));
  SpeedButton1->setEnabled(true);
  // An earlier showing may have ended with it hidden.
  Label5->show();
  Timer3.start();
  started_ = false;
  open_ = true;
}

void TFrmConnect::FormActivate() {
  if (!open_ || started_) return;
  started_ = true;
  search_->Start(
      {state_.LocalName, state_.VersionMajor, state_.VersionMinor, state_.VersionRelease, state_.AnnounceAddress});
  tick_.start();
}

void TFrmConnect::done(int result) {
  if (open_) {
    // Every way out (the cancel, Escape, the close box, the window manager) ends what the
    // search opened, except the connection of a game that has begun.
    if (!state_.Link.Online()) {
      Abandon();
      // Sent without waiting: the player is leaving, and its failure changes nothing for
      // him (the entry expires at the server).
      if (search_->Listed()) SendAndForget(lobby::LeaveUrl(Identity()), kLeaveTimeoutMs, this);
    }
    search_->Cancel();
    FormClose();
  }
  QDialog::done(result);
}

void TFrmConnect::FormClose() {
  open_ = false;
  // Left running, the search's watch would close the sockets of a later game whenever
  // one of them closes.
  tick_.stop();
  // As the tray icon would: the windows come back whatever the window manager did with them.
  main_.RestoreFromTray();
}

// --- Commands ---

void TFrmConnect::SpeedButton1Click() {
  // A second press, or one queued behind the window's close, has nothing left to end.
  if (!open_) return;
  if (state_.Link.RelayMode()) {
    CloseSocket(0);
    close();
    return;
  }
  status(QStringLiteral("Cancelando"));
  Abandon();
  SpeedButton1->setEnabled(false);
  ToNormalState(&main_.Window());
  ToNormalState(static_cast<QWidget*>(main_.Windows().newGame));
  ToNormalState(this);
  // The close sends the leave request.
  close();
}

void TFrmConnect::Abandon() {
  search_->Cancel();
  state_.Link.Closed();
  Timer3.stop();
  CloseSocket(0);
}

void TFrmConnect::Timer3Timer() {
  Timer3Count = Timer3Count % 4 + 1;
  static const char* const kDots[4] = {"Aguarde", "Aguarde.", "Aguarde..", "Aguarde..."};
  Label2->setText(QString::fromLatin1(kDots[Timer3Count - 1]));
}

void TFrmConnect::Label5Click() {
  QWidget* dialog = static_cast<QWidget*>(main_.Windows().newGame);
  QWidget& window = main_.Window();
  state_.SavedMainTop = window.y();
  state_.SavedNewGameTop = dialog ? dialog->y() : 0;
  state_.SavedLobbyTop = y();
  const QScreen* screen = window.screen();
  const int away = 2 * (screen ? screen->geometry().height() : 0);
  window.move(window.x(), away);
  if (dialog) dialog->move(dialog->x(), away);
  move(x(), away);
  state_.WindowsAway = true;
  main_.WaitInTray();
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
