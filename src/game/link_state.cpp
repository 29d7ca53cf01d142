/*
 * Keeps the connection's progress as plain field changes and touches no socket itself. Accepted
 * and Called settle the race through connectedSocket_: the first claim shuts the other socket out
 * until Searching, Dropped, Ended or Reset zeroes it. The handshake steps then fix role and
 * colour, and Started marks the game on-line.
 */
#include "game/link_state.h"

namespace tabulim {

void LinkState::Requested() { onlineRequested_ = true; }

void LinkState::RequestedByIp(bool createGame, int ipPort) {
  onlineRequested_ = true;
  role_ = createGame ? kServerRole : kClientRole;
  ipPort_ = ipPort;
}

void LinkState::Withdrawn() { onlineRequested_ = false; }

// A relay game before would otherwise send the next direct game on the relay's socket.
void LinkState::DirectFirst() {
  relayMode_ = false;
  relayConnecting_ = false;
  relaySpares_.clear();
}

void LinkState::Searching() {
  connectedSocket_ = 0;
  online_ = false;
  connectionClosed_ = false;
}

bool LinkState::Accepted(int socket) {
  // With sockets 1 and 2, 3 - socket is the other one: for socket 1 it is 2. A connectedSocket_ of
  // 0 matches neither.
  if (connectedSocket_ == 3 - socket || !onlineRequested_ || online_) return false;
  activeSocket_ = socket;
  role_ = kServerRole;
  connectedSocket_ = socket;
  return true;
}

bool LinkState::Called(int socket) {
  if (connectedSocket_ == 3 - socket) return false;
  connectedSocket_ = socket;
  role_ = kClientRole;
  activeSocket_ = socket;
  return true;
}

void LinkState::RelayCalled(const QList<Relay>& spares) {
  relayConnecting_ = true;
  relaySpares_ = spares;
}

void LinkState::RelayGivenUp() { relayConnecting_ = false; }

void LinkState::Relayed() {
  relayMode_ = true;
  // Provisional: HeardNick turns this side into the client.
  role_ = kServerRole;
  activeSocket_ = 1;
}

void LinkState::SparesKnown(const QList<Relay>& spares) { relaySpares_ = spares; }

// The request stands, so a later caller can still be accepted.
void LinkState::Dropped() {
  connectedSocket_ = 0;
  online_ = false;
}

void LinkState::HeardNick(bool marker) {
  if (relayMode_) {
    role_ = kClientRole;
    activeSocket_ = 2;
  }
  peerNegotiatesColour_ = marker;
}

void LinkState::ColourDrawn(int colour) { localColour_ = colour; }

void LinkState::HeardConfig(bool marker, bool peerWhite) {
  if (relayMode_) {
    role_ = kServerRole;
    activeSocket_ = 2;
  }
  peerNegotiatesColour_ = marker;
  // A white peer leaves black, 2, to this side.
  localColour_ = peerWhite ? 2 : 1;
}

void LinkState::Started() {
  onlineRequested_ = true;
  online_ = true;
}

void LinkState::Closed() { connectionClosed_ = true; }

void LinkState::Leaving() { leavingGame_ = true; }

void LinkState::Left() { leavingGame_ = false; }

// Relay mode and spares survive this; DirectFirst clears them.
void LinkState::Ended() {
  online_ = false;
  onlineRequested_ = false;
  connectedSocket_ = 0;
}

void LinkState::Reset() { *this = LinkState(); }

}  // namespace tabulim
