#pragma once
// A TCP stream socket with the operations and events the game's network code relies
// on: connect, listen and accept, text out and in, close and state. Events arrive on
// the GUI thread, also inside waits that process events; each fires only when set,
// with the socket as sender.

#include "platform/tabulim_error.h"

#include <QAbstractSocket>
#include <QObject>
#include <QString>

#include <functional>

class QTcpServer;
class QTcpSocket;

namespace tabulim {

// Listening failed because another program (or another copy of the game) holds the port.
class PortInUseError : public TabulimError {
 public:
  PortInUseError(const QString& message, int port) : TabulimError(message), port_(port) {}
  int Port() const { return port_; }

 private:
  int port_;
};

// Why listening on a port failed, in the player's words, naming the port.
QString ListenFailureMessage(int port, QAbstractSocket::SocketError error);

class TWinsock : public QObject {
  Q_OBJECT
 public:
  enum State {
    sckClosed = 0,
    sckOpen = 1,
    sckListening = 2,
    sckConnectionPending = 3,
    sckResolvingHost = 4,
    sckHostResolved = 5,
    sckConnecting = 6,
    sckConnected = 7,
    sckClosing = 8,
    sckError = 9
  };

  explicit TWinsock(QObject* parent = nullptr);
  ~TWinsock() override;

  // Returns at once; success arrives as OnConnect, failure raises nothing.
  void Connect(const QString& remoteHost, const QString& remotePort);
  int LocalPort() const;
  void SetLocalPort(int port);
  // Listens on LocalPort (all addresses); each incoming connection raises OnConnectionRequest.
  // A port held elsewhere raises PortInUseError, any other failure TabulimError, both
  // with ListenFailureMessage.
  void StartListening();
  // Called inside OnConnectionRequest after Close: this socket then carries that connection.
  // No OnConnect follows.
  void Accept(int requestId);
  // The text's characters as Windows-1252 bytes, no terminator.
  void SendText(const QString& text);
  // Up to maxLength received bytes as Windows-1252 text.
  QString ReceiveText(int maxLength);
  // Ends a listen or a connection; pending requests are dropped.
  void Close();
  // 0 closed, 7 connected; other values while listening, resolving or connecting.
  int SocketState() const;
  // Whether the last connection broke (reset, unreachable, timed out) rather than being
  // closed by the other side.
  bool ConnectionBroke() const;
  // This machine's address as dotted text.
  QString LocalAddress() const;
  // Where the last Connect went, to call the same place again.
  QString RemoteHost() const;
  QString RemotePort() const;
  // The last failure was this machine's own network (no route, interface down).
  bool FailedOnOwnNetwork() const;

  std::function<void(TWinsock& sender)> OnConnect;
  std::function<void(TWinsock& sender, int requestId)> OnConnectionRequest;
  std::function<void(TWinsock& sender, int bytesTotal)> OnDataArrival;
  std::function<void(TWinsock& sender)> OnClose;
  std::function<void(TWinsock& sender, int bytesSent, int bytesRemaining)> OnSendProgress;
  std::function<void(TWinsock& sender)> OnSendComplete;

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace tabulim
