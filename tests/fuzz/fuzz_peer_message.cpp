// A text received from the other copy of the program, decoded as the socket decodes it.

#include "game/peer_message.h"
#include "platform/windows1252.h"

#include <cstdint>
#include <cstdlib>

using namespace tabulim;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString text = FromWindows1252(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
  const PeerMessage m = PeerMessage::Parse(text);
  // What a handshake message names is part of what was received.
  if ((m.kind == PeerMessage::Kind::Nick || m.kind == PeerMessage::Kind::Config) && !text.contains(m.name))
    std::abort();
  if (m.kind == PeerMessage::Kind::Unknown && !(m.name.isEmpty() && m.text.isEmpty())) std::abort();
  return 0;
}
