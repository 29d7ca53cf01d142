// Our messages as an older copy of the game reads them: it takes every arrival on its
// socket for exactly one message and matches it whole, with no framing. Whatever we
// hold back and release, and however fast the player acts, each message must reach it
// alone: two in one read match nothing and both are lost.

#include "online_test_support.h"

#include <QHostAddress>
#include <QRegularExpression>

#include <string>
#include <vector>

namespace tabulim::testing {
namespace {

const QByteArray kConfig = "[OPC]\r\nServidor=http://127.0.0.1:1\r\n";

// Ana creates the game by IP; the older copy, Raul, connects with a raw socket, sends
// its nick with the colour marker and answers as such a copy does, read by read.
struct OlderCopyPeer {
  OlderCopyPeer() {
    QObject::connect(&raw, &QTcpSocket::readyRead, [this] {
      const QByteArray read = raw.readAll();  // one arrival: one message
      reads << read;
      if (read.startsWith("Config:")) raw.write("Conectado");
      if (read == "Na espera?" && answerProbes) raw.write("To na espera");
      if (onRead) onRead(read);
    });
    QObject::connect(&raw, &QTcpSocket::connected, [this] { raw.write("Nick:Raul|||5|||A"); });
  }

  bool Start() {
    ana.Main().Random = [](int) { return 0; };  // Ana white
    IpWindow(ana).SetPort(0);
    WhenModal(&ana.NewGame(), [this] { PlayByIp(ana.NewGame(), QStringLiteral("Ana"), true); });
    When([this] { return IsListening(ana); },
         [this] { raw.connectToHost(QHostAddress::LocalHost, Control<TWinsock>(ana.Main(), "WS")->LocalPort()); });
    ana.Main().show();
    return WaitFor([this] {
      return ana.State().Link.Online() && !ana.NewGame().isVisible() && QApplication::activeModalWidget() == nullptr;
    });
  }

  // What Raul read after the handshake, leaving out the two messages that must come
  // alone and that it ignores or answers: the offer to resume and the question.
  std::vector<std::string> GameReads() const {
    static const QRegularExpression offer(QStringLiteral("^Retomada:1:[0-9a-f]{32}$"));
    std::vector<std::string> game;
    for (const QByteArray& read : reads) {
      if (read.startsWith("Config:") || read == "Na espera?" || offer.match(QString::fromLatin1(read)).hasMatch())
        continue;
      game.push_back(read.toStdString());
    }
    return game;
  }

  void Move(Square from, Square to) { DragPiece(*BoardOf(ana.Main()), from, to); }
  void Say(const QString& text) {
    Control<QLineEdit>(ana.Main(), "Edit3")->setText(text);
    Click(Control<QPushButton>(ana.Main(), "SpeedButton9"));
  }
  bool Seen(const QByteArray& read) const { return reads.contains(read); }

  TestGame ana{kConfig};
  QTcpSocket raw;
  QList<QByteArray> reads;
  bool answerProbes = true;
  std::function<void(const QByteArray&)> onRead;
};

bool IsOffer(const QByteArray& read) { return read.startsWith("Retomada:1:"); }

TEST(OlderCopy, EveryMessageArrivesAloneAndNoneIsLost) {
  using Liveness = PeerSession::Liveness;
  struct Case {
    const char* name;
    Liveness liveness;
    std::function<void(OlderCopyPeer&)> play;
    std::vector<std::string> expected;
  };
  // Asked soon after a silence, the question kept waiting until Raul answers.
  const Liveness probing{200, 60000, 60000, 100};
  const Case cases[] = {
      {"a move and a chat line within the resume hold",
       Liveness{8000, 10000, 1500, 100},
       [](OlderCopyPeer& p) {
         When([&p] { return std::any_of(p.reads.begin(), p.reads.end(), IsOffer); },
              [&p] {
                p.Move(Square::E2, Square::E4);
                p.Say(QStringLiteral("bom jogo"));
              });
       },
       {"Jogada:>:>:53(/)37", "mensagem:bom jogo"}},
      {"two held messages",
       probing,
       [](OlderCopyPeer& p) {
         p.answerProbes = false;
         When([&p] { return p.Seen("Na espera?"); },
              [&p] {
                p.Move(Square::E2, Square::E4);
                p.Say(QStringLiteral("oi"));
                QTimer::singleShot(300, &p.raw, [&p] { p.raw.write("To na espera"); });
              });
       },
       {"Jogada:>:>:53(/)37", "mensagem:oi"}},
      {"a chat burst",
       Liveness{},
       [](OlderCopyPeer& p) {
         for (const char* line : {"um", "dois", "três"}) p.Say(QString::fromUtf8(line));
       },
       {"mensagem:um", "mensagem:dois", "mensagem:tr\xeas"}},
      {"a probe with a move in flight",
       probing,
       [](OlderCopyPeer& p) {
         p.Move(Square::E2, Square::E4);
         p.answerProbes = false;
         // Raul's move crosses the question; the answer follows a while later.
         p.onRead = [&p](const QByteArray& read) {
           if (read != "Na espera?" || !p.Seen("Jogada:>:>:53(/)37")) return;
           p.onRead = nullptr;
           p.raw.write("Jogada:>:>:13(/)29");
           QTimer::singleShot(300, &p.raw, [&p] { p.raw.write("To na espera"); });
         };
         When([&p] { return At(p.ana, Square::E5) == 'p'; }, [&p] { p.Move(Square::G1, Square::F3); });
       },
       {"Jogada:>:>:53(/)37", "Jogada:>:>:63(/)46"}},
      {"a resignation right after a move",
       Liveness{},
       [](OlderCopyPeer& p) {
         p.onRead = [&p](const QByteArray& read) {
           if (read != "Jogada:>:>:53(/)37") return;
           p.onRead = nullptr;
           p.raw.write("Jogada:>:>:13(/)29");
           p.raw.flush();
           p.raw.write("Desisto");
         };
         p.Move(Square::E2, Square::E4);
         // The next game begins with Ana white: she moves at once.
         When(
             [&p] {
               return p.ana.State().LocalScore == 1 && At(p.ana, Square::E2) == 'P' &&
                      Control<QFrame>(p.ana.Main(), "Panel1")->isEnabled();
             },
             [&p] { p.Move(Square::D2, Square::D4); });
       },
       {"Jogada:>:>:53(/)37", "Desiste:OK", "Jogada:>:>:52(/)36"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OlderCopyPeer p;
    p.ana.boxes.onUnexpected = [](const QString&) {};
    ASSERT_TRUE(p.Start()) << "the handshake";
    p.ana.Main().SetPeerLiveness(c.liveness);
    c.play(p);
    WaitFor([&] { return p.GameReads().size() >= c.expected.size(); });
    EXPECT_EQ(p.GameReads(), c.expected);
    for (const QByteArray& read : p.reads) {
      if (read.contains("Na espera?")) {
        EXPECT_EQ(read, "Na espera?");
      }
      if (read.contains("Retomada:")) {
        EXPECT_TRUE(IsOffer(read) && read.size() == 43) << read.toStdString();
      }
    }
    EXPECT_FALSE(p.ana.Main().Session().ResumeAgreed());
    Disconnect(p.ana);
  }
}

}  // namespace
}  // namespace tabulim::testing
