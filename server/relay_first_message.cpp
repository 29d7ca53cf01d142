#include "relay_first_message.h"

#include "protocol/peer_message.h"
#include "protocol/resume_messages.h"

#include <QByteArray>

#include <algorithm>

namespace tabulim::server {
namespace {

// Whether `data` can still become `head` or begins with it.
bool Agrees(QByteArrayView data, QByteArrayView head) {
  const qsizetype n = std::min(data.size(), head.size());
  return data.first(n) == head.first(n);
}

bool LowerHex(QByteArrayView text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace

FirstMessage ReadFirstMessage(QByteArrayView first, qsizetype maxNickBytes) {
  static const QByteArray kNickPrefix = PeerMessage::Head(PeerMessage::Kind::Nick).toLatin1();
  static const QByteArray kResumeHead = ResumeMessage::ReconnectHead().toLatin1();
  if (Agrees(first, kResumeHead) && first.size() >= kResumeHead.size()) {
    // Exactly the head, the side's mark if any, and the token: anything longer, or not a
    // token, is not ours.
    QByteArrayView token = first.sliced(kResumeHead.size());
    if (!token.isEmpty() && ResumeMessage::IsSideMark(token.front())) {
      if (token.size() < 2) return FirstMessage::Partial;
      if (token[1] != ResumeMessage::kSideMarkEnd) return FirstMessage::Refused;
      token = token.sliced(2);
    }
    if (token.size() > ResumeMessage::kTokenDigits || !LowerHex(token)) return FirstMessage::Refused;
    return token.size() == ResumeMessage::kTokenDigits ? FirstMessage::Resume : FirstMessage::Partial;
  }
  if (first.size() > maxNickBytes) return FirstMessage::Refused;
  // A nick message needs one byte past its head.
  if (Agrees(first, kNickPrefix)) return first.size() > kNickPrefix.size() ? FirstMessage::Nick : FirstMessage::Partial;
  return Agrees(first, kResumeHead) ? FirstMessage::Partial : FirstMessage::Refused;
}

}  // namespace tabulim::server
