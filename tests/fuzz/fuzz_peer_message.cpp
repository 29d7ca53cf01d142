// What the other copy of the program sends, decoded as the socket decodes it: cut into
// messages by the peer framing, then parsed.

#include "platform/windows1252.h"

#include "protocol/peer_framing.h"
#include "protocol/peer_message.h"
#include "protocol/resume_messages.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QStringList>

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace tabulim;

namespace {

QString Decoded(const std::string& bytes) {
  return FromWindows1252(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

void Check(const QString& message) {
  const PeerMessage m = PeerMessage::Parse(message);
  // What a handshake message names is part of what was received.
  if ((m.kind == PeerMessage::Kind::Nick || m.kind == PeerMessage::Kind::Config) && !message.contains(m.name))
    std::abort();
  if (m.kind == PeerMessage::Kind::Unknown && !(m.name.isEmpty() && m.text.isEmpty())) std::abort();
  // A resume message is taken only whole and exact.
  if (const auto token = ResumeMessage::OfferToken(message); token && ResumeMessage::Offer(*token) != message)
    std::abort();
  if (const auto token = ResumeMessage::ReconnectToken(message); token && ResumeMessage::Reconnect(*token) != message)
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Reads of any length at any pace, the connection's clock starting anywhere (it wraps).
  FuzzedDataProvider in(data, size);
  PeerFraming framing;
  std::uint32_t now = in.ConsumeIntegral<std::uint32_t>();
  QStringList messages;
  while (in.remaining_bytes() > 0) {
    now += in.ConsumeIntegralInRange<std::uint32_t>(0, 2 * PeerFraming::kIncompleteMs);
    if (const auto due = framing.Deadline(); due && static_cast<std::int32_t>(now - *due) >= 0)
      messages += framing.Expire(now);
    messages += framing.Feed(Decoded(in.ConsumeRandomLengthString(4096)), now);
  }
  while (const auto due = framing.Deadline()) messages += framing.Expire(now = *due);
  for (const QString& m : messages) {
    if (m.isEmpty() || m.size() > PeerFraming::kLongestMessage) std::abort();
    Check(m);
  }
  return 0;
}
