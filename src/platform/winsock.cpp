/*
 * Wraps one QTcpSocket and a QTcpServer and turns their signals into the owner's callbacks. A
 * connection enters through Connect or Accept; both pass the socket to Wire, which resets the
 * counters and hooks its signals, and DropConnection unhooks it before Retire lets it finish
 * sending. The state is kept here, not read from Qt, and decides whether text is sent and whether
 * a close is reported. Callbacks may close or replace the socket while they run, so DeliverData
 * checks the pointer again afterwards.
 */
#include "platform/winsock.h"

#include "platform/tabulim_error.h"
#include "platform/windows1252.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <map>

namespace tabulim {

namespace {

// A closed connection still gets this long to hand its last bytes to the peer.
constexpr int kLingerMs = 10000;

// Lets a socket we no longer want finish sending what it holds, then go.
void Retire(QTcpSocket* socket) {
  // An unconnected socket will not emit disconnected, so waiting for it would leave the object
  // undeleted until its parent goes.
  if (socket->state() == QAbstractSocket::UnconnectedState) {
    socket->deleteLater();
    return;
  }
  QObject::connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
  // The socket is the timer's context: if it has gone by then, the lambda does not run.
  QTimer::singleShot(kLingerMs, socket, [socket] {
    socket->abort();
    socket->deleteLater();
  });
  socket->flush();  // the last words go even when the program ends next
  socket->disconnectFromHost();
}

}  // namespace

struct TWinsock::Impl {
  explicit Impl(TWinsock& owner) : q(owner) {}

  TWinsock& q;
  QTcpServer server;
  QPointer<QTcpSocket> socket;
  std::map<int, QPointer<QTcpSocket>> requests;
  int nextRequestId = 1;
  int localPort = 0;
  State state = sckClosed;
  // Received bytes already announced to OnDataArrival and not yet read. Whatever the
  // buffer holds beyond them arrived unannounced, e.g. while a handler waited.
  qint64 announced = 0;
  // Bytes written since the send buffer was last empty.
  qint64 sentInBatch = 0;
  bool broke = false;
  bool ownNetwork = false;
  QString remoteHost;
  QString remotePort;

  void DropConnection() {
    if (!socket) return;
    // Unhooked first, since retiring can still emit bytesWritten and disconnected, which would be
    // taken for events of the next connection.
    QObject::disconnect(socket, nullptr, &q, nullptr);
    QTcpSocket* old = socket;
    socket = nullptr;
    Retire(old);
  }

  void Wire(QTcpSocket* s) {
    socket = s;
    announced = 0;
    sentInBatch = 0;
    broke = false;
    QObject::connect(s, &QAbstractSocket::stateChanged, &q, [this](QAbstractSocket::SocketState st) {
      if (st == QAbstractSocket::HostLookupState) state = sckResolvingHost;
      if (st == QAbstractSocket::ConnectingState) state = sckConnecting;
    });
    QObject::connect(s, &QAbstractSocket::connected, &q, [this] {
      state = sckConnected;
      if (q.OnConnect) q.OnConnect(q);
    });
    QObject::connect(s, &QAbstractSocket::errorOccurred, &q, [this](QAbstractSocket::SocketError error) {
      // An orderly close by the peer comes as RemoteHostClosedError and is no break.
      broke = error != QAbstractSocket::RemoteHostClosedError;
      ownNetwork = error == QAbstractSocket::NetworkError;
      // A live connection keeps sckConnected here, because PeerClosed reports the end only from
      // that state; a failed attempt has just this state to show it.
      if (state != sckConnected && state != sckClosing) state = sckError;
    });
    QObject::connect(s, &QAbstractSocket::disconnected, &q, [this] { PeerClosed(); });
    QObject::connect(s, &QIODevice::readyRead, &q, [this] { DeliverData(true); });
    QObject::connect(s, &QIODevice::bytesWritten, &q, [this](qint64 n) {
      if (!socket) return;
      sentInBatch += n;
      const qint64 remaining = socket->bytesToWrite();
      // Copied before the reset, so the last report carries the whole batch: 300 bytes leaving as
      // 200 and 100 give (200, 100), then (300, 0).
      const qint64 sent = sentInBatch;
      if (remaining == 0) sentInBatch = 0;
      if (q.OnSendProgress) q.OnSendProgress(q, static_cast<int>(sent), static_cast<int>(remaining));
      if (remaining == 0 && q.OnSendComplete) q.OnSendComplete(q);
    });
  }

  void PeerClosed() {
    // The change to sckClosing lets only the first of the disconnected signal and the catch-up
    // raise OnClose.
    if (state != sckConnected) return;
    state = sckClosing;
    if (q.OnClose) q.OnClose(q);
  }

  // The socket does not repeat readyRead for bytes that came while a handler of its
  // own readyRead was still running, so those are announced once the handler is done.
  void DeliverData(bool fresh) {
    if (!socket) return;
    const qint64 available = socket->bytesAvailable();
    // A catch-up speaks only of growth: with 100 announced and 60 read, 40 stay known, and 10 more
    // arriving make it announce 50.
    if (available <= 0 || (!fresh && available <= announced)) return;
    announced = available;
    if (q.OnDataArrival) q.OnDataArrival(q, static_cast<int>(available));
    if (socket && socket->bytesAvailable() > announced) ScheduleCatchUp();
  }

  void ScheduleCatchUp() {
    QTimer::singleShot(0, &q, [this] {
      DeliverData(false);
      // A peer that left before Accept hooked the signals is noticed here, after its last bytes
      // were announced.
      if (socket && state == sckConnected && socket->state() == QAbstractSocket::UnconnectedState) PeerClosed();
    });
  }

  void TakeRequests() {
    while (server.hasPendingConnections()) {
      QTcpSocket* s = server.nextPendingConnection();
      // Ours, not the server's: the handler closes the server before it accepts.
      s->setParent(&q);
      const int id = nextRequestId++;
      requests[id] = s;
      if (q.OnConnectionRequest) q.OnConnectionRequest(q, id);
      // Accept removes the request it takes, so one still in the map was declined, or had no
      // handler, and is cut off.
      auto left = requests.find(id);
      if (left != requests.end()) {
        if (left->second) {
          left->second->abort();
          left->second->deleteLater();
        }
        requests.erase(left);
      }
    }
  }
};

TWinsock::TWinsock(QObject* parent) : QObject(parent), impl_(new Impl(*this)) {
  connect(&impl_->server, &QTcpServer::newConnection, this, [this] { impl_->TakeRequests(); });
}

TWinsock::~TWinsock() {
  impl_->server.close();
  if (impl_->socket) {
    // Deleting a connected socket emits signals; unhooked, they cannot call back into an object
    // being destroyed.
    disconnect(impl_->socket, nullptr, this, nullptr);
    delete impl_->socket;
  }
  delete impl_;
}

void TWinsock::Connect(const QString& remoteHost, const QString& remotePort) {
  Close();
  impl_->remoteHost = remoteHost;
  impl_->remotePort = remotePort;
  impl_->ownNetwork = false;
  bool ok = false;
  // Accepts 1 to 65535; an empty text or 70000 ends in sckError, without a callback.
  const quint16 port = remotePort.trimmed().toUShort(&ok);
  if (!ok || port == 0) {
    impl_->state = sckError;
    return;
  }
  auto* s = new QTcpSocket(this);
  impl_->Wire(s);
  // Set before the call, because connectToHost can change the state itself, to sckResolvingHost
  // for instance.
  impl_->state = sckConnecting;
  s->connectToHost(remoteHost.trimmed(), port);
}

QString ListenFailureMessage(int port, QAbstractSocket::SocketError error) {
  QString why;
  switch (error) {
    case QAbstractSocket::AddressInUseError: why = QStringLiteral("outro programa já usa essa porta"); break;
    case QAbstractSocket::SocketAccessError:
      why = QStringLiteral("o sistema não permite usar essa porta (as portas abaixo de 1024 são reservadas)");
      break;
    case QAbstractSocket::SocketResourceError: why = QStringLiteral("faltam recursos de rede no sistema"); break;
    case QAbstractSocket::SocketAddressNotAvailableError:
      why = QStringLiteral("o endereço não pertence a este computador");
      break;
    case QAbstractSocket::UnsupportedSocketOperationError:
      why = QStringLiteral("a rede deste computador não aceita conexões");
      break;
    default:
      if (port < 0 || port > 65535) why = QStringLiteral("a porta deve ser um número de 0 a 65535");
      else why = QStringLiteral("erro de rede");
  }
  return QStringLiteral("Não foi possível aguardar conexões na porta %1: %2.").arg(port).arg(why);
}

int TWinsock::LocalPort() const { return impl_->server.isListening() ? impl_->server.serverPort() : impl_->localPort; }

void TWinsock::SetLocalPort(int port) { impl_->localPort = port; }

void TWinsock::StartListening() {
  Close();
  const int port = impl_->localPort;
  // Checked before the cast, which would turn 70000 into 4464.
  if (port < 0 || port > 65535) throw TabulimError(ListenFailureMessage(port, QAbstractSocket::UnknownSocketError));
  if (!impl_->server.listen(QHostAddress::Any, static_cast<quint16>(port))) {
    const QAbstractSocket::SocketError error = impl_->server.serverError();
    if (error == QAbstractSocket::AddressInUseError) throw PortInUseError(ListenFailureMessage(port, error), port);
    throw TabulimError(ListenFailureMessage(port, error));
  }
  // Listening again later takes the same port, also when the system chose it.
  impl_->localPort = impl_->server.serverPort();
  impl_->state = sckListening;
}

void TWinsock::Accept(int requestId) {
  auto it = impl_->requests.find(requestId);
  // Thrown before anything changes, so a wrong id leaves the listen and the connection as they
  // were.
  if (it == impl_->requests.end() || !it->second) throw TabulimError(QStringLiteral("Pedido de conexão inválido."));
  QTcpSocket* s = it->second;
  impl_->requests.erase(it);
  impl_->server.close();
  impl_->DropConnection();
  impl_->Wire(s);
  impl_->state = sckConnected;
  // Bytes or a close that came before the accept had nobody to tell.
  impl_->ScheduleCatchUp();
}

void TWinsock::SendText(const QString& text) {
  if (!impl_->socket || impl_->state != sckConnected) return;
  const QByteArray bytes = ToWindows1252(text);
  if (!bytes.isEmpty()) impl_->socket->write(bytes);
}

QString TWinsock::ReceiveText(int maxLength) {
  if (!impl_->socket || maxLength <= 0) return {};
  const QByteArray bytes = impl_->socket->read(maxLength);
  // The read may also take bytes not yet announced, hence the floor at zero.
  impl_->announced = std::max<qint64>(0, impl_->announced - bytes.size());
  return FromWindows1252(bytes);
}

// Raises no OnClose, as the socket is unhooked first. The requests stay in the map, so a handler
// can close and then accept its own.
void TWinsock::Close() {
  impl_->server.close();
  impl_->DropConnection();
  impl_->state = sckClosed;
}

int TWinsock::SocketState() const { return impl_->state; }

bool TWinsock::ConnectionBroke() const { return impl_->broke; }

QString TWinsock::RemoteHost() const { return impl_->remoteHost; }

QString TWinsock::RemotePort() const { return impl_->remotePort; }

bool TWinsock::FailedOnOwnNetwork() const { return impl_->ownNetwork; }

// The first IPv4 address of an interface that is up, running and not loopback, in the system's
// order; the loopback address when there is none.
QString TWinsock::LocalAddress() const {
  for (const QNetworkInterface& nic : QNetworkInterface::allInterfaces()) {
    const auto flags = nic.flags();
    if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning) ||
        (flags & QNetworkInterface::IsLoopBack)) {
      continue;
    }
    for (const QNetworkAddressEntry& entry : nic.addressEntries()) {
      if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol) return entry.ip().toString();
    }
  }
  return QStringLiteral("127.0.0.1");
}

}  // namespace tabulim
