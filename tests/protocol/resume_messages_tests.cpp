/*
 * Checks the texts used to offer and resume an interrupted game, and the two readers that take the
 * token back out of them. A reader gives the token only when the whole text is its own head
 * followed by exactly one valid token, and nullopt otherwise.
 */
#include "protocol/resume_messages.h"

#include <gtest/gtest.h>

namespace tabulim {
namespace {

// 32 lowercase hex digits, the one form the readers accept; the bad tokens below are made from it.
const QString kToken = QStringLiteral("0123456789abcdef0123456789abcdef");

TEST(ResumeMessage, BuildsTheExactTextsAndReadsTheTokenBack) {
  EXPECT_EQ(ResumeMessage::Offer(kToken), "Retomada:1:" + kToken);
  EXPECT_EQ(ResumeMessage::OfferAccepted(), "Retomada:1:OK");
  EXPECT_EQ(ResumeMessage::Reconnect(kToken), "Retomar:" + kToken);
  EXPECT_EQ(ResumeMessage::Reconnected(), "Retomar:OK");
  EXPECT_EQ(ResumeMessage::ReconnectHead(), "Retomar:");
  EXPECT_EQ(ResumeMessage::OfferToken(ResumeMessage::Offer(kToken)), kToken);
  EXPECT_EQ(ResumeMessage::ReconnectToken(ResumeMessage::Reconnect(kToken)), kToken);
  // The acceptance shares the head Retomada:1: with the offer, so what follows, OK, must fail the
  // token check.
  EXPECT_EQ(ResumeMessage::OfferToken(ResumeMessage::OfferAccepted()), std::nullopt);
  EXPECT_EQ(ResumeMessage::ReconnectToken(ResumeMessage::Reconnected()), std::nullopt);
  // The form for a relay: a peer that reads it takes it for no token at all.
  EXPECT_EQ(ResumeMessage::ReconnectAs('S', kToken), "Retomar:S:" + kToken);
  EXPECT_EQ(ResumeMessage::ReconnectToken(ResumeMessage::ReconnectAs('S', kToken)), std::nullopt);
}

TEST(ResumeMessage, RefusesEveryTokenThatIsNotThirtyTwoLowercaseHexDigits) {
  // IsToken gets UTF-8 bytes, so the é and the Arabic digit, two bytes each, make 33 bytes out of
  // 32 characters. The rows with a space show that nothing is trimmed.
  const QString bad[] = {
      QString(),
      kToken.left(31),
      kToken + "0",
      kToken.toUpper(),
      kToken.left(31) + "g",
      kToken.left(31) + " ",
      kToken.left(31) + QChar(0x00e9),
      kToken.left(31) + QChar(0x0661),  // a digit, but not an ASCII one
      " " + kToken.left(31),
  };
  for (const QString& token : bad) {
    EXPECT_FALSE(ResumeMessage::IsToken(token.toUtf8())) << token.toStdString();
    EXPECT_EQ(ResumeMessage::ReconnectToken("Retomar:" + token), std::nullopt) << token.toStdString();
    EXPECT_EQ(ResumeMessage::OfferToken("Retomada:1:" + token), std::nullopt) << token.toStdString();
  }
  EXPECT_EQ(ResumeMessage::ReconnectToken("retomar:" + kToken), std::nullopt);
  EXPECT_EQ(ResumeMessage::OfferToken("Retomada:2:" + kToken), std::nullopt);
  // A second message stuck to the first must not be cut off to leave a good token.
  EXPECT_EQ(ResumeMessage::ReconnectToken("Retomar:" + kToken + "Retomar:OK"), std::nullopt);
}

}  // namespace
}  // namespace tabulim
