// The relay of the running server over raw TCP: pairing, forwarding in both directions
// byte for byte, the waiting check, close propagation and many pairs at once; games
// that come back with a resume token.

#include "server_process.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <memory>
#include <vector>

namespace tabulim::server::testing {
namespace {

struct Pair {
  RawClient first;
  RawClient second;
};

// Connects two players, in order, and checks the pairing: the first hears the second's
// nick message and nothing else, the second hears nothing.
void Join(quint16 relay, Pair& p, const QByteArray& firstNick, const QByteArray& secondNick) {
  ASSERT_TRUE(p.first.Connect(relay));
  ASSERT_TRUE(p.first.Send(firstNick));
  ASSERT_TRUE(p.second.Connect(relay));
  ASSERT_TRUE(p.second.Send(secondNick));
  ASSERT_EQ(p.first.ReadExactly(secondNick.size()), secondNick);
}

TEST(Relay, PairsTwoPlayersAndForwardsEveryMessageUnchangedBothWays) {
  ServerProcess s;
  ASSERT_TRUE(s.Running());
  Pair p;
  Join(s.RelayPort(), p, "Nick:Ana|||5", "Nick:Bia Souza|||5");
  EXPECT_TRUE(p.second.ReadSome(200).isEmpty()) << "the first player's nick message is not passed on";

  // The handshake and a game, then text that is not the game's at all.
  const std::pair<bool, QByteArray> messages[] = {
      {true, "Config:Ana(#!)1(#!)4(#!)5(#!)A"},
      {false, "Conectado"},
      {true, "Jogada:>:>:53(/)37"},
      {false, "mensagem:Ol\xe1, tudo bem? \x80"},
      {true, "Na espera?"},
      {false, QByteArray("\x00\xff\x01binary\r\n", 11)},
      {true, QByteArray(40000, 'x')},
  };
  for (const auto& [fromFirst, message] : messages) {
    RawClient& from = fromFirst ? p.first : p.second;
    RawClient& to = fromFirst ? p.second : p.first;
    ASSERT_TRUE(from.Send(message));
    EXPECT_EQ(to.ReadExactly(message.size()), message) << message.left(40).toStdString();
  }
  EXPECT_TRUE(p.first.ReadSome(100).isEmpty());
  EXPECT_TRUE(p.second.ReadSome(100).isEmpty());
}

TEST(Relay, AsksAWaitingPlayerAndKeepsTheAnswerToItself) {
  ServerProcess s({"--relay-probe", "1", "--request-timeout", "1"});
  ASSERT_TRUE(s.Running());
  Pair p;
  ASSERT_TRUE(p.first.Connect(s.RelayPort()));
  ASSERT_TRUE(p.first.Send("Nick:Ana|||5"));
  EXPECT_EQ(p.first.ReadSome(2500), "Na espera?");
  ASSERT_TRUE(p.first.Send("To na espera"));
  ASSERT_TRUE(p.second.Connect(s.RelayPort()));
  ASSERT_TRUE(p.second.Send("Nick:Bia|||5"));
  EXPECT_EQ(p.first.ReadSome(), "Nick:Bia|||5");
  EXPECT_TRUE(p.second.ReadSome(300).isEmpty()) << "the answer was passed on";
  ASSERT_TRUE(p.second.Send("Config:Bia(#!)2(#!)4(#!)5(#!)A"));
  EXPECT_EQ(p.first.ReadSome(), "Config:Bia(#!)2(#!)4(#!)5(#!)A");

  // A player who does not answer is taken for gone.
  RawClient silent;
  ASSERT_TRUE(silent.Connect(s.RelayPort()));
  ASSERT_TRUE(silent.Send("Nick:Caio|||5"));
  EXPECT_TRUE(silent.WaitClosed(4000));
}

TEST(Relay, ClosingEitherSideClosesTheOtherAfterItsLastMessage) {
  ServerProcess s;
  ASSERT_TRUE(s.Running());
  for (bool firstLeaves : {true, false}) {
    Pair p;
    Join(s.RelayPort(), p, "Nick:Ana|||5", "Nick:Bia|||5");
    RawClient& leaver = firstLeaves ? p.first : p.second;
    RawClient& stayer = firstLeaves ? p.second : p.first;
    ASSERT_TRUE(leaver.Send("Desisto"));
    leaver.Socket().disconnectFromHost();
    EXPECT_TRUE(stayer.WaitClosed());
    EXPECT_EQ(stayer.ReadSome(100), "Desisto");
  }
  // A waiting player who leaves is not paired with the next one.
  {
    RawClient gone;
    ASSERT_TRUE(gone.Connect(s.RelayPort()));
    ASSERT_TRUE(gone.Send("Nick:Gone|||5"));
    // Only half closed, so that the server's close in answer shows it has seen the leave.
    ASSERT_EQ(::shutdown(static_cast<int>(gone.Socket().socketDescriptor()), SHUT_WR), 0);
    ASSERT_TRUE(gone.WaitClosed());
  }
  Pair p;
  Join(s.RelayPort(), p, "Nick:Caio|||5", "Nick:Duda|||5");
}

TEST(Relay, HoldsManyPairsAtOnceWithoutCrossingThem) {
  ServerProcess s;
  ASSERT_TRUE(s.Running());
  constexpr int kPairs = 150;
  std::vector<std::unique_ptr<Pair>> pairs;
  for (int i = 0; i < kPairs; ++i) {
    pairs.push_back(std::make_unique<Pair>());
    Join(s.RelayPort(), *pairs.back(), "Nick:A" + QByteArray::number(i) + "|||5",
         "Nick:B" + QByteArray::number(i) + "|||5");
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
  }
  for (int i = 0; i < kPairs; ++i) {
    ASSERT_TRUE(pairs[i]->first.Send("Jogada:>:>:" + QByteArray::number(i) + "(/)1"));
    ASSERT_TRUE(pairs[i]->second.Send("mensagem:" + QByteArray::number(i)));
  }
  for (int i = 0; i < kPairs; ++i) {
    const QByteArray move = "Jogada:>:>:" + QByteArray::number(i) + "(/)1";
    const QByteArray chat = "mensagem:" + QByteArray::number(i);
    EXPECT_EQ(pairs[i]->second.ReadExactly(move.size()), move);
    EXPECT_EQ(pairs[i]->first.ReadExactly(chat.size()), chat);
  }
  EXPECT_TRUE(s.Log().contains("(150 pairs)"));
}

// A resume token as the game draws it: 32 lowercase hex digits.
QByteArray Token(int n) { return QCryptographicHash::hash(QByteArray::number(n), QCryptographicHash::Md5).toHex(); }

QByteArray Resume(const QByteArray& token) { return "Retomar:" + token; }

// Both holders are told, and each hears nothing else.
void ExpectResumed(RawClient& a, RawClient& b) {
  for (RawClient* c : {&a, &b}) EXPECT_EQ(c->ReadExactly(10), "Retomar:OK") << "a holder was not told";
}

TEST(RelayResume, PairsTheTwoHoldersOfATokenAndNoOneElse) {
  ServerProcess s;
  ASSERT_TRUE(s.Running());
  const quint16 relay = s.RelayPort();
  RawClient first, intruder, player, second;
  ASSERT_TRUE(first.Connect(relay) && first.Send(Resume(Token(1))));
  // One with another token, and a player looking for a new game, come meanwhile.
  ASSERT_TRUE(intruder.Connect(relay) && intruder.Send(Resume(Token(2))));
  ASSERT_TRUE(player.Connect(relay) && player.Send("Nick:Ana|||5"));
  EXPECT_TRUE(first.ReadSome(300).isEmpty()) << "a token holder heard someone else";
  ASSERT_TRUE(second.Connect(relay) && second.Send(Resume(Token(1))));
  ExpectResumed(first, second);

  // From then on everything passes unchanged, as for any pair.
  const std::pair<bool, QByteArray> messages[] = {
      {true, "Jogada:>:>:53(/)37"},
      {false, "Na espera?"},
      {false, Resume(Token(1))},
      {true, QByteArray(40000, 'x')},
  };
  for (const auto& [fromFirst, message] : messages) {
    RawClient& from = fromFirst ? first : second;
    RawClient& to = fromFirst ? second : first;
    ASSERT_TRUE(from.Send(message));
    EXPECT_EQ(to.ReadExactly(message.size()), message) << message.left(40).toStdString();
  }
  EXPECT_TRUE(intruder.ReadSome(100).isEmpty()) << "the intruder heard something";
  EXPECT_TRUE(player.ReadSome(100).isEmpty()) << "the player heard something";

  // A third holder while the pair holds waits as a new one, and meets a fourth.
  RawClient third, fourth;
  ASSERT_TRUE(third.Connect(relay) && third.Send(Resume(Token(1))));
  EXPECT_TRUE(third.ReadSome(300).isEmpty());
  ASSERT_TRUE(fourth.Connect(relay) && fourth.Send(Resume(Token(1))));
  ExpectResumed(third, fourth);
  ASSERT_TRUE(first.Send("Conectado"));
  EXPECT_EQ(second.ReadExactly(9), "Conectado") << "the first pair was disturbed";

  // The player still meets a player; the intruder still waits alone.
  RawClient other;
  ASSERT_TRUE(other.Connect(relay) && other.Send("Nick:Bia|||5"));
  EXPECT_EQ(player.ReadExactly(12), "Nick:Bia|||5");
  EXPECT_TRUE(intruder.ReadSome(100).isEmpty());
  EXPECT_FALSE(s.Log().contains(Token(1))) << "a token was logged";
  EXPECT_FALSE(s.Log().contains(Token(2))) << "a token was logged";
}

TEST(RelayResume, ClosesEveryOtherMessageThatBeginsAsAResumeAndTakesOneSentInPieces) {
  ServerProcess s;
  ASSERT_TRUE(s.Running());
  const QByteArray token = Token(3);
  const QByteArray bad[] = {
      "Retomar:OK",
      "Retomar:" + token.left(31) + "g",
      "Retomar:" + token.toUpper(),
      "Retomar:" + token + "0",
      "Retomar:" + token + "\n",
      "Retomar:" + token + "Jogada:>:>:53(/)37",  // nothing may come with the token
      "Retomar: " + token,
      "Retomar:" + token.left(16) + "-" + token.right(16),
  };
  for (const QByteArray& message : bad) {
    RawClient c;
    ASSERT_TRUE(c.Connect(s.RelayPort()) && c.Send(message));
    EXPECT_TRUE(c.WaitClosed()) << message.toStdString();
    EXPECT_TRUE(c.ReadSome(10).isEmpty()) << message.toStdString();
  }
  // A holder that speaks before it has a partner is closed too.
  {
    RawClient eager;
    ASSERT_TRUE(eager.Connect(s.RelayPort()) && eager.Send(Resume(token)));
    EXPECT_TRUE(eager.ReadSome(300).isEmpty());
    ASSERT_TRUE(eager.Send("Jogada:>:>:53(/)37"));
    EXPECT_TRUE(eager.WaitClosed());
  }
  // TCP may cut the message anywhere.
  RawClient a, b;
  ASSERT_TRUE(a.Connect(s.RelayPort()) && a.Send("Ret"));
  ASSERT_TRUE(a.ReadSome(200).isEmpty() && a.Send("omar:" + token.left(5)));
  ASSERT_TRUE(a.ReadSome(200).isEmpty() && a.Send(token.mid(5)));
  ASSERT_TRUE(b.Connect(s.RelayPort()) && b.Send(Resume(token)));
  ExpectResumed(a, b);
}

TEST(RelayResume, AHolderAloneIsNeverAskedAndIsReleasedAfterTheWait) {
  ServerProcess s({"--relay-resume-wait", "3", "--relay-probe", "1"});
  ASSERT_TRUE(s.Running());
  RawClient alone;
  ASSERT_TRUE(alone.Connect(s.RelayPort()) && alone.Send(Resume(Token(4))));
  EXPECT_TRUE(alone.WaitClosed(20000)) << "a holder alone was held past its wait";
  EXPECT_TRUE(alone.ReadSome(10).isEmpty()) << "a holder alone was asked or told something";

  // One that leaves is not paired with the next holder of its token.
  {
    RawClient gone;
    ASSERT_TRUE(gone.Connect(s.RelayPort()) && gone.Send(Resume(Token(5))));
    ASSERT_EQ(::shutdown(static_cast<int>(gone.Socket().socketDescriptor()), SHUT_WR), 0);
    ASSERT_TRUE(gone.WaitClosed());
  }
  RawClient late, later;
  ASSERT_TRUE(late.Connect(s.RelayPort()) && late.Send(Resume(Token(5))));
  EXPECT_TRUE(late.ReadSome(300).isEmpty()) << "paired with one that had left";
  ASSERT_TRUE(later.Connect(s.RelayPort()) && later.Send(Resume(Token(5))));
  ExpectResumed(late, later);
}

}  // namespace
}  // namespace tabulim::server::testing
