// The relay of the running server over raw TCP: pairing, forwarding in both directions
// byte for byte, the waiting check, close propagation and many pairs at once.

#include "server_process.h"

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

}  // namespace
}  // namespace tabulim::server::testing
