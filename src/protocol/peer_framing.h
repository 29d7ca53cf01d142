#pragma once
// Cuts the stream of one peer connection into messages. Other copies send each message
// as one write with no terminator, and the wire stays so: a message ends where the
// next known head begins, where its own syntax ends (a whole word, a move's second
// number), or, for text that may go on (a chat line, a name), when nothing more has
// come for a short while. A new read that begins with a head also ends a text.
//
// Times are this connection's clock in milliseconds (wrapping modulo 2^32); nothing
// here waits: the owner calls Expire when Deadline comes.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace tabulim {

class PeerFraming {
 public:
  // Far beyond the longest message of this program (a chat line of a full field): a
  // message longer than this is dropped.
  static constexpr int kLongestMessage = 65536;
  // How long a text that may go on waits for more before it is handed on.
  static constexpr std::uint32_t kSettleMs = 500;
  // How long the start of a message waits for its rest before it is dropped.
  static constexpr std::uint32_t kIncompleteMs = 10000;

  // The messages completed by one read, in order.
  QStringList Feed(const QString& text, std::uint32_t nowMs);
  // The held message once its time has come: handed on if it may be complete, dropped
  // if not.
  QStringList Expire(std::uint32_t nowMs);
  // When Expire has something to do; empty while nothing is held.
  std::optional<std::uint32_t> Deadline() const;
  // Forgets everything held (the connection ended).
  void Clear();

 private:
  enum class Held { Nothing, Settling, Incomplete };
  void Cut(QStringList& out, std::uint32_t nowMs);
  void Hold(Held held, std::uint32_t nowMs);

  QString buffer_;  // always starts at a message's head, or is empty
  Held held_ = Held::Nothing;
  std::uint32_t deadline_ = 0;
};

}  // namespace tabulim
