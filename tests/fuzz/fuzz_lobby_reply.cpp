// A reply of the matchmaking server, decoded as the game decodes it and read as the
// lobby reads each of its replies: the check-in, the mode, the waiting list, the address.
// What the server writes from a reading must read back the same, field for field, where
// the field holds nothing that the old format cannot tell from its separators.

#include "online/lobby_requests.h"
#include "platform/tabulim_error.h"
#include "platform/windows1252.h"
#include "protocol/lobby_messages.h"

#include <cstdint>
#include <algorithm>
#include <cstdlib>

using namespace tabulim;
using namespace tabulim::lobby;

namespace {

// A field ending or starting in "*" runs into the "**" around it.
bool Plain(const QString& field) { return !field.contains(QLatin1Char('*')) && !field.contains(QLatin1Char(':')); }

void CheckIn(const QString& text) {
  const CheckInReply r = CheckInReply::Read(text);
  if (r.missingData && (r.notice || r.newestVersion || !r.suggestedPort.isEmpty())) std::abort();
  if (r.newestVersion) {
    try {
      OfferedVersionNumber(*r.newestVersion);
    } catch (const TabulimError&) {
      // a version that is no number offers nothing
    }
  }
  const CheckInReply back = CheckInReply::Read(r.Text());
  if (back.missingData != r.missingData || back.notice.has_value() != r.notice.has_value() ||
      back.noticeBlocking != r.noticeBlocking)
    std::abort();
  if (r.notice && !r.notice->isEmpty() && Plain(*r.notice) && back.notice != r.notice) std::abort();
  if (Plain(r.suggestedPort) && back.suggestedPort != r.suggestedPort) std::abort();
  if (r.newestVersion && Plain(*r.newestVersion) && back.newestVersion != r.newestVersion) std::abort();
  if (r.NoticeText().contains(QLatin1Char(';'))) std::abort();
}

void Mode(const QString& text) {
  const ModeReply r = ModeReply::Read(text);
  const ModeReply back = ModeReply::Read(r.Text());
  if (back.relay.has_value() != r.relay.has_value()) std::abort();
  if (r.relay && (back.relay->host != r.relay->host || back.relay->port != r.relay->port)) std::abort();
}

void List(const QString& text) {
  const ListReply r = ListReply::Read(text);
  if (r.kind != ListReply::Kind::List && (!r.entries.isEmpty() || !r.first.isEmpty())) std::abort();
  const QString own = QStringLiteral("Ana");
  const QStringList candidates = r.Candidates(own);
  for (qsizetype i = 0; i < candidates.size(); ++i) {
    const QString& entry = candidates[i];
    if (entry == own || entry == r.first || !r.entries.contains(entry)) std::abort();
    if (i > 0 && entry == candidates[i - 1]) std::abort();
    const Candidate c = Candidate::Read(entry, QStringLiteral("2001"));
    if (c.host.contains(QLatin1Char(':')) || c.port.isEmpty()) std::abort();
    const QString masked = Mascara(c.host);
    if (masked.size() != c.host.size() ||
        std::any_of(masked.begin(), masked.end(), [](QChar ch) { return ch.isDigit() && ch.unicode() < 128; }))
      std::abort();
  }
}

void Address(const QString& text) {
  const auto address = AddressReply::Read(text);
  if (!address) return;
  if (address->isEmpty()) std::abort();
  if (!address->contains(QLatin1Char('#')) && AddressReply::Read(AddressReply::Text(*address)) != address) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString text = FromWindows1252(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
  CheckIn(text);
  Mode(text);
  List(text);
  Address(text);
  return 0;
}
