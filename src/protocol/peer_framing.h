#pragma once
// Cuts the stream of one peer connection into messages. Other copies send each message
// as one write with no terminator, and the wire stays so: a message ends where the
// next read begins with a head, where its own syntax ends (a whole word, a move's
// second number, a nick's or a config's closing marker), or, for text that may go on
// (a chat line, a name), when nothing more has come for a short while.
//
// Inside one read, text is cut only where everything after the cut is whole messages
// up to the end of the read (a move of full shape, a nick or config with its marker,
// a whole word, or a chat line that the read ends), and only where the head follows
// text directly: a head after a blank is part of what the player typed ("veja a
// Mensagem: x", "eu digo Empate:sim"). A move's head is never typed, and always cuts.
// A read that does not begin with a head continues the chat line before it, also
// when that line was handed on already: the line is then amended, never doubled.
//
// Times are this connection's clock in milliseconds (wrapping modulo 2^32); nothing
// here waits: the owner calls Expire when Deadline comes.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

namespace tabulim {

class PeerFraming {
 public:
  // Far beyond the longest message of this program (a chat line of a full field): a
  // message longer than this is dropped.
  static constexpr int kLongestMessage = 65536;
  // How long a text that may go on waits for more before it is handed on.
  static constexpr std::uint32_t kSettleMs = 500;
  // How long a move that ends a read waits for one more digit when both it and a longer
  // move are playable; well within the time a move may take to be played.
  static constexpr std::uint32_t kMoveSettleMs = 30;
  // How long the start of a message waits for its rest before it is dropped.
  static constexpr std::uint32_t kIncompleteMs = 10000;

  // Whether the peer may play the move between these squares (1 to 64) now. A move
  // that ends a read with a target of one digit is taken at once when no longer move is
  // playable; without this it waits the settle.
  std::function<bool(int from, int to)> movePlayable;

  // The messages completed by one read, in order.
  QStringList Feed(const QString& text, std::uint32_t nowMs);
  // The held message once its time has come: handed on if it may be complete, dropped
  // if not.
  QStringList Expire(std::uint32_t nowMs);
  // A chat line handed on before whose rest came later: the whole line, once, before the
  // messages of the same Feed or Expire; empty when none.
  QString TakeAmended() { return std::exchange(amended_, QString()); }
  // When Expire has something to do; empty while nothing is held.
  std::optional<std::uint32_t> Deadline() const;
  // Forgets everything held (the connection ended).
  void Clear();

 private:
  // Continuing: the start of a head, or the rest of the last chat line if no more comes.
  enum class Held { Nothing, Settling, Incomplete, Continuing };
  void Cut(QStringList& out, std::uint32_t nowMs);
  void Hold(Held held, std::uint32_t nowMs, std::uint32_t settleMs = kSettleMs);
  void Emit(QStringList& out, const QString& message, bool settled);
  void Drop(qsizetype n);
  void EndContinuing();
  qsizetype FreeTextEnd(qsizetype headSize) const;
  bool MoveMayWait(qsizetype headSize, std::uint32_t* settleMs) const;

  QString buffer_;           // always starts at a message's head, or is empty
  qsizetype readStart_ = 0;  // where the newest read begins in buffer_
  Held held_ = Held::Nothing;
  std::uint32_t deadline_ = 0;
  QString open_;           // the last chat line, handed on after settling: a headless read continues it
  bool amending_ = false;  // buffer_ is open_ with its continuation
  QString amended_;
};

}  // namespace tabulim
