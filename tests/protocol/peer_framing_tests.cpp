#include "protocol/peer_framing.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

namespace tabulim {
namespace {

// One connection's stream on a scripted clock: reads go in, messages come out, and the
// clock only moves when a test says so.
struct Stream {
  explicit Stream(std::uint32_t start = 1000) : now(start) {}

  void Read(const QString& text) { got += framing.Feed(text, now); }
  void Pass(std::uint32_t ms) {
    now += ms;
    got += framing.Expire(now);
  }
  // Lets every held message reach its deadline.
  QStringList Settled() {
    while (const auto deadline = framing.Deadline()) {
      now = *deadline;
      got += framing.Expire(now);
    }
    return got;
  }

  PeerFraming framing;
  std::uint32_t now;
  QStringList got;
};

TEST(PeerFraming, EachKindOfMessageAloneComesOutOnceAsSent) {
  struct Case {
    const char* wire;
    bool atOnce;  // complete by its own syntax, without waiting
  };
  const Case cases[] = {
      {"Desisto", true},
      {"Desiste:OK", true},
      {"Empate:sim", true},
      {"Empate:Terminate:Sim", true},
      {"Empate:Terminate:Nao", true},
      {"Iniciar", true},
      {"Conectado", true},
      {"Na espera?", true},
      {"Informacao", true},
      {"Jogada:>:>:53(/)37", true},
      {"Jogada:>:>:5(/)7", true},
      {"Jogada:>:>:61(/)3", false},
      {"Nick:Ana|||5|||A", true},
      {"Nick:Ana|||5", false},
      {"Config:Zé(#!)1(#!)4(#!)5(#!)A", true},
      {"mensagem:Olá, tudo bem? €", false},
      {"MENSAGEM:oi", false},
      {"Comeca:agora", false},
      {"Retomada:1:0123456789abcdef0123456789abcdef", true},
      {"Retomada:1:OK", true},
      {"Retomar:0123456789abcdef0123456789abcdef", true},
      {"Retomar:OK", true},
      {"Retomada:Estado:3:12:0123456789abcdef:B", true},
      {"Retomada:Diferente", true},
      {"Retomada:Sair", true},
      {"Retomar:curto", false},
      {"Promocao:1:Oferta", true},
      {"Promocao:1:OK", true},
      {"Promocao:1:Peca:10(/)2(/)n", true},
      {"Promocao:1:Peca:10(/)2", false},
  };
  for (const Case& c : cases) {
    Stream s;
    s.Read(QString::fromUtf8(c.wire));
    EXPECT_EQ(s.got.size(), c.atOnce ? 1 : 0) << c.wire;
    EXPECT_EQ(s.Settled(), QStringList{QString::fromUtf8(c.wire)}) << c.wire;
  }
}

// What follows a token or a state in the same read is a message of its own.
TEST(PeerFraming, ResumeMessagesEndByTheirOwnShape) {
  const QString token = QStringLiteral("0123456789abcdef0123456789abcdef");
  Stream s;
  s.Read(QStringLiteral("Retomar:") + token +
         QStringLiteral("Retomada:Estado:1:0:0123456789abcdef:PJogada:>:>:53(/)37"));
  EXPECT_EQ(s.got, (QStringList{QStringLiteral("Retomar:") + token,
                                QStringLiteral("Retomada:Estado:1:0:0123456789abcdef:P"), "Jogada:>:>:53(/)37"}));
}

TEST(PeerFraming, AMoveSplitIntoTwoWritesArrivesWhole) {
  const QString move = QStringLiteral("Jogada:>:>:53(/)37");
  for (qsizetype cut = 1; cut < move.size(); ++cut) {
    Stream s;
    s.Read(move.left(cut));
    s.Pass(300);
    s.Read(move.mid(cut));
    EXPECT_EQ(s.Settled(), QStringList{move}) << "cut at " << cut;
  }
}

TEST(PeerFraming, MessagesGluedInOneReadAreSeparated) {
  const QStringList cases[] = {
      {"Jogada:>:>:53(/)37", "mensagem:oi"},
      {"Jogada:>:>:12(/)28", "Desisto"},
      {"Na espera?", "Nick:Bia|||5"},
      {"Config:Ana(#!)1(#!)4(#!)5(#!)A", "Conectado"},
      {"Empate:sim", "Empate:Terminate:Sim", "PedirEmpate"},
      {"mensagem:gg", "Desiste:OK", "mensagem:de novo?"},
      {"Nick:Raul|||5", "Jogada:>:>:5(/)7", "Jogada:>:>:61(/)3"},
      {"mensagem:a", "Mensagem:b", "MENSAGEM:c"},
      {"Promocao:1:Peca:55(/)63(/)r", "Jogada:>:>:55(/)63", "Promocao:1:OK"},
  };
  for (const QStringList& messages : cases) {
    Stream s;
    s.Read(messages.join(QString()));
    EXPECT_EQ(s.Settled(), messages) << messages.join(QStringLiteral(" + ")).toStdString();
  }
}

TEST(PeerFraming, TwoHundredMessagesInABurstArriveAsSentWhereverTheReadsEnd) {
  QStringList sent;
  for (int i = 0; i < 200; ++i)
    sent << (i % 3 == 1 ? QStringLiteral("Jogada:>:>:%1(/)%2").arg(i % 64 + 1).arg((i * 7) % 64 + 1)
                        : QStringLiteral("mensagem:linha %1 de 200").arg(i));
  const QString wire = sent.join(QString());
  for (const int seed : {1, 2, 3}) {
    QRandomGenerator random(seed);
    Stream s;
    for (qsizetype at = 0; at < wire.size();) {
      const qsizetype n = random.bounded(1, 40);
      s.Read(wire.mid(at, n));
      at += n;
    }
    EXPECT_EQ(s.Settled(), sent) << "seed " << seed;
  }
}

TEST(PeerFraming, ChatTextKeepsBareWordsAndAReadBeginningWithAHeadEndsIt) {
  for (const char* chat : {"mensagem:Vamos Iniciar", "mensagem:Desisto não", "mensagem:Conectado!"}) {
    Stream s;
    s.Read(QString::fromUtf8(chat));
    EXPECT_EQ(s.Settled(), QStringList{QString::fromUtf8(chat)}) << chat;
  }
  Stream s;
  s.Read(QStringLiteral("mensagem:gg"));
  s.Pass(100);
  s.Read(QStringLiteral("Desisto"));
  EXPECT_EQ(s.got, (QStringList{"mensagem:gg", "Desisto"}));
  Stream t;  // a chat line in two writes is one line
  t.Read(QStringLiteral("mensagem:bom "));
  t.Pass(300);
  t.Read(QStringLiteral("jogo"));
  EXPECT_EQ(t.Settled(), QStringList{"mensagem:bom jogo"});
}

TEST(PeerFraming, HeldPartsAreBoundedInSizeAndTime) {
  Stream garbage;  // 1 MB that is no message, then a move
  garbage.Read(QString(1 << 20, QLatin1Char('x')) + QStringLiteral("\x01<b>Jog"));
  EXPECT_TRUE(garbage.got.isEmpty());
  garbage.Read(QStringLiteral("ada:>:>:53(/)37"));
  EXPECT_EQ(garbage.Settled(), QStringList{"Jogada:>:>:53(/)37"});

  Stream longChat;  // a line beyond the longest message is dropped, what follows is not
  longChat.Read(QStringLiteral("mensagem:") + QString(PeerFraming::kLongestMessage, QLatin1Char('a')));
  longChat.Read(QString(1000, QLatin1Char('a')) + QStringLiteral("Desiste:OK"));
  longChat.Read(QString(PeerFraming::kLongestMessage + 10, QLatin1Char('b')));
  longChat.Read(QStringLiteral("Empate:sim"));
  EXPECT_EQ(longChat.Settled(), (QStringList{"Desiste:OK", "Empate:sim"}));

  Stream stale;  // the start of a move whose rest never comes
  stale.Read(QStringLiteral("Jogada:>:>:5"));
  stale.Pass(PeerFraming::kIncompleteMs / 2);
  stale.Read(QStringLiteral("3(/"));
  ASSERT_TRUE(stale.framing.Deadline().has_value());
  EXPECT_EQ(*stale.framing.Deadline(), 1000 + PeerFraming::kIncompleteMs);  // counted from its start
  stale.Pass(PeerFraming::kIncompleteMs / 2);
  EXPECT_FALSE(stale.framing.Deadline().has_value());
  stale.Read(QStringLiteral("Desisto"));
  EXPECT_EQ(stale.got, QStringList{"Desisto"});
}

TEST(PeerFraming, DeadlinesHoldAcrossTheClockWrap) {
  Stream s(0xFFFFFF00u);
  s.Read(QStringLiteral("mensagem:oi"));
  s.Pass(PeerFraming::kSettleMs - 1);
  EXPECT_TRUE(s.got.isEmpty());
  s.Pass(1);
  EXPECT_EQ(s.got, QStringList{"mensagem:oi"});
}

}  // namespace
}  // namespace tabulim
