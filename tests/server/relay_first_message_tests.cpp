// The relay's reading of a connection's first message, byte by byte as it may arrive.

#include "relay_first_message.h"

#include <QByteArray>

#include <gtest/gtest.h>

namespace tabulim::server {
namespace {

TEST(RelayFirstMessage, ReadsNicksAndResumesAsTheyArrive) {
  const QByteArray token(32, 'a');
  struct Case {
    QByteArray first;
    FirstMessage read;
  };
  const Case cases[] = {
      {"", FirstMessage::Partial},
      {"Ni", FirstMessage::Partial},
      {"Nick:", FirstMessage::Partial},  // a nick needs a byte past its head
      {"Nick:A", FirstMessage::Nick},
      {"Nick:Ana|||5mensagem:oi", FirstMessage::Nick},  // what came with it is part of it
      {"Nick:" + QByteArray(25, 'n'), FirstMessage::Nick},
      {"Nick:" + QByteArray(26, 'n'), FirstMessage::Refused},  // over the limit of 30 bytes
      {"nick:ana", FirstMessage::Refused},
      {"GET / HTTP/1.1", FirstMessage::Refused},
      {QByteArray("\0", 1), FirstMessage::Refused},
      {"Retomar", FirstMessage::Partial},
      {"Retomar:", FirstMessage::Partial},
      {"Retomar:" + token.left(31), FirstMessage::Partial},
      {"Retomar:" + token, FirstMessage::Resume},  // longer than a nick may be: a token is
      {"Retomar:" + token + "0", FirstMessage::Refused},
      {"Retomar:" + token.left(10) + "A", FirstMessage::Refused},  // upper-case is no token
      {"Retomar:" + token.left(10) + "g", FirstMessage::Refused},
      {"Retomar:B", FirstMessage::Partial},  // a side's mark
      {"Retomar:B:", FirstMessage::Partial},
      {"Retomar:B:" + token, FirstMessage::Resume},
      {"Retomar:B:" + token + "0", FirstMessage::Refused},
      {"Retomar:Bx", FirstMessage::Refused},
      {"Retomar:BC:" + token, FirstMessage::Refused},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadFirstMessage(c.first, 30), c.read) << c.first.toStdString();
}

}  // namespace
}  // namespace tabulim::server
