// The first bytes a connection sends to the relay, in reads of any size, gathered as the
// relay gathers them until they are a nick, a resume message or refused. A nick must
// start with its head; a resume must be one the game itself writes.

#include "relay_first_message.h"
#include "relay_server.h"

#include "protocol/peer_message.h"
#include "protocol/resume_messages.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>

using namespace tabulim;
using namespace tabulim::server;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const QByteArray kNickHead = PeerMessage::Head(PeerMessage::Kind::Nick).toLatin1();
  static const QByteArray kResumeHead = ResumeMessage::ReconnectHead().toLatin1();
  FuzzedDataProvider in(data, size);
  // A small limit as well as the relay's own, so that both sides of it are reached.
  const qsizetype limit = in.ConsumeBool() ? RelayLimits{}.maxNickBytes : in.ConsumeIntegralInRange<qsizetype>(0, 64);
  QByteArray first;
  FirstMessage read = FirstMessage::Partial;
  // The relay reads no more than one byte past the limit.
  while (read == FirstMessage::Partial && in.remaining_bytes() > 0 && first.size() <= limit) {
    const std::string chunk = in.ConsumeRandomLengthString(static_cast<std::size_t>(limit + 1 - first.size()));
    first += QByteArray(chunk.data(), static_cast<qsizetype>(chunk.size()));
    read = ReadFirstMessage(first, limit);
    switch (read) {
      case FirstMessage::Nick:
        if (!first.startsWith(kNickHead) || first.size() <= kNickHead.size() || first.size() > limit) std::abort();
        break;
      case FirstMessage::Resume: {
        // The game's own reconnection message, with or without the side's mark.
        const QByteArray token = first.right(ResumeMessage::kTokenDigits);
        const QByteArray mark = first.mid(kResumeHead.size(), first.size() - kResumeHead.size() - token.size());
        const QString expected =
            mark.isEmpty() ? ResumeMessage::Reconnect(QString::fromLatin1(token))
                           : ResumeMessage::ReconnectAs(QLatin1Char(mark.front()), QString::fromLatin1(token));
        if (expected != QString::fromLatin1(first) || !ResumeMessage::IsToken(token)) std::abort();
        break;
      }
      case FirstMessage::Partial:
        // Only what can still become one of them, and never past what the relay reads.
        if (!kNickHead.startsWith(first) && !first.startsWith(kResumeHead) && !kResumeHead.startsWith(first))
          std::abort();
        break;
      case FirstMessage::Refused: break;
    }
  }
  return 0;
}
