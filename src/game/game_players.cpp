/*
 * Builds the white and black players of an off-line or on-line game, from which the board's
 * computer flags are then derived.
 */
#include "game/game_players.h"

namespace tabulim {

GamePlayers GamePlayers::Offline(ComputerSides computer, Player::Kind engine) {
  GamePlayers players;
  players.sides_ = {Player(computer.white ? engine : Player::Kind::Person),
                    Player(computer.black ? engine : Player::Kind::Person)};
  return players;
}

GamePlayers GamePlayers::Online(bool whiteOnTop, bool autoPlay) {
  const Player local(autoPlay ? Player::Kind::BuiltInEngine : Player::Kind::Person);
  const Player peer(Player::Kind::Peer);
  GamePlayers players;
  // White comes first: when it is on top, the peer holds it.
  players.sides_ = whiteOnTop ? std::array<Player, 2>{peer, local} : std::array<Player, 2>{local, peer};
  return players;
}

}  // namespace tabulim
