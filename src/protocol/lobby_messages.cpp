/*
 * Builds the request addresses of the lobby and converts its replies from and to text. The
 * addresses start with Head or Script and add their parameters. The Read functions cut a reply
 * into numbered fields with TakeField, and the Text functions write the same positions, so a
 * change of layout must reach both. A reply that does not fit gives defaults, a kind or nullopt,
 * with no exception thrown here.
 */
#include "protocol/lobby_messages.h"

#include "protocol/fields.h"

#include <QUrl>

namespace tabulim::lobby {

namespace {

const QString kFieldSeparator = QStringLiteral("**");
const QString kEntryMark = QStringLiteral("**!!");
const QString kModeSeparator = QStringLiteral("#");
const QString kAddressSeparator = QStringLiteral("##");
const QString kNoticeMark = QStringLiteral("Notificame:");
const QString kPortMark = QStringLiteral("Porta");
const QString kRelayMark = QStringLiteral("IPSERVER");
const QString kAddressMark = QStringLiteral("I_P");
// Fills a position with nothing to say; fields are found by number, so those after it must not
// move.
const QString kUnused = QStringLiteral("-");

QString Script(const QString& base) { return base + QLatin1String(kScript); }

QString Head(const Identity& who) {
  return Script(who.base) + QStringLiteral("?NomeUsuario=") + QueryValue(who.name) + QStringLiteral("&prog=Tabulim");
}

QString Action(const char* action) { return QStringLiteral("&Acao=") + QLatin1String(action); }

QString Versioned(const Identity& who) {
  return QStringLiteral("&versao=") + who.version + QStringLiteral("&compatibilidade=4");
}

}  // namespace

// Keeps a value from ending its parameter: A&B becomes A%26B. The encoded bytes are plain ASCII,
// so Latin-1 loses nothing.
QString QueryValue(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

QString CheckInUrl(const Identity& who) { return Head(who) + Action(kCheckIn) + Versioned(who); }

QString ModeUrl(const Identity& who) { return Head(who) + Action(kMode) + Versioned(who); }

QString ListUrl(const Identity& who, const QString& action, const QString& announced, int localPort) {
  QString url = Head(who) + QStringLiteral("&Acao=") + QueryValue(action);
  if (!announced.isEmpty()) url += QStringLiteral("&prt=") + QueryValue(announced);
  return url + QStringLiteral("&versao=") + who.version + QStringLiteral("&p=") + QString::number(localPort) +
         QStringLiteral("&compatibilidade=4");
}

QString LeaveUrl(const Identity& who) { return Head(who) + Action(kLeave) + QStringLiteral("&versao=") + who.version; }

QString PlayingUrl(const Identity& who, const QString& opponent) {
  return Head(who) + Action(kPlaying) + QStringLiteral("&wPlayer=") + QueryValue(opponent);
}

QString AddressQueryUrl(const QString& base) { return Script(base) + QStringLiteral("?getip=getip"); }

CheckInReply CheckInReply::Read(const QString& reply) {
  CheckInReply r;
  if (reply == QLatin1String(kMissingCheckInData)) {
    r.missingData = true;
    return r;
  }
  const auto field = [&](int n) { return TakeField(reply, kFieldSeparator, n); };
  if (field(2) == kNoticeMark) {
    r.notice = field(3);
    // Only the exact word blocks; a missing field does not.
    r.noticeBlocking = field(4) == QStringLiteral("False");
  }
  const QString port = field(5);
  // Porta:5000 suggests 5000; the mark for an unused field fails the test and suggests nothing.
  if (TakeField(port, QStringLiteral(":"), 1) == kPortMark) r.suggestedPort = TakeField(port, QStringLiteral(":"), 2);
  const QString newest = field(7);
  if (newest.startsWith(QLatin1Char('v'))) r.newestVersion = newest.mid(1);
  return r;
}

QString CheckInReply::Text() const {
  if (missingData) return QLatin1String(kMissingCheckInData);
  const auto orUnused = [](const QString& text) { return text.isEmpty() ? kUnused : text; };
  return QStringList{
      QStringLiteral("Tabulim"),
      notice ? kNoticeMark : kUnused,
      notice ? orUnused(*notice) : kUnused,
      notice && noticeBlocking ? QStringLiteral("False") : QStringLiteral("True"),
      suggestedPort.isEmpty() ? kUnused : kPortMark + QLatin1Char(':') + suggestedPort,
      kUnused,
      newestVersion ? QLatin1Char('v') + *newestVersion : kUnused,
  }
      .join(kFieldSeparator);
}

QString CheckInReply::NoticeText() const {
  // Semicolons stand for line breaks. The copy keeps the stored notice as Text must write it.
  return notice ? QString(*notice).replace(QLatin1Char(';'), QLatin1Char('\r')) : QString();
}

ModeReply ModeReply::Read(const QString& reply) {
  ModeReply r;
  const auto field = [&](int n) { return TakeField(reply, kModeSeparator, n); };
  if (field(1) != kRelayMark) return r;
  r.relay = Relay{field(2), field(3)};
  // Spares follow as pairs from field 4, so host and port sit at 4 and 5, then 6 and 7; the first
  // incomplete pair or kMostSpares ends them.
  for (int n = 4; r.spares.size() < kMostSpares; n += 2) {
    Relay spare{field(n), field(n + 1)};
    if (spare.host.isEmpty() || spare.port.isEmpty()) break;
    r.spares << spare;
  }
  return r;
}

QString ModeReply::Text() const {
  if (!relay) return QLatin1String(kListMode);
  QString text = kRelayMark + kModeSeparator + relay->host + kModeSeparator + relay->port;
  for (const Relay& spare : spares) text += kModeSeparator + spare.host + kModeSeparator + spare.port;
  return text;
}

ListReply ListReply::Read(const QString& reply) {
  ListReply r;
  if (reply == QLatin1String(kTryAgain)) r.kind = Kind::TryAgain;
  else if (reply == QLatin1String(kMissingData)) r.kind = Kind::MissingData;
  else if (reply.isEmpty()) r.kind = Kind::Empty;
  else if (!reply.contains(kEntryMark)) r.kind = Kind::Malformed;
  else r.kind = Kind::List;
  if (r.kind != Kind::List) return r;
  // An empty field would end the loop below and lose the entries after it, so doubled separators
  // become one.
  const QString list = QString(reply).replace(QStringLiteral("****"), kFieldSeparator);
  r.first = TakeField(list, kFieldSeparator, 1);
  // Field 1 too: a list whose first entry is marked is a list all the same.
  for (int i = 1;; ++i) {
    const QString field = TakeField(list, kFieldSeparator, i);
    if (field.isEmpty()) break;
    // The mark is cut off: X**!!a**!!b gives the entries a and b, with X as first.
    if (field.startsWith(QStringLiteral("!!"))) r.entries << field.mid(2);
  }
  return r;
}

QString ListReply::ListText(const QStringList& waiting) {
  QString text = QLatin1String(kListHead);
  for (const QString& w : waiting) text += kEntryMark + w;
  // With nobody waiting the head is repeated as an entry: without a mark Read would call the list
  // malformed, and Candidates drops an entry equal to the head.
  if (waiting.isEmpty()) text += kEntryMark + QLatin1String(kListHead);
  return text;
}

QStringList ListReply::Candidates(const QString& ownName) const {
  QStringList found;
  QString last;
  for (const QString& entry : entries) {
    // The last entry is the one kept most recently, so only repeats in a row are dropped: a, a, b,
    // a gives a, b, a.
    if (entry == first || entry == ownName || entry == last) continue;
    found << entry;
    last = entry;
  }
  return found;
}

std::optional<QString> AddressReply::Read(const QString& reply) {
  if (TakeField(reply, kAddressSeparator, 1) != kAddressMark) return std::nullopt;
  const QString address = TakeField(reply, kAddressSeparator, 2);
  if (address.isEmpty()) return std::nullopt;
  return address;
}

QString AddressReply::Text(const QString& address) {
  // The closing separator makes no field of its own when read back.
  return kAddressMark + kAddressSeparator + address + kAddressSeparator;
}

Candidate Candidate::Read(const QString& entry, const QString& suggestedPort) {
  // x:5000 gives x and 5000; x alone takes the suggested port.
  const QString port = TakeField(entry, QStringLiteral(":"), 2);
  return {TakeField(entry, QStringLiteral(":"), 1), port.isEmpty() ? suggestedPort : port};
}

}  // namespace tabulim::lobby
