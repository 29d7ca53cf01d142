#pragma once
// Who moves each side of the game on the board: the person at this machine (mouse and
// keyboard), the built-in engine, an outside engine or the peer. The board's computer
// flags are written from the two players in one routine, so that the board's thinking,
// the scoreboard and saved games read what they always read.

#include <array>
#include <functional>

namespace tabulim {

class Player {
 public:
  enum class Kind { Person, BuiltInEngine, OutsideEngine, Peer };

  explicit Player(Kind kind = Kind::Person) : kind_(kind) {}
  Kind kind() const { return kind_; }
  // The board's computer plays this side (its own search or the outside program).
  bool Computer() const { return kind_ == Kind::BuiltInEngine || kind_ == Kind::OutsideEngine; }

 private:
  Kind kind_;
};

// The board's flags as the players set them.
struct ComputerSides {
  bool white = false;
  bool black = false;
  bool operator==(const ComputerSides&) const = default;
};

class GamePlayers {
 public:
  // An off-line game: the computer's sides as the start chose them, played by `engine`
  // (the built-in engine or an outside one), the others by the person.
  static GamePlayers Offline(ComputerSides computer, Player::Kind engine);
  // An on-line game: the peer plays the side drawn at the top; the person the one at the
  // bottom, or the built-in engine in the hidden mode.
  static GamePlayers Online(bool whiteOnTop, bool autoPlay);

  const Player& Of(bool white) const { return sides_[white ? 0 : 1]; }
  ComputerSides Computer() const { return {Of(true).Computer(), Of(false).Computer()}; }

  // The one routine that writes the board's computer sides.
  void WriteFlags(const std::function<void(ComputerSides)>& board) const { board(Computer()); }

 private:
  std::array<Player, 2> sides_;  // white, black
};

}  // namespace tabulim
