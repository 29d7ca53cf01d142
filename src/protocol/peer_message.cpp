/*
 * Builds and reads the text messages that two peers exchange. One table of heads gives each kind
 * its opening text, shape and case rule; PeerFraming uses it to cut the stream, and Parse uses it
 * to name the kind of a message already cut. Parse then takes the fields apart with the same
 * separators the builders join them with, so a change to one side needs the same change to the
 * other. Broken fields do not undo the kind: they show in validity flags or empty values that the
 * caller has to check. Offer and reconnect tokens are framed and read by ResumeMessage.
 */
#include "protocol/peer_message.h"

#include "protocol/fields.h"
#include "protocol/resume_messages.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace tabulim {

namespace {

using K = PeerMessage::Kind;
using Shape = PeerHead::Shape;

// Constants, not QString objects: the relay reads heads while its own statics are made.
constexpr QLatin1String kNick("Nick:");
constexpr QLatin1String kConfig("Config:");
constexpr QLatin1String kBegin("Comeca:");
constexpr QLatin1String kChat("mensagem:");
constexpr QLatin1String kMove("Jogada:>:>:");
constexpr QLatin1String kNickSeparator("|||");
constexpr QLatin1String kConfigSeparator("(#!)");
constexpr QLatin1String kMoveSeparator("(/)");
constexpr QLatin1String kMarker("A");
constexpr QLatin1String kResumeState("Retomada:Estado:");
constexpr QLatin1String kPromotionPiece("Promocao:1:Peca:");
// Shared by PositionHash, which cuts the digest to this length, and ParseState, which refuses any
// other length.
constexpr int kHashDigits = 16;

// Lower case only, as QByteArray::toHex writes it; "AB" is refused.
bool IsHex(QStringView text, int digits) {
  if (text.size() != digits) return false;
  for (const QChar c : text)
    if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
      return false;
  return true;
}

// "<game>:<plies>:<hash>:<B|P>", numbers of at most four digits.
bool ParseState(QStringView body, PeerMessage& m) {
  const QList<QStringView> parts = body.split(QLatin1Char(':'));
  // Split keeps empty parts, so a trailing ":" makes five parts and is refused. Four characters
  // still leave room for a sign, hence the range check below.
  if (parts.size() != 4 || parts[0].size() > 4 || parts[1].size() > 4) return false;
  bool okGame = false;
  bool okPlies = false;
  // Written before the checks are done: after a false return the message may hold a game or plies,
  // so only stateValid tells whether they count.
  m.game = parts[0].toInt(&okGame);
  m.plies = parts[1].toInt(&okPlies);
  if (!okGame || !okPlies || m.game < 1 || m.plies < 0 || !IsHex(parts[2], kHashDigits)) return false;
  if (parts[3] != QLatin1String("B") && parts[3] != QLatin1String("P")) return false;
  m.hash = parts[2].toString();
  m.senderWhite = parts[3] == QLatin1String("B");
  return true;
}

// The version as the standard float conversion reads it: blanks around a decimal number.
bool IsNumber(const QString& text) {
  bool ok = false;
  text.trimmed().toDouble(&ok);
  return ok && !text.trimmed().isEmpty();
}

}  // namespace

// Readers take the first entry that matches, so a head that begins with another one's text must
// stand before it. The last column marks heads that PeerFraming may resume at after text it cannot
// read; it looks back at most 20 characters for an unfinished one, which suits the longest of
// them, "Empate:Terminate:Sim".
const QList<PeerHead>& PeerHeads() {
  static const QList<PeerHead> heads = {
      {QStringLiteral("Na espera?"), K::AreYouWaiting, Shape::Whole, Qt::CaseSensitive, false},
      {QStringLiteral("To na espera"), K::IAmWaiting, Shape::Whole, Qt::CaseSensitive, false},
      {QString(kNick), K::Nick, Shape::FreeText, Qt::CaseSensitive, true},
      {QString(kConfig), K::Config, Shape::FreeText, Qt::CaseSensitive, true},
      {QString(kBegin), K::Begin, Shape::FreeText, Qt::CaseSensitive, true},
      {QStringLiteral("Iniciar"), K::Start, Shape::Whole, Qt::CaseSensitive, false},
      {QStringLiteral("Conectado"), K::Connected, Shape::Whole, Qt::CaseSensitive, false},
      {QString(kChat), K::Chat, Shape::FreeText, Qt::CaseInsensitive, true},
      {QString(kMove), K::Move, Shape::Move, Qt::CaseSensitive, true},
      {QStringLiteral("Desisto"), K::Resign, Shape::Whole, Qt::CaseSensitive, false},
      {QStringLiteral("Desiste:OK"), K::ResignOk, Shape::Whole, Qt::CaseSensitive, true},
      {QStringLiteral("PedirEmpate"), K::DrawOffer, Shape::Whole, Qt::CaseSensitive, false},
      {QStringLiteral("Empate:sim"), K::DrawAccepted, Shape::Whole, Qt::CaseSensitive, true},
      {QStringLiteral("Empate:nao"), K::DrawDeclined, Shape::Whole, Qt::CaseSensitive, true},
      {QStringLiteral("Empate:Terminate:Sim"), K::DrawAgreed, Shape::Whole, Qt::CaseSensitive, true},
      {QStringLiteral("Empate:Terminate:Nao"), K::DrawRefusalSeen, Shape::Whole, Qt::CaseSensitive, true},
      {QStringLiteral("Informacao"), K::VersionQuery, Shape::Whole, Qt::CaseSensitive, false},
      {ResumeMessage::OfferAccepted(), K::ResumeAccepted, Shape::Whole, Qt::CaseSensitive, false},
      {ResumeMessage::Offer(QString()), K::ResumeOffer, Shape::FreeText, Qt::CaseSensitive, false},
      {ResumeMessage::Reconnected(), K::ResumeOk, Shape::Whole, Qt::CaseSensitive, false},
      {ResumeMessage::ReconnectHead(), K::Resume, Shape::FreeText, Qt::CaseSensitive, false},
      {QString(kResumeState), K::ResumeState, Shape::FreeText, Qt::CaseSensitive, false},
      {QStringLiteral("Retomada:Diferente"), K::ResumeMismatch, Shape::Whole, Qt::CaseSensitive, false},
      {QStringLiteral("Retomada:Sair"), K::Leave, Shape::Whole, Qt::CaseSensitive, false},
      {QStringLiteral("Promocao:1:Oferta"), K::PromotionOffer, Shape::Whole, Qt::CaseSensitive, false},
      {QStringLiteral("Promocao:1:OK"), K::PromotionAccepted, Shape::Whole, Qt::CaseSensitive, false},
      {QString(kPromotionPiece), K::PromotionPiece, Shape::FreeText, Qt::CaseSensitive, false},
  };
  return heads;
}

// Null for a kind that carries fields: those have builders of their own.
QString PeerMessage::Text(Kind kind) {
  for (const PeerHead& head : PeerHeads())
    if (head.kind == kind && head.shape == Shape::Whole) return head.text;
  return QString();
}

QString PeerMessage::Head(Kind kind) {
  for (const PeerHead& head : PeerHeads())
    if (head.kind == kind) return head.text;
  return QString();
}

PeerMessage PeerMessage::Parse(const QString& message) {
  PeerMessage m;
  for (const PeerHead& head : PeerHeads()) {
    // A whole word must be the entire message, so "Iniciar2" is not a start; the other shapes need
    // only their head in front.
    const bool match =
        head.shape == Shape::Whole ? message == head.text : message.startsWith(head.text, head.caseSensitivity);
    if (!match) continue;
    m.kind = head.kind;
    break;
  }
  switch (m.kind) {
    case K::Nick: {
      // Field 1 still carries the head, since the whole message is split: "Nick:Ana|||5|||A" gives
      // "Ana", version "5" and the marker.
      m.name = TakeField(message, kNickSeparator, 1).mid(kNick.size());
      m.colourMarker = TakeField(message, kNickSeparator, 3) == kMarker;
      const QString version = TakeField(message, kNickSeparator, 2);
      // A nick may have an empty version; a config may not.
      m.versionValid = version.isEmpty() || IsNumber(version);
      break;
    }
    case K::Config: {
      // The head goes first here, so the fields count from the name: "Ana(#!)1(#!)4(#!)5(#!)A"
      // gives colour "1" and version "5". Field 3 is not read.
      const QString body = message.mid(kConfig.size());
      m.colourMarker = TakeField(body, kConfigSeparator, 5) == kMarker;
      m.name = TakeField(body, kConfigSeparator, 1);
      m.colour = TakeField(body, kConfigSeparator, 2);
      m.versionValid = IsNumber(TakeField(body, kConfigSeparator, 4));
      break;
    }
    case K::Begin: m.text = message.mid(kBegin.size()); break;
    // Cut by length, because this head matches in any case: "MENSAGEM:oi" gives "oi".
    case K::Chat: m.text = message.mid(kChat.size()); break;
    case K::Move: {
      const QString fields = message.mid(kMove.size());
      bool okFrom = false;
      bool okTo = false;
      m.from = TakeField(fields, kMoveSeparator, 1).toInt(&okFrom);
      m.to = TakeField(fields, kMoveSeparator, 2).toInt(&okTo);
      // Says only that both are integers; squares outside 1 to 64 pass here.
      m.numbersValid = okFrom && okTo;
      break;
    }
    case K::PromotionPiece: {
      const QString fields = message.mid(kPromotionPiece.size());
      bool okFrom = false;
      bool okTo = false;
      m.from = TakeField(fields, kMoveSeparator, 1).toInt(&okFrom);
      m.to = TakeField(fields, kMoveSeparator, 2).toInt(&okTo);
      m.numbersValid = okFrom && okTo;
      const QString letter = TakeField(fields, kMoveSeparator, 3);
      // Exactly two separators, so "12(/)4(/)q" is taken and a further field is not. Otherwise the
      // piece keeps its default, whatever numbersValid says.
      if (letter.size() == 1 && QStringLiteral("qrbn").contains(letter[0]) && fields.count(kMoveSeparator) == 2)
        m.piece = letter[0].toLatin1();
      break;
    }
    // A token that cannot be read becomes an empty one, with the kind still set.
    case K::ResumeOffer: m.token = ResumeMessage::OfferToken(message).value_or(QString()); break;
    case K::Resume: m.token = ResumeMessage::ReconnectToken(message).value_or(QString()); break;
    case K::ResumeState: m.stateValid = ParseState(QStringView(message).sliced(kResumeState.size()), m); break;
    default: break;
  }
  return m;
}

// With the marker, the receiver's framing can end the nick at once; without it, the nick waits for
// the next head or the settle time.
QString PeerMessage::Nick(const QString& name, int versionMajor, bool withMarker) {
  return QString(kNick) + name + kNickSeparator + QString::number(versionMajor) +
         (withMarker ? QString(kNickSeparator) + kMarker : QString());
}

// The fixed third field keeps the count: framing looks for the marker after the fourth separator.
QString PeerMessage::Config(const QString& name, int colour, int versionMajor) {
  return QString(kConfig) + name + kConfigSeparator + QString::number(colour) + kConfigSeparator + QStringLiteral("4") +
         kConfigSeparator + QString::number(versionMajor) + kConfigSeparator + kMarker;
}

QString PeerMessage::Begin(const QString& text) { return QString(kBegin) + text; }

QString PeerMessage::Chat(const QString& text) { return QString(kChat) + text; }

// Nothing closes the second number, so a receiver may hold a target such as 4 for a moment in case
// it becomes 40.
QString PeerMessage::Move(int from, int to) {
  return QString(kMove) + QString::number(from) + kMoveSeparator + QString::number(to);
}

// Travels as a chat line, so the receiver's Parse reports Chat with "5.9.1" as its text.
QString PeerMessage::VersionReply(int major, int minor, int release) {
  return Chat(QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(release));
}

// The letter has to be one of q, r, b and n for Parse to accept it; it also marks the message's
// end for framing.
QString PeerMessage::PromotionPiece(int from, int to, char piece) {
  return QString(kPromotionPiece) + QString::number(from) + kMoveSeparator + QString::number(to) + kMoveSeparator +
         QLatin1Char(piece);
}

QString PeerMessage::ResumeOffer(const QString& token) { return ResumeMessage::Offer(token); }

QString PeerMessage::Resume(const QString& token) { return ResumeMessage::Reconnect(token); }

// The reader takes a game from 1 to 9999, plies from 0 to 9999 and a hash as PositionHash makes
// it.
QString PeerMessage::ResumeState(int game, int plies, const QString& hash, bool senderWhite) {
  return QString(kResumeState) + QString::number(game) + QLatin1Char(':') + QString::number(plies) + QLatin1Char(':') +
         hash + QLatin1Char(':') + (senderWhite ? QLatin1Char('B') : QLatin1Char('P'));
}

// The first 64 bits of the SHA-256 digest; both peers must build the key text identically for
// their hashes to agree.
QString PeerMessage::PositionHash(const QString& positionKey) {
  const QByteArray digest = QCryptographicHash::hash(positionKey.toUtf8(), QCryptographicHash::Sha256);
  return QString::fromLatin1(digest.toHex().left(kHashDigits));
}

QString PeerMessage::NewToken() {
  quint32 words[4];
  QRandomGenerator::system()->fillRange(words);
  QString token;
  // Padding keeps each word at eight digits (0xab becomes "000000ab"), so the token has the 32
  // that framing counts to find its end.
  for (const quint32 w : words) token += QStringLiteral("%1").arg(w, 8, 16, QLatin1Char('0'));
  return token;
}

bool PeerMessage::IsToken(QStringView text) {
  return text.size() == ResumeMessage::kTokenDigits && ResumeMessage::IsToken(text.toLatin1());
}

// Differences are gathered over the full length instead of stopping at the first, so the time
// taken does not tell how much matched. Two empty strings are equal, so the caller must rule out
// an empty token beforehand.
bool PeerMessage::SameToken(const QString& a, const QString& b) {
  if (a.size() != b.size()) return false;
  char16_t diff = 0;
  for (qsizetype i = 0; i < a.size(); ++i) diff |= a[i].unicode() ^ b[i].unicode();
  return diff == 0;
}

}  // namespace tabulim
