#include "protocol/peer_framing.h"

#include <gtest/gtest.h>

#include "protocol/peer_message.h"

#include <QRandomGenerator>

#include <set>
#include <utility>

namespace tabulim {
namespace {

// One connection's stream on a scripted clock: reads go in, messages come out, and the
// clock only moves when a test says so.
struct Stream {
  explicit Stream(std::uint32_t start = 1000) : now(start) {}

  void Read(const QString& text) { Take(framing.Feed(text, now)); }
  void Pass(std::uint32_t ms) {
    now += ms;
    Take(framing.Expire(now));
  }
  // Lets every held message reach its deadline.
  QStringList Settled() {
    while (const auto deadline = framing.Deadline()) {
      now = *deadline;
      Take(framing.Expire(now));
    }
    return got;
  }
  // As a chat shows them: an amended line takes the place of the last one.
  void Take(const QStringList& messages) {
    if (const QString amended = framing.TakeAmended(); !amended.isEmpty()) {
      ++amends;
      if (got.isEmpty()) ADD_FAILURE() << "nothing to amend";
      else got.last() = amended;
    }
    got += messages;
  }

  PeerFraming framing;
  std::uint32_t now;
  QStringList got;
  int amends = 0;
};

// A whole message of each head, as another copy sends it.
QString Sample(const PeerHead& head) {
  const QString token = QStringLiteral("0123456789abcdef0123456789abcdef");
  switch (head.kind) {
    case PeerMessage::Kind::Nick: return QStringLiteral("Nick:Zé|||5|||A");
    case PeerMessage::Kind::Config: return QStringLiteral("Config:Zé(#!)1(#!)4(#!)5(#!)A");
    case PeerMessage::Kind::Begin: return QStringLiteral("Comeca:já");
    case PeerMessage::Kind::Chat: return QStringLiteral("Mensagem: x");
    case PeerMessage::Kind::Move: return QStringLiteral("Jogada:>:>:53(/)37");
    case PeerMessage::Kind::ResumeOffer: return PeerMessage::ResumeOffer(token);
    case PeerMessage::Kind::Resume: return PeerMessage::Resume(token);
    case PeerMessage::Kind::ResumeState: return QStringLiteral("Retomada:Estado:3:12:0123456789abcdef:B");
    default: return head.text;
  }
}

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

// What the player types is one line, whatever heads it holds: in one read, split by TCP
// anywhere but right before the head a moment later, or after the line was shown. A
// head after a blank, or right after the chat's own head, is text.
TEST(PeerFraming, AChatLineHoldingAnyHeadStaysOneLine) {
  for (const PeerHead& head : PeerHeads()) {
    if (head.shape == PeerHead::Shape::Move) continue;  // below: a move always cuts
    const QString inner = Sample(head);
    for (const QString& line : {QStringLiteral("mensagem:veja ") + inner, QStringLiteral("mensagem:") + inner,
                                QStringLiteral("mensagem:eu digo ") + inner + QStringLiteral(" agora")}) {
      SCOPED_TRACE(line.toStdString());
      Stream whole;
      whole.Read(line);
      EXPECT_EQ(whole.Settled(), QStringList{line});
      const qsizetype headAt = line.indexOf(inner, 9);
      for (qsizetype cut = 1; cut < line.size(); ++cut) {
        if (cut == headAt) continue;  // a read that begins with a head begins a message
        for (const std::uint32_t pause : {100u, PeerFraming::kSettleMs + 200}) {
          Stream split;
          split.Read(line.left(cut));
          split.Pass(pause);
          split.Read(line.mid(cut));
          EXPECT_EQ(split.Settled(), QStringList{line}) << "cut at " << cut << " after " << pause << " ms";
        }
      }
    }
  }
}

// Messages glued to a chat line in one read are cut off where nothing but whole messages
// follows the head, and the head follows text directly; otherwise the read is one line.
TEST(PeerFraming, InsideOneReadAChatLineIsCutOnlyBeforeWholeMessages) {
  struct Case {
    const char* wire;
    QStringList messages;
  };
  const Case cases[] = {
      {"mensagem:okEmpate:sim", {"mensagem:ok", "Empate:sim"}},
      {"mensagem:ggDesisto", {"mensagem:gg", "Desisto"}},
      {"mensagem:ok Empate:sim", {"mensagem:ok Empate:sim"}},
      {"mensagem:(Empate:sim)", {"mensagem:(Empate:sim)"}},
      {"mensagem:x-Nick:Zé", {"mensagem:x-Nick:Zé"}},
      {"mensagem:x-Nick:Zé|||5|||AConectado", {"mensagem:x-", "Nick:Zé|||5|||A", "Conectado"}},
      {"mensagem:Meu Nick: Zé", {"mensagem:Meu Nick: Zé"}},
      {"mensagem:veja a Mensagem: x", {"mensagem:veja a Mensagem: x"}},
      {"mensagem:aDesiste:OKJogada:>:>:5", {"mensagem:a", "Desiste:OK"}},  // the move's rest never came
      {"mensagem:oi Jogada:>:>:53(/)37", {"mensagem:oi ", "Jogada:>:>:53(/)37"}},
      {"mensagem:oiDesisto!", {"mensagem:oiDesisto!"}},
  };
  for (const Case& c : cases) {
    Stream s;
    s.Read(QString::fromUtf8(c.wire));
    EXPECT_EQ(s.Settled(), c.messages) << c.wire;
  }
}

// A read without a head continues the chat line before it, even after it was shown; a
// read with one ends it. The line is amended once per late part, never doubled.
TEST(PeerFraming, TheLateRestOfAChatLineAmendsIt) {
  Stream s;
  s.Read(QStringLiteral("mensagem:bom "));
  s.Pass(PeerFraming::kSettleMs);
  EXPECT_EQ(s.got, QStringList{"mensagem:bom "});
  s.Pass(2000);
  s.Read(QStringLiteral("jo"));
  s.Pass(PeerFraming::kSettleMs);
  s.Read(QStringLiteral("goJogada:>:>:53(/)37"));
  EXPECT_EQ(s.got, (QStringList{"mensagem:bom jogo", "Jogada:>:>:53(/)37"}));
  EXPECT_EQ(s.amends, 2);
  s.Read(QStringLiteral("perdido"));  // after a move: not ours, skipped
  s.Read(QStringLiteral("mensagem:a"));
  s.Pass(PeerFraming::kSettleMs);
  s.Read(QStringLiteral("Desisto"));
  s.Read(QStringLiteral("b"));
  EXPECT_EQ(s.Settled(), (QStringList{"mensagem:bom jogo", "Jogada:>:>:53(/)37", "mensagem:a", "Desisto"}));
  EXPECT_EQ(s.amends, 2);
}

// A move whose target has one digit and ends the read is taken at once when no longer
// move from its square is playable, within a few milliseconds when both are, and waits
// for its digit when only a longer one is.
TEST(PeerFraming, AMoveEndingAReadWaitsOnlyForADigitThatCanCome) {
  struct Case {
    const char* name;
    std::set<std::pair<int, int>> playable;
    std::uint32_t waits;
  };
  const Case cases[] = {
      {"only it is playable", {{61, 3}}, 0},
      {"a longer one too", {{61, 3}, {61, 37}}, PeerFraming::kMoveSettleMs},
      {"neither", {}, PeerFraming::kSettleMs},
      {"only a longer one", {{61, 37}}, PeerFraming::kSettleMs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stream s;
    s.framing.movePlayable = [&c](int from, int to) { return c.playable.count({from, to}) > 0; };
    s.Read(QStringLiteral("Jogada:>:>:61(/)3"));
    if (c.waits > 0) s.Pass(c.waits - 1);
    EXPECT_TRUE(s.got.isEmpty() == (c.waits > 0));
    if (c.waits > 0) s.Pass(1);
    EXPECT_EQ(s.got, QStringList{"Jogada:>:>:61(/)3"});
    EXPECT_LE(PeerFraming::kMoveSettleMs, 50u);
  }
  Stream split;  // the digit that does come, later than the short wait
  split.framing.movePlayable = [](int from, int to) { return from == 53 && to == 37; };
  split.Read(QStringLiteral("Jogada:>:>:53(/)3"));
  split.Pass(300);
  split.Read(QStringLiteral("7"));
  EXPECT_EQ(split.Settled(), QStringList{"Jogada:>:>:53(/)37"});
}

}  // namespace
}  // namespace tabulim
