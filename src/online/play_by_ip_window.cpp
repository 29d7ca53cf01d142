/*
 * Runs the dialog for a direct game between two machines, either waiting on a port for a friend or
 * calling the friend's address. Showing it resets the state and picks the side's controls; the
 * first activation then starts the listening for a server, while a client starts nothing until it
 * clicks to connect. Both sides use PeerSocket(1) of the main view, which Timer1 polls together
 * with Link, closing the dialog as accepted once Link is online. Ways out pass through done(),
 * which stops timers, query and call but leaves the socket to a game that has begun.
 */
#include "online/play_by_ip_window.h"

#include "design/style_sheet.h"

#include "design/named.h"
#include "game/main_view.h"
#include "design/picture_box.h"
#include "online/lobby_requests.h"
#include "platform/inet.h"
#include "platform/message_boxes.h"
#include "platform/tabulim_error.h"
#include "platform/winsock.h"
#include "protocol/lobby_messages.h"
#include "storage/text_helpers.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace tabulim {

namespace {

const QString kBackground = QStringLiteral(":/images/ip/background.png");
const QString kClientBackground = QStringLiteral(":/images/ip/PanelCliente.png");
// FormShow sets this text again at each showing, because a failed Listen puts an error in the same
// label.
const QString kInvitation = QStringLiteral("Convide um amigo e aguarde...");
// Must be one of the characters of kSpinner in Timer2Timer, which finds the next turn by looking
// up the one shown.
const QString kSpinnerStart = QStringLiteral("|");

QFont SansFont(int px, bool bold = false) { return PixelFont(QStringLiteral("Liberation Sans"), px, bold); }

// The parent owns the label. Wrapping is on by default, so callers with a one-line text turn it
// off themselves.
QLabel* Text(QWidget* parent, const QString& text, QRect at, int px = 12) {
  auto* label = new QLabel(text, parent);
  label->setGeometry(at);
  label->setFont(SansFont(px));
  label->setWordWrap(true);
  label->setTextFormat(Qt::PlainText);
  label->setStyleSheet(StyleSheet(QStringLiteral("color: @ivory; background: transparent;")));
  return label;
}

QPushButton* Button(QWidget* parent, const QString& caption, QRect at) {
  auto* button = new QPushButton(caption, parent);
  button->setGeometry(at);
  button->setFont(SansFont(13, true));
  button->setCursor(Qt::PointingHandCursor);
  // Push buttons in a QDialog are auto-default and would take Enter for themselves; here
  // keyPressEvent decides what Enter does.
  button->setAutoDefault(false);
  button->setStyleSheet(StyleSheet(QStringLiteral(
      "QPushButton { background: @inset; color: @ivory; border: 1px solid @brassDark; border-radius: 3px; }"
      "QPushButton:hover { background: @brass; color: @walnut; border-color: @brassLight; }"
      "QPushButton:focus { border-color: @brassLight; }")));
  return button;
}

}  // namespace

// Builds the controls of both sides once; FormShow later chooses between them by showing or hiding
// PanelCliente. The timers get their intervals only when they are started.
TForm6::TForm6(MainView& main) : QDialog(&main.Window(), Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), main_(main) {
  setWindowTitle(QStringLiteral("Online por IP"));
  setFixedSize(440, 220);
  setModal(true);
  Backdrop(this, kBackground);

  Label1 = Named(
      Text(this, QStringLiteral("Você pode convidar um amigo para jogar com você através da internet ou rede local;"),
           {24, 20, 256, 40}),
      "Label1");
  Label2 = Named(
      Text(
          this,
          QStringLiteral("Informe o seu IP, que é listado ao lado, para o seu amigo e aguarde a entrada dele no jogo."),
          {24, 62, 256, 46}),
      "Label2");

  ListBox1 = Named(new QListWidget(this), "ListBox1");
  ListBox1->setGeometry(304, 18, 116, 88);
  ListBox1->setFrameShape(QFrame::NoFrame);
  ListBox1->setFont(SansFont(12));
  ListBox1->setAccessibleName(QStringLiteral("Endereços"));
  ListBox1->setStyleSheet(
      StyleSheet(QStringLiteral("QListWidget { background: @well; color: @ivory; border: none; }"
                                "QListWidget::item:selected { background: @brassDark; color: @ivory; }")));

  Label3 = Named(Text(this, kInvitation, {28, 128, 220, 16}), "Label3");
  Label3->setWordWrap(false);
  lblStatus = Named(Text(this, kSpinnerStart, {250, 126, 20, 18}, 14), "lblStatus");
  lblStatus->setWordWrap(false);
  lblStatus->setStyleSheet(StyleSheet(QStringLiteral("color: @brassLight; background: transparent;")));

  Label7 = Named(new QLabel(QStringLiteral("Ajuda"), this), "Label7");
  Label7->setGeometry(18, 180, 60, 18);
  QFont link = SansFont(12);
  link.setUnderline(true);
  Label7->setFont(link);
  Label7->setCursor(Qt::PointingHandCursor);
  Label7->setStyleSheet(StyleSheet(QStringLiteral("color: @brassLight; background: transparent;")));
  // A QLabel has no clicked signal, so eventFilter catches the mouse release instead.
  Label7->installEventFilter(this);

  Button1 = Named(Button(this, QStringLiteral("Cancelar"), {328, 174, 96, 30}), "Button1");
  connect(Button1, &QPushButton::clicked, this, [this] { main_.Guarded([this] { Button1Click(); }); });

  // Covers everything but the bottom row when this side joins a game.
  PanelCliente = Named(new QFrame(this), "PanelCliente");
  // Ends at y = 160, above the help link (180) and the cancel button (174), so both stay usable
  // while joining.
  PanelCliente->setGeometry(0, 0, 440, 160);
  Backdrop(PanelCliente, kClientBackground);
  Label4 = Named(Text(PanelCliente, QStringLiteral("Insira o IP do Servidor e clique em Conectar:"), {24, 28, 390, 18}),
                 "Label4");
  Edit2 = Named(new QLineEdit(PanelCliente), "Edit2");
  Edit2->setGeometry(24, 66, 280, 26);
  Edit2->setFont(SansFont(13));
  Edit2->setAccessibleName(QStringLiteral("IP do Servidor"));
  Edit2->setStyleSheet(StyleSheet(QStringLiteral(
      "QLineEdit { background: @well; color: @ivory; border: 1px solid @insetEdge; border-radius: 3px; padding: 0 6px; }"
      "QLineEdit:focus { border-color: @brass; }")));
  Button2 = Named(Button(PanelCliente, QStringLiteral("&Conectar"), {316, 64, 100, 30}), "Button2");
  connect(Button2, &QPushButton::clicked, this, [this] { main_.Guarded([this] { Button2Click(); }); });

  Inet1 = Named(new TInet(this), "Inet1");
  Timer1 = Named(new QTimer(this), "Timer1");
  Timer2 = Named(new QTimer(this), "Timer2");
  connect(Timer1, &QTimer::timeout, this, [this] { main_.Guarded([this] { Timer1Timer(); }); });
  connect(Timer2, &QTimer::timeout, this, [this] { main_.Guarded([this] { Timer2Timer(); }); });
}

GameControlState& TForm6::State() { return main_.State(); }
const GameControlState& TForm6::State() const { return main_.State(); }

// A port given through SetPort wins even when it is 0, because the optional is tested for presence
// and not for its value. In Link.IpPort(), by contrast, 0 means no choice and leads to kGamePort.
int TForm6::Port() const {
  if (port_) return *port_;
  return State().Link.IpPort() != 0 ? State().Link.IpPort() : kGamePort;
}

void TForm6::showEvent(QShowEvent* e) {
  if (!e->spontaneous()) CentreOnWindow(*this, &main_.Window());
  QDialog::showEvent(e);
  // A spontaneous show comes from the window system, such as a restore after minimising. It must
  // not reset a wait or a call in progress.
  if (e->spontaneous()) return;
  main_.Guarded([this] { FormShow(); });
  // Without a window manager no activation may come; the set-up runs all the same.
  QTimer::singleShot(0, this, [this] { main_.Guarded([this] { FormActivate(); }); });
}

// ActivationChange is also sent when the window loses activation, hence the isActiveWindow test.
void TForm6::changeEvent(QEvent* e) {
  QDialog::changeEvent(e);
  if (e->type() == QEvent::ActivationChange && isActiveWindow() && firstActivation_)
    main_.Guarded([this] { FormActivate(); });
}

void TForm6::FormShow() {
  firstActivation_ = true;
  listening_ = false;
  GameControlState& state = State();
  // A new connection: what an earlier attempt left behind must not make this one's
  // connection events look like a lost race.
  state.Link.Searching();
  Label3->setText(kInvitation);
  lblStatus->setText(kSpinnerStart);
  PanelCliente->setVisible(state.Link.IsClient());
  if (PanelCliente->isVisible()) Edit2->setFocus();
}

// Reached both from changeEvent and from the timer queued in showEvent. Whichever comes first
// clears firstActivation_, so the listening begins once per showing.
void TForm6::FormActivate() {
  if (!firstActivation_) return;
  firstActivation_ = false;
  ListBox1->clear();
  ListBox1->addItem(QStringLiteral("Aguarde.."));
  if (!State().Link.IsServer()) return;
  // The friend may call at once: the address query, which a silent server can hold for
  // seconds, runs beside the waiting.
  if (!Listen()) return;
  // Drops the address found in an earlier showing; the list starts with the local one until the
  // new reply arrives. Listen has to come first, since ShowAddresses reads the port from the
  // socket.
  internetAddress_.clear();
  ShowAddresses();
  AskAddress();
  const Clock& clock = *main_.Platform().clock;
  Timer1->start(clock.RealInterval(1000));
  // One spinner step per tick: its four characters make a full turn in 400 ms of the game's clock.
  Timer2->start(clock.RealInterval(100));
}

// Rebuilds the whole list, so it can run again when the internet address arrives without doubling
// the local entry.
void TForm6::ShowAddresses() {
  ListBox1->clear();
  if (!internetAddress_.isEmpty()) ListBox1->addItem(internetAddress_ + QStringLiteral(" (Internet)"));
  ListBox1->addItem(main_.PeerSocket(1).LocalAddress() + QStringLiteral(" (Local)"));
  // The friend needs the port too when it is not the one every copy uses.
  if (const int port = main_.PeerSocket(1).LocalPort(); port != kGamePort)
    ListBox1->addItem(QStringLiteral("Porta: ") + QString::number(port));
}

// Called at the first activation and again by Timer1Timer when a caller is lost. On failure it
// tells the player and closes the dialog itself, so a caller that gets false must simply return.
bool TForm6::Listen() {
  TWinsock& ws = main_.PeerSocket(1);
  if (ws.SocketState() != TWinsock::sckClosed) ws.Close();
  ws.SetLocalPort(Port());
  QString told;
  QString status;
  try {
    ws.StartListening();
    listening_ = true;
    return true;
  } catch (const PortInUseError& e) {
    told = PortInUseMessage(e.Port());
    status = QStringLiteral("A porta %1 está em uso.").arg(e.Port());
  } catch (const TabulimError& e) {
    told = e.Message();
    status = QStringLiteral("Não foi possível aguardar na porta %1.").arg(Port());
  }
  // Timers and listening_ go down before the message box: a Timer1 tick behind it would find the
  // socket not listening and call Listen again.
  FormClose();
  listening_ = false;
  // Nothing behind the box may look like waiting.
  ListBox1->clear();
  Label3->setText(status);
  // An empty label also stops the spinner, as Timer2Timer moves on only from a single known
  // character.
  lblStatus->clear();
  main_.Platform().boxes->Inform(told, QStringLiteral("Tabulim"));
  // Back to the new game dialog, where the port field is.
  if (isVisible()) done(QDialog::Rejected);
  return false;
}

void TForm6::CloseSocket() {
  // Once online, the socket carries the game, and done() comes through here on the accepted way
  // out too.
  if (State().Link.Online()) return;
  TWinsock& ws = main_.PeerSocket(1);
  if (ws.SocketState() != TWinsock::sckClosed) ws.Close();
}

// Without a matchmaking server within reach the game is created all the same: the list
// then holds only the local address.
void TForm6::AskAddress() {
  askingAddress_ = true;
  Inet1->Get(lobby::AddressQueryUrl(main_.ServerBaseAddress()), kAddressQueryMs, [this](const HttpReply& reply) {
    askingAddress_ = false;
    // A reply that comes after the listening has ended is dropped, so it cannot refill a list that
    // Listen has cleared.
    if (reply.outcome != HttpReply::Outcome::Body || !listening_) return;
    internetAddress_ = lobby::AddressReply::Read(reply.body).value_or(QString());
    if (!internetAddress_.isEmpty()) ShowAddresses();
  });
}

void TForm6::Button2Click() {
  TWinsock& ws = main_.PeerSocket(1);
  if (ws.SocketState() != TWinsock::sckClosed) ws.Close();
  // "host:port", as the creator's list shows an address on another port; an address
  // with more colons is taken whole.
  QString host = Edit2->text();
  QString port = QString::number(Port());
  if (host.count(QLatin1Char(':')) == 1) {
    bool number = false;
    const QString after = host.section(QLatin1Char(':'), 1).trimmed();
    // Only tests that the text is a number up to 65535; the port is passed on as text.
    // "amigo:7000" gives host "amigo" and port "7000", while "amigo:70000" fails the test and goes
    // whole as the host, with the default port.
    after.toUShort(&number);
    if (number) {
      port = after;
      host = host.section(QLatin1Char(':'), 0, 0);
    }
  }
  ws.Connect(host, port);
  // Clicking again replaces the record, so the time allowed starts anew with the new call.
  call_ = Call{host, port, main_.Platform().clock->TickMs()};
  // The joining side starts Timer1 only here; its ticks watch the call and later notice that the
  // game is online.
  Timer1->start(main_.Platform().clock->RealInterval(1000));
}

void TForm6::CheckCall() {
  if (!call_) return;
  const int st = main_.PeerSocket(1).SocketState();
  if (st == TWinsock::sckConnected) {
    call_.reset();  // the handshake goes on in the main window
    return;
  }
  const bool refused = st == TWinsock::sckError || st == TWinsock::sckClosed;
  // With startMs 5000, a pending call is left alone at tick 14900 and given up at 15000. As the
  // check runs on Timer1's ticks, the notice can come up to about a second later.
  if (!refused && main_.Platform().clock->TickMs() - call_->startMs < kCallBoundMs) return;
  // Copied because the reset empties call_, and the message still needs the host and port. The
  // dialog stays open afterwards for another try.
  const Call failed = *call_;
  call_.reset();
  Timer1->stop();
  CloseSocket();
  main_.Platform().boxes->Inform(CallFailedMessage(failed.host, failed.port), QStringLiteral("Tabulim"));
}

QString TForm6::CallFailedMessage(const QString& host, const QString& port) {
  return QStringLiteral(
             "Não foi possível conectar a %1 na porta %2.\r\r"
             "Confira com o seu amigo o endereço e a porta, e se ele já criou o jogo; depois clique em Conectar "
             "de novo.")
      .arg(host, port);
}

void TForm6::Button1Click() { done(QDialog::Rejected); }

void TForm6::Timer1Timer() {
  // Tested before the socket checks, so a finished handshake closes the dialog at once and nothing
  // below touches the game's connection.
  if (State().Link.Online()) {
    done(QDialog::Accepted);
    return;
  }
  CheckCall();
  // A caller that went away before the handshake took the listening with it; wait for
  // the next one instead of for ever.
  const int st = main_.PeerSocket(1).SocketState();
  // A connected socket is left alone, since its handshake may still be under way. On the joining
  // side listening_ is false, so this never applies there.
  if (listening_ && st != TWinsock::sckListening && st != TWinsock::sckConnected) {
    State().Link.Searching();
    Listen();  // another program may have taken the port meanwhile
  }
}

void TForm6::Timer2Timer() {
  static const QString kSpinner = QStringLiteral("|/-\\");
  const QString now = lblStatus->text();
  // The label itself holds the spinner's position: from the last character, index 3, (3 + 1) % 4
  // leads back to 0. The size test matters because indexOf finds an empty string at 0, which would
  // restart a cleared spinner.
  const int at = now.size() == 1 ? int(kSpinner.indexOf(now)) : -1;
  if (at >= 0) lblStatus->setText(kSpinner.at((at + 1) % kSpinner.size()));
}

// Stops only the timers, and may run twice: after a failed Listen, done() calls it again without
// effect.
void TForm6::FormClose() {
  Timer2->stop();
  Timer1->stop();
}

void TForm6::Label7Click() {
  main_.PlayEffect(QStringLiteral("Click.wav"), SoundMode::Async);
  main_.OpenHelp();
}

void TForm6::done(int result) {
  FormClose();
  Inet1->Abort();
  // Cleared here so that AskingAddress() does not depend on the aborted query still calling back.
  askingAddress_ = false;
  call_.reset();
  // Every way out (the cancel, Escape, the close box, the window manager) ends the
  // listening or the call this showing began; a caller could otherwise start a series
  // later, uninvited.
  CloseSocket();
  listening_ = false;
  QDialog::done(result);
}

void TForm6::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Escape: main_.Guarded([this] { Button1Click(); }); return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (PanelCliente->isVisible()) main_.Guarded([this] { Button2Click(); });
      // Enter is consumed on the creating side too, where there is nothing to confirm.
      return;
    default: QDialog::keyPressEvent(e);
  }
}

bool TForm6::eventFilter(QObject* watched, QEvent* e) {
  if (watched == Label7 && e->type() == QEvent::MouseButtonRelease) {
    main_.Guarded([this] { Label7Click(); });
    return true;
  }
  return QDialog::eventFilter(watched, e);
}

}  // namespace tabulim
