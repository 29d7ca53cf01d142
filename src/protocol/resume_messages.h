#pragma once
// The texts of taking up a game again after its connection was lost: the offer of the
// feature at the start of a series, and the first message of a connection made again
// (to the partner, or to the relay, which pairs the two holders of one token). Copies
// that do not know them ignore them.

#include <QByteArray>
#include <QString>

#include <optional>

namespace tabulim {

struct ResumeMessage {
  // A token is 128 bits written as 32 lowercase hex digits.
  static constexpr qsizetype kTokenDigits = 32;
  static bool IsToken(QByteArrayView text);

  // "Retomada:1:<token>", from the side that offers the feature.
  static QString Offer(const QString& token);
  // "Retomada:1:OK", the answer of a copy that knows it.
  static QString OfferAccepted();
  // The token of an offer; nullopt when the message is not a well-formed offer.
  static std::optional<QString> OfferToken(const QString& message);

  // "Retomar:<token>", the first message of a connection made again.
  static QString Reconnect(const QString& token);
  // "Retomar:<side>:<token>", the same to a relay, saying which side of the game comes
  // back (an uppercase letter, one per side), so that the relay can drop a connection
  // of that side it still holds from before. Only relays read it; a peer gets the
  // plain form.
  static QString ReconnectAs(QChar side, const QString& token);
  static constexpr char kSideMarkEnd = ':';
  static bool IsSideMark(char c) { return c >= 'A' && c <= 'Z'; }
  // "Retomar:OK": the connection is the game's again.
  static QString Reconnected();
  // What both of the above begin with.
  static QString ReconnectHead();
  // The token of a reconnection message; nullopt when it is anything else, including a
  // malformed one that begins with ReconnectHead().
  static std::optional<QString> ReconnectToken(const QString& message);
};

}  // namespace tabulim
