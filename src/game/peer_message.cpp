/*
 * Translates between the wire text of the peer protocol and PeerMessage values. Parse recognises a
 * text by its exact wording or its prefix and extracts the fields; Nick and Config build the two
 * handshake texts that carry fields, in the layout Parse reads. Nothing here keeps state, so the
 * order of messages is left to the caller.
 */
#include "game/peer_message.h"

#include "storage/text_helpers.h"

namespace tabulim {

namespace {

// The version as the standard float conversion reads it: blanks around a decimal number.
bool IsNumber(const QString& text) {
  // The conversion uses the C locale: " 4.5 " passes, while "4,5", "4x" and an empty text do not.
  bool ok = false;
  text.trimmed().toDouble(&ok);
  return ok && !text.trimmed().isEmpty();
}

}  // namespace

// Text that fits no branch keeps the kind Unknown, and fields a kind does not use keep their
// defaults.
PeerMessage PeerMessage::Parse(const QString& message) {
  using K = Kind;
  PeerMessage m;
  if (message == QLatin1String("Na espera?")) m.kind = K::AreYouWaiting;
  else if (message == QLatin1String("To na espera")) m.kind = K::IAmWaiting;
  else if (message.startsWith(QLatin1String("Nick:"))) {
    m.kind = K::Nick;
    const QString sep = QStringLiteral("|||");
    // Fields count from 1, and the first still carries the prefix: "Nick:Ana|||4|||A" gives
    // "Nick:Ana", cut by 5 characters to "Ana".
    m.name = TakeField(message, sep, 1).mid(5);
    m.colourMarker = TakeField(message, sep, 3) == QLatin1String("A");
    const QString version = TakeField(message, sep, 2);
    // An empty version is accepted here, but not in Config.
    m.versionValid = version.isEmpty() || IsNumber(version);
  } else if (message.startsWith(QLatin1String("Config:"))) {
    m.kind = K::Config;
    // The prefix is cut first, so field 1 is the bare name. Field 3 is not read.
    const QString body = message.mid(7);
    const QString sep = QStringLiteral("(#!)");
    m.colourMarker = TakeField(body, sep, 5) == QLatin1String("A");
    m.name = TakeField(body, sep, 1);
    m.colour = TakeField(body, sep, 2);
    m.versionValid = IsNumber(TakeField(body, sep, 4));
  } else if (message.startsWith(QLatin1String("Comeca:"))) m.kind = K::Begin;
  else if (message == QLatin1String("Iniciar")) m.kind = K::Start;
  else if (message == QLatin1String("Conectado")) m.kind = K::Connected;
  else if (message.left(9).compare(QLatin1String("mensagem:"), Qt::CaseInsensitive) == 0) {
    // This prefix alone is matched without regard to case; the text after its 9 characters is kept
    // unchanged.
    m.kind = K::Chat;
    m.text = message.mid(9);
  } else if (message.startsWith(QLatin1String("Jogada:>:>:"))) {
    m.kind = K::Move;
    m.text = message.mid(11);
  } else if (message == QLatin1String("Desisto")) m.kind = K::Resign;
  else if (message == QLatin1String("Desiste:OK")) m.kind = K::ResignOk;
  else if (message == QLatin1String("PedirEmpate")) m.kind = K::DrawOffer;
  else if (message == QLatin1String("Empate:sim")) m.kind = K::DrawAccepted;
  else if (message == QLatin1String("Empate:nao")) m.kind = K::DrawDeclined;
  else if (message == QLatin1String("Empate:Terminate:Sim")) m.kind = K::DrawAgreed;
  else if (message == QLatin1String("Empate:Terminate:Nao")) m.kind = K::DrawRefusalSeen;
  else if (message == QLatin1String("Informacao")) m.kind = K::VersionQuery;
  return m;
}

QString PeerMessage::Nick(const QString& name, int versionMajor, bool withMarker) {
  return QStringLiteral("Nick:") + name + QStringLiteral("|||") + QString::number(versionMajor) +
         (withMarker ? QStringLiteral("|||A") : QString());
}

QString PeerMessage::Config(const QString& name, int colour, int versionMajor) {
  // The fixed 4 fills field 3, which keeps the version in field 4 and the marker in field 5: Ana,
  // colour 2, version 7 gives "Config:Ana(#!)2(#!)4(#!)7(#!)A".
  return QStringLiteral("Config:") + name + QStringLiteral("(#!)") + QString::number(colour) +
         QStringLiteral("(#!)4(#!)") + QString::number(versionMajor) + QStringLiteral("(#!)A");
}

}  // namespace tabulim
