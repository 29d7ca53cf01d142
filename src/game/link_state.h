#pragma once
// The connection to the peer: what this side asked for, which socket won the race,
// the role and colour the handshake settled, and whether the game is on-line. It
// changes only through the named steps below, each what one event of the connection
// means; everyone else reads. Every state has a way out: Ended and Withdrawn drop the
// request, Reset forgets everything.

#include "protocol/lobby_messages.h"

#include <QList>
#include <QString>

namespace tabulim {

// This side's role as the connection names it: the side that accepted the connection
// (or, at the relay, received the configuration message), or the side that called.
inline const QString kServerRole = QStringLiteral("Servidor");
inline const QString kClientRole = QStringLiteral("Cliente");

// The port of play by IP on both sides, unless the players chose another.
inline constexpr int kIpGamePort = lobby::kDefaultPort;

class LinkState {
 public:
  using Relay = lobby::ModeReply::Relay;

  // --- Reading ---
  // An on-line game was chosen and is being found, or runs.
  bool OnlineRequested() const { return onlineRequested_; }
  // The handshake is done: a series runs.
  bool Online() const { return online_; }
  // Asked for, connected or not, and the handshake not done.
  bool InHandshake() const { return onlineRequested_ && !online_; }
  // kServerRole, kClientRole, or empty before any connection.
  const QString& Role() const { return role_; }
  bool IsServer() const { return role_ == kServerRole; }
  bool IsClient() const { return role_ == kClientRole; }
  // Play by IP's port from the port field; 0 for the game's own.
  int IpPort() const { return ipPort_; }
  // The socket that won the race: 0 none, 1 the listening one, 2 the calling one.
  int ConnectedSocket() const { return connectedSocket_; }
  // The socket that carries the game when it is not relayed: 1 or 2 (0 before any).
  int ActiveSocket() const { return activeSocket_; }
  // The socket the game's messages travel on.
  int GameSocket() const { return relayMode_ || activeSocket_ == 2 ? 2 : 1; }
  // The game's messages go through the matchmaking relay, on socket 2.
  bool RelayMode() const { return relayMode_; }
  // Socket 2 is calling the relay.
  bool RelayConnecting() const { return relayConnecting_; }
  // Other relays of the server's pool: where a game whose relay and server are both
  // gone goes back.
  const QList<Relay>& RelaySpares() const { return relaySpares_; }
  // A socket closed outside a relayed game, or the player cancelled the search.
  bool ConnectionClosed() const { return connectionClosed_; }
  // The player is leaving the series.
  bool LeavingGame() const { return leavingGame_; }
  // The colour the handshake gave this side: 1 white, 2 black (0 before).
  int LocalColour() const { return localColour_; }
  // The peer takes part in the colour draw: the colours come from it, not the roles.
  bool PeerNegotiatesColour() const { return peerNegotiatesColour_; }

  // --- Asking for a game ---
  // Through the lobby.
  void Requested();
  // By IP: creating the game listens as the server, joining calls as the client.
  void RequestedByIp(bool createGame, int ipPort);
  // No on-line game any more: an off-line one was chosen, or the search gave up.
  void Withdrawn();
  // A new on-line game starts from a direct connection unless a relay is handed over.
  void DirectFirst();
  // A window begins a fresh attempt: what an earlier one left must not look like a
  // connection or a close of this one.
  void Searching();

  // --- The race for the connection ---
  // A caller reached `socket`; false when it is not taken (the other socket won, or no
  // game is asked for, or one runs).
  bool Accepted(int socket);
  // Our call on `socket` was answered; false when the other socket won first.
  bool Called(int socket);
  // Socket 2 calls the relay; `spares` from the same mode reply.
  void RelayCalled(const QList<Relay>& spares);
  void RelayGivenUp();
  // Socket 2 reached the relay.
  void Relayed();
  void SparesKnown(const QList<Relay>& spares);
  // The peer never finished the handshake: its connection is forgotten.
  void Dropped();

  // --- The handshake ---
  // The peer's nick, `marker` when it takes part in the colour draw; at the relay the
  // side that hears the nick is the client.
  void HeardNick(bool marker);
  void ColourDrawn(int colour);
  // The peer's configuration with its own colour; at the relay its receiver is the
  // server. The receiver takes the other colour.
  void HeardConfig(bool marker, bool peerWhite);
  void Started();

  // --- The end ---
  // A socket closed, outside a game it carried.
  void Closed();
  // The player leaves the series...
  void Leaving();
  // ...and the dialog after it has been shown.
  void Left();
  // The series is over.
  void Ended();
  // Everything as before the first game.
  void Reset();

 private:
  bool onlineRequested_ = false;
  bool online_ = false;
  QString role_;
  int ipPort_ = 0;
  int connectedSocket_ = 0;
  int activeSocket_ = 0;
  bool relayMode_ = false;
  bool relayConnecting_ = false;
  QList<Relay> relaySpares_;
  bool connectionClosed_ = false;
  bool leavingGame_ = false;
  int localColour_ = 0;
  bool peerNegotiatesColour_ = false;
};

}  // namespace tabulim
