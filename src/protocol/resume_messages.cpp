/*
 * Builds and reads the texts that take up a lost game again. Each text is a fixed head followed by
 * a token, "OK", or a side mark and a token. Both readers go through TokenAfter, which accepts
 * only the expected head with a bare token behind it.
 */
#include "protocol/resume_messages.h"

namespace tabulim {

namespace {

constexpr QLatin1String kOffer("Retomada:1:");
constexpr QLatin1String kReconnect("Retomar:");
constexpr QLatin1String kOk("OK");

std::optional<QString> TokenAfter(const QString& message, QLatin1String head) {
  if (!message.startsWith(head)) return std::nullopt;
  const QString token = message.mid(head.size());
  // The whole rest must be the token, so "Retomada:1:OK" gives nullopt. Characters outside Latin-1
  // become "?", which is no hex digit.
  if (!ResumeMessage::IsToken(token.toLatin1())) return std::nullopt;
  return token;
}

}  // namespace

bool ResumeMessage::IsToken(QByteArrayView text) {
  if (text.size() != kTokenDigits) return false;
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

QString ResumeMessage::Offer(const QString& token) { return QString(kOffer) + token; }

QString ResumeMessage::OfferAccepted() { return QString(kOffer) + kOk; }

std::optional<QString> ResumeMessage::OfferToken(const QString& message) { return TokenAfter(message, kOffer); }

QString ResumeMessage::Reconnect(const QString& token) { return QString(kReconnect) + token; }

// ReconnectToken refuses this form: with side "A", 34 characters follow the head instead of 32.
QString ResumeMessage::ReconnectAs(QChar side, const QString& token) {
  return QString(kReconnect) + side + QLatin1Char(kSideMarkEnd) + token;
}

QString ResumeMessage::Reconnected() { return QString(kReconnect) + kOk; }

QString ResumeMessage::ReconnectHead() { return QString(kReconnect); }

std::optional<QString> ResumeMessage::ReconnectToken(const QString& message) { return TokenAfter(message, kReconnect); }

}  // namespace tabulim
