#include "protocol/peer_framing.h"

#include "protocol/peer_message.h"

#include <algorithm>

namespace tabulim {

namespace {

using Shape = PeerHead::Shape;

struct HeadMatch {
  const PeerHead* head = nullptr;  // the head the text starts with
  bool partial = false;            // the text ends inside a head
};

HeadMatch HeadAt(QStringView text) {
  HeadMatch m;
  for (const PeerHead& h : PeerHeads()) {
    const qsizetype n = std::min(h.text.size(), text.size());
    if (text.first(n).compare(QStringView(h.text).first(n), h.caseSensitivity) != 0) continue;
    if (n == h.text.size()) return {&h, false};
    m.partial = true;
  }
  return m;
}

// Where the first head that may stand inside text begins, from `from` on; -1 for none.
qsizetype NextHeadInsideText(const QString& text, qsizetype from) {
  qsizetype best = -1;
  for (const PeerHead& h : PeerHeads()) {
    if (!h.insideText) continue;
    const qsizetype at = text.indexOf(h.text, from, h.caseSensitivity);
    if (at >= 0 && (best < 0 || at < best)) best = at;
  }
  return best;
}

// The longest end of the text that could begin a head standing inside text.
qsizetype PartialHeadTail(const QString& text) {
  for (qsizetype n = std::min<qsizetype>(text.size(), 20); n > 0; --n) {
    const QStringView tail = QStringView(text).last(n);
    for (const PeerHead& h : PeerHeads())
      if (h.insideText && n < h.text.size() && tail.compare(QStringView(h.text).first(n), h.caseSensitivity) == 0)
        return n;
  }
  return 0;
}

qsizetype Digits(const QString& text, qsizetype from) {
  qsizetype i = from;
  while (i < text.size() && text[i].isDigit() && text[i].unicode() < 128) ++i;
  return i - from;
}

enum class MoveCut { Complete, MayGrow, Incomplete, Malformed };

// A move is its head, a number, "(/)" and a number; the squares' numbers have at most
// two digits, so one digit from 1 to 6 at the end of what came may still grow.
MoveCut CutMove(const QString& text, qsizetype headSize, qsizetype* end) {
  static const QString separator = QStringLiteral("(/)");
  qsizetype i = headSize + Digits(text, headSize);
  const QStringView rest = QStringView(text).sliced(i);
  if (rest.size() < separator.size())
    return QStringView(separator).startsWith(rest) ? MoveCut::Incomplete : MoveCut::Malformed;
  if (!rest.startsWith(separator)) return MoveCut::Malformed;
  i += separator.size();
  const qsizetype digits = Digits(text, i);
  *end = i + digits;
  if (digits == 0) return *end == text.size() ? MoveCut::Incomplete : MoveCut::Malformed;
  if (*end < text.size() || digits > 1) return MoveCut::Complete;
  const QChar last = text[*end - 1];
  return last >= QLatin1Char('1') && last <= QLatin1Char('6') ? MoveCut::MayGrow : MoveCut::Complete;
}

// The handshake messages of other copies end with the colour marker after their last
// separator; -1 when the text has no such end (yet).
qsizetype EndBySyntax(const PeerHead& head, const QString& text) {
  using K = PeerMessage::Kind;
  // A token has a fixed length, and a state ends with the colour's letter.
  if (head.kind == K::ResumeOffer || head.kind == K::Resume) {
    const qsizetype end = head.text.size() + 32;
    return text.size() >= end ? end : -1;
  }
  if (head.kind == K::ResumeState) {
    qsizetype at = head.text.size() - 1;
    for (int i = 0; i < 3 && at >= 0; ++i) at = text.indexOf(QLatin1Char(':'), at + 1);
    return at >= 0 && at + 1 < text.size() ? at + 2 : -1;
  }
  // A piece ends with its letter, after the move's two numbers.
  if (head.kind == K::PromotionPiece) {
    qsizetype at = head.text.size() - 3;
    for (int i = 0; i < 2 && at >= 0; ++i) at = text.indexOf(QStringLiteral("(/)"), at + 3);
    return at >= 0 && at + 3 < text.size() ? at + 4 : -1;
  }
  const bool nick = head.kind == PeerMessage::Kind::Nick;
  if (!nick && head.kind != PeerMessage::Kind::Config) return -1;
  const QString separator = nick ? QStringLiteral("|||") : QStringLiteral("(#!)");
  qsizetype at = head.text.size() - separator.size();
  for (int i = 0; i < (nick ? 2 : 4); ++i) {
    at = text.indexOf(separator, at + separator.size());
    if (at < 0) return -1;
  }
  const qsizetype marker = at + separator.size();
  return text.mid(marker, 1) == QLatin1String("A") ? marker + 1 : -1;
}

bool Due(std::uint32_t nowMs, std::uint32_t deadline) { return static_cast<std::int32_t>(nowMs - deadline) >= 0; }

}  // namespace

QStringList PeerFraming::Feed(const QString& text, std::uint32_t nowMs) {
  QStringList out;
  if (held_ == Held::Settling && HeadAt(text).head) {
    out << buffer_;
    buffer_.clear();
    held_ = Held::Nothing;
  }
  buffer_ += text;
  Cut(out, nowMs);
  return out;
}

QStringList PeerFraming::Expire(std::uint32_t nowMs) {
  QStringList out;
  if (held_ == Held::Nothing || !Due(nowMs, deadline_)) return out;
  if (held_ == Held::Settling) out << buffer_;
  Clear();
  return out;
}

std::optional<std::uint32_t> PeerFraming::Deadline() const {
  if (held_ == Held::Nothing) return std::nullopt;
  return deadline_;
}

void PeerFraming::Clear() {
  buffer_.clear();
  held_ = Held::Nothing;
}

void PeerFraming::Hold(Held held, std::uint32_t nowMs) {
  // A settling text waits from the last arrival; an incomplete one from its first.
  if (held == Held::Settling || held_ != Held::Incomplete)
    deadline_ = nowMs + (held == Held::Settling ? kSettleMs : kIncompleteMs);
  held_ = held;
}

void PeerFraming::Cut(QStringList& out, std::uint32_t nowMs) {
  while (!buffer_.isEmpty()) {
    const HeadMatch match = HeadAt(buffer_);
    if (!match.head) {
      if (match.partial) return Hold(Held::Incomplete, nowMs);
      // Not a message of ours: skipped up to the next head that may follow text.
      const qsizetype next = NextHeadInsideText(buffer_, 1);
      if (next >= 0) {
        buffer_.remove(0, next);
        continue;
      }
      buffer_ = buffer_.last(PartialHeadTail(buffer_));
      held_ = Held::Nothing;
      if (!buffer_.isEmpty()) Hold(Held::Incomplete, nowMs);
      return;
    }
    const PeerHead& head = *match.head;
    qsizetype end = -1;
    bool freeText = head.shape == Shape::FreeText;
    if (head.shape == Shape::Whole) {
      end = head.text.size();
    } else if (head.shape == Shape::Move) {
      switch (CutMove(buffer_, head.text.size(), &end)) {
        case MoveCut::Complete: break;
        case MoveCut::MayGrow: return Hold(Held::Settling, nowMs);
        case MoveCut::Incomplete: return Hold(Held::Incomplete, nowMs);
        case MoveCut::Malformed: freeText = true; break;
      }
    }
    if (freeText) {
      end = NextHeadInsideText(buffer_, head.text.size());
      const qsizetype syntaxEnd = EndBySyntax(head, buffer_);
      if (syntaxEnd >= 0 && (end < 0 || syntaxEnd < end)) end = syntaxEnd;
      if (end < 0) {
        if (buffer_.size() > kLongestMessage) {
          Clear();
          return;
        }
        return Hold(Held::Settling, nowMs);
      }
    }
    if (end <= kLongestMessage) out << buffer_.left(end);
    buffer_.remove(0, end);
    held_ = Held::Nothing;
  }
}

}  // namespace tabulim
