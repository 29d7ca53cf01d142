#include "protocol/peer_framing.h"

#include "protocol/peer_message.h"

#include <algorithm>

namespace tabulim {

namespace {

using Shape = PeerHead::Shape;
using K = PeerMessage::Kind;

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

qsizetype Digits(QStringView text, qsizetype from) {
  qsizetype i = from;
  while (i < text.size() && text[i].isDigit() && text[i].unicode() < 128) ++i;
  return i - from;
}

enum class MoveCut { Complete, MayGrow, Incomplete, Malformed };

// A move is its head, a number, "(/)" and a number; the squares' numbers have at most
// two digits, so one digit from 1 to 6 at the end of what came may still grow.
MoveCut CutMove(QStringView text, qsizetype headSize, qsizetype* end) {
  static const QString separator = QStringLiteral("(/)");
  qsizetype i = headSize + Digits(text, headSize);
  const QStringView rest = text.sliced(i);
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

// The end of a message that closes by its own syntax (a token of fixed length, a state
// ending with the colour's letter, the colour marker after a nick's or config's last
// separator); -1 when the text has no such end (yet).
qsizetype EndBySyntax(const PeerHead& head, QStringView text) {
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
  const bool nick = head.kind == K::Nick;
  if (!nick && head.kind != K::Config) return -1;
  const QString separator = nick ? QStringLiteral("|||") : QStringLiteral("(#!)");
  qsizetype at = head.text.size() - separator.size();
  for (int i = 0; i < (nick ? 2 : 4); ++i) {
    at = text.indexOf(separator, at + separator.size());
    if (at < 0) return -1;
  }
  const qsizetype marker = at + separator.size();
  return text.sliced(marker).startsWith(QLatin1Char('A')) ? marker + 1 : -1;
}

// Whether the text is nothing but whole messages: each ends by its own shape, and only
// the last may run to the end (a chat line, a move that may still grow or whose rest
// is on its way).
bool WholeMessages(QStringView text) {
  while (!text.isEmpty()) {
    const HeadMatch m = HeadAt(text);
    if (!m.head) return false;
    const PeerHead& head = *m.head;
    qsizetype end = -1;
    switch (head.shape) {
      case Shape::Whole: end = head.text.size(); break;
      case Shape::Move:
        switch (CutMove(text, head.text.size(), &end)) {
          case MoveCut::Complete: break;
          case MoveCut::MayGrow:
          case MoveCut::Incomplete: return true;
          case MoveCut::Malformed: return false;
        }
        break;
      case Shape::FreeText:
        end = EndBySyntax(head, text);
        if (end < 0) return head.kind == K::Chat;
        break;
    }
    text = text.sliced(end);
  }
  return true;
}

bool Due(std::uint32_t nowMs, std::uint32_t deadline) { return static_cast<std::int32_t>(nowMs - deadline) >= 0; }

bool IsChat(const QString& message) { return message.startsWith(PeerMessage::Head(K::Chat), Qt::CaseInsensitive); }

}  // namespace

QStringList PeerFraming::Feed(const QString& text, std::uint32_t nowMs) {
  QStringList out;
  const HeadMatch start = HeadAt(text);
  // What waited for its rest gets none: the start of a head that never came is the
  // last chat line's rest, or nothing.
  if (start.head && held_ == Held::Continuing) EndContinuing();
  if (start.head && held_ == Held::Incomplete) Clear();
  if (start.head) open_.clear();
  if (held_ == Held::Settling && start.head) {
    Emit(out, buffer_, false);
    buffer_.clear();
    held_ = Held::Nothing;
  }
  readStart_ = buffer_.size();
  buffer_ += text;
  Cut(out, nowMs);
  return out;
}

QStringList PeerFraming::Expire(std::uint32_t nowMs) {
  QStringList out;
  if (held_ == Held::Nothing || !Due(nowMs, deadline_)) return out;
  if (held_ == Held::Continuing) {
    EndContinuing();
    return out;
  }
  const QString message = buffer_;
  const bool complete = held_ == Held::Settling;
  const bool amending = amending_;
  Clear();
  amending_ = amending;
  if (complete) Emit(out, message, true);
  amending_ = false;
  return out;
}

std::optional<std::uint32_t> PeerFraming::Deadline() const {
  if (held_ == Held::Nothing) return std::nullopt;
  return deadline_;
}

void PeerFraming::Clear() {
  buffer_.clear();
  readStart_ = 0;
  held_ = Held::Nothing;
  amending_ = false;
}

void PeerFraming::Hold(Held held, std::uint32_t nowMs, std::uint32_t settleMs) {
  // A settling text waits from the last arrival; the others from their first.
  if (held == Held::Settling) deadline_ = nowMs + settleMs;
  else if (held != held_) deadline_ = nowMs + (held == Held::Incomplete ? kIncompleteMs : kSettleMs);
  held_ = held;
}

// Only a chat line that ended by settling may go on in a later read.
void PeerFraming::Emit(QStringList& out, const QString& message, bool settled) {
  const bool chat = IsChat(message);
  open_ = settled && chat ? message : QString();
  if (std::exchange(amending_, false) && chat) {
    amended_ = message;
    return;
  }
  out << message;
}

void PeerFraming::EndContinuing() {
  const QString line = open_ + buffer_;
  Clear();
  open_.clear();
  if (line.size() > kLongestMessage) return;
  amended_ = open_ = line;
}

void PeerFraming::Drop(qsizetype n) {
  buffer_.remove(0, n);
  readStart_ = std::max<qsizetype>(0, readStart_ - n);
}

// Where a text message that starts the buffer ends: a move's head, or a head that the
// newest read holds or finishes, follows text directly and leaves only whole messages
// after it; -1 while it may still go on.
qsizetype PeerFraming::FreeTextEnd(qsizetype headSize) const {
  // Each look at what follows a head may read to the end: a read full of heads that are
  // not followed by whole messages is looked at a bounded number of times.
  constexpr int kMostLooks = 64;
  int looks = 0;
  qsizetype end = -1;
  for (const PeerHead& h : PeerHeads()) {
    const bool move = h.shape == Shape::Move;
    // A head of the newest read, or one that the newest read finishes.
    const qsizetype from = move ? headSize : std::max(headSize + 1, readStart_ - h.text.size() + 1);
    for (qsizetype at = buffer_.indexOf(h.text, from, h.caseSensitivity); at >= 0 && (end < 0 || at < end);
         at = buffer_.indexOf(h.text, at + 1, h.caseSensitivity)) {
      if (move ||
          (!buffer_[at - 1].isSpace() && ++looks <= kMostLooks && WholeMessages(QStringView(buffer_).sliced(at)))) {
        end = at;
        break;
      }
    }
  }
  return end;
}

// A move whose target has one digit and ends the read: taken at once when no longer
// move from the same square is playable and it is, else held for its next digit.
bool PeerFraming::MoveMayWait(qsizetype headSize, std::uint32_t* settleMs) const {
  *settleMs = kSettleMs;
  if (!movePlayable) return true;
  const QStringView fields = QStringView(buffer_).sliced(headSize);
  const qsizetype cut = fields.indexOf(QStringLiteral("(/)"));
  const int from = fields.first(cut).toInt();
  const int to = fields.sliced(cut + 3).toInt();
  if (from < 1 || from > 64) return true;
  bool longer = false;
  for (int next = to * 10; next <= std::min(64, to * 10 + 9); ++next) longer = longer || movePlayable(from, next);
  if (!longer) return !movePlayable(from, to);
  if (movePlayable(from, to)) *settleMs = kMoveSettleMs;
  return true;
}

void PeerFraming::Cut(QStringList& out, std::uint32_t nowMs) {
  while (!buffer_.isEmpty()) {
    const HeadMatch match = HeadAt(buffer_);
    if (!match.head) {
      if (match.partial) return Hold(open_.isEmpty() || amending_ ? Held::Incomplete : Held::Continuing, nowMs);
      if (!open_.isEmpty() && !amending_) {
        // The rest of the last chat line, which was handed on before it came.
        buffer_.prepend(open_);
        readStart_ += open_.size();
        open_.clear();
        amending_ = true;
        continue;
      }
      // Not a message of ours: skipped up to the next head that may follow text.
      open_.clear();
      const qsizetype next = NextHeadInsideText(buffer_, 1);
      if (next >= 0) {
        Drop(next);
        continue;
      }
      Drop(buffer_.size() - PartialHeadTail(buffer_));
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
        case MoveCut::MayGrow: {
          std::uint32_t settleMs = kSettleMs;
          if (MoveMayWait(head.text.size(), &settleMs)) return Hold(Held::Settling, nowMs, settleMs);
          break;
        }
        case MoveCut::Incomplete: return Hold(Held::Incomplete, nowMs);
        case MoveCut::Malformed: freeText = true; break;
      }
    }
    if (freeText) {
      end = FreeTextEnd(head.text.size());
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
    if (end <= kLongestMessage) Emit(out, buffer_.left(end), false);
    else amending_ = false;
    Drop(end);
    held_ = Held::Nothing;
  }
}

}  // namespace tabulim
