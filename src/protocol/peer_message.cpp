#include "protocol/peer_message.h"

#include "protocol/fields.h"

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

// The version as the standard float conversion reads it: blanks around a decimal number.
bool IsNumber(const QString& text) {
  bool ok = false;
  text.trimmed().toDouble(&ok);
  return ok && !text.trimmed().isEmpty();
}

}  // namespace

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
  };
  return heads;
}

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
    const bool match =
        head.shape == Shape::Whole ? message == head.text : message.startsWith(head.text, head.caseSensitivity);
    if (!match) continue;
    m.kind = head.kind;
    break;
  }
  switch (m.kind) {
    case K::Nick: {
      m.name = TakeField(message, kNickSeparator, 1).mid(kNick.size());
      m.colourMarker = TakeField(message, kNickSeparator, 3) == kMarker;
      const QString version = TakeField(message, kNickSeparator, 2);
      m.versionValid = version.isEmpty() || IsNumber(version);
      break;
    }
    case K::Config: {
      const QString body = message.mid(kConfig.size());
      m.colourMarker = TakeField(body, kConfigSeparator, 5) == kMarker;
      m.name = TakeField(body, kConfigSeparator, 1);
      m.colour = TakeField(body, kConfigSeparator, 2);
      m.versionValid = IsNumber(TakeField(body, kConfigSeparator, 4));
      break;
    }
    case K::Begin: m.text = message.mid(kBegin.size()); break;
    case K::Chat: m.text = message.mid(kChat.size()); break;
    case K::Move: {
      const QString fields = message.mid(kMove.size());
      bool okFrom = false;
      bool okTo = false;
      m.from = TakeField(fields, kMoveSeparator, 1).toInt(&okFrom);
      m.to = TakeField(fields, kMoveSeparator, 2).toInt(&okTo);
      m.numbersValid = okFrom && okTo;
      break;
    }
    default: break;
  }
  return m;
}

QString PeerMessage::Nick(const QString& name, int versionMajor, bool withMarker) {
  return QString(kNick) + name + kNickSeparator + QString::number(versionMajor) +
         (withMarker ? QString(kNickSeparator) + kMarker : QString());
}

QString PeerMessage::Config(const QString& name, int colour, int versionMajor) {
  return QString(kConfig) + name + kConfigSeparator + QString::number(colour) + kConfigSeparator + QStringLiteral("4") +
         kConfigSeparator + QString::number(versionMajor) + kConfigSeparator + kMarker;
}

QString PeerMessage::Begin(const QString& text) { return QString(kBegin) + text; }

QString PeerMessage::Chat(const QString& text) { return QString(kChat) + text; }

QString PeerMessage::Move(int from, int to) {
  return QString(kMove) + QString::number(from) + kMoveSeparator + QString::number(to);
}

QString PeerMessage::VersionReply(int major, int minor, int release) {
  return Chat(QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(release));
}

}  // namespace tabulim
