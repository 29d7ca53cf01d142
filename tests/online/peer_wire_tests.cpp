// One game against a raw socket that speaks the protocol by hand: the exact bytes on
// the wire, the handshake without the colour marker, and hostile or broken input
// (a table of messages, transport oddities, and a seeded random driver).

#include "online_test_support.h"
#include "board/model/fen.h"
#include "protocol/peer_message.h"

#include <QHostAddress>
#include <QRandomGenerator>

#include <algorithm>

namespace tabulim::testing {
namespace {

using Kind = ScriptedMessageBoxes::Kind;

const QByteArray kConfig = "[OPC]\r\nServidor=http://127.0.0.1:1\r\n";
const std::string kStart = "rnbqkbnrpppppppp                                PPPPPPPPRNBQKBNR";

class RawPeer : public ::testing::Test {
 protected:
  // Ana creates the game; the raw socket joins with `nick` and answers the
  // configuration message with "Conectado".
  bool Start(const QByteArray& nick) {
    // As every copy does, whatever its state, the raw peer answers the question at once.
    QObject::connect(&raw, &QTcpSocket::readyRead, [this] {
      const QByteArray read = raw.readAll();
      reads << read;
      if (read == "Na espera?") {
        if (answerProbes) raw.write("To na espera");
        return;
      }
      // The offers to resume and of the promotion piece, which older copies ignore.
      if (read.startsWith("Retomada:1:") || read == "Promocao:1:Oferta") return;
      received += read;
    });
    QObject::connect(&raw, &QTcpSocket::connected, [this, nick] { raw.write(nick); });
    IpWindow(ana).SetPort(0);
    WhenModal(&ana.NewGame(), [this] { PlayByIp(ana.NewGame(), QStringLiteral("Ana"), true); });
    When([this] { return IsListening(ana); },
         [this] { raw.connectToHost(QHostAddress::LocalHost, Control<TWinsock>(ana.Main(), "WS")->LocalPort()); });
    When([this] { return received.startsWith("Config:"); },
         [this] {
           config = received;
           received.clear();
           raw.write("Conectado");
         });
    ana.Main().show();
    return WaitFor([this] {
      return ana.State().Link.Online() && !ana.NewGame().isVisible() && QApplication::activeModalWidget() == nullptr;
    });
  }

  void TearDown() override { Disconnect(ana); }

  // What Ana sent since the last call, once something came.
  QByteArray Next() {
    WaitFor([this] { return !received.isEmpty(); });
    return std::exchange(received, {});
  }

  // Asks the version until the answer comes: proves that Ana still reads and answers,
  // whatever came before (a query glued to earlier bytes matches nothing and is
  // asked again).
  bool StillAnswers() {
    for (int i = 0; i < 20; ++i) {
      received.clear();
      raw.write("Informacao");
      if (WaitFor([this] { return received.contains("mensagem:5.9.1"); }, 250)) return true;
    }
    return false;
  }

  TestGame ana{kConfig};
  QTcpSocket raw;
  QByteArray received;  // all but the questions
  QList<QByteArray> reads;
  bool answerProbes = true;
  QByteArray config;
};

TEST_F(RawPeer, WithoutTheColourMarkerTheCreatorPlaysWhiteAndTheBytesAreExact) {
  ana.Main().Random = [](int n) { return n - 1; };  // Ana's draw says black...
  ASSERT_TRUE(Start("Nick:Raul|||5"));
  EXPECT_EQ(config, "Config:Ana(#!)2(#!)4(#!)5(#!)A");
  EXPECT_FALSE(ana.State().Link.PeerNegotiatesColour());
  EXPECT_EQ(ana.State().OpponentName, "Raul");
  // ...but without the marker the side that accepted the connection plays white.
  EXPECT_FALSE(BoardOf(ana.Main())->WhiteOnTop());
  ASSERT_TRUE(Control<QFrame>(ana.Main(), "Panel1")->isEnabled());

  DragPiece(*BoardOf(ana.Main()), Square::E2, Square::E4);
  EXPECT_EQ(Next(), "Jogada:>:>:53(/)37");
  raw.write("Jogada:>:>:13(/)29");
  ASSERT_TRUE(WaitFor([&] { return At(ana, Square::E5) == 'p'; }));
  EXPECT_TRUE(Control<QFrame>(ana.Main(), "Panel1")->isEnabled());

  // Windows-1252 both ways, any case of the chat prefix.
  raw.write("MENSAGEM:Ol\xe1, Jo\xe3o");
  ASSERT_TRUE(WaitFor(
      [&] { return Control<QPlainTextEdit>(ana.Main(), "Memo1")->toPlainText().contains("Raul diz: Olá, João"); }));
  Control<QLineEdit>(ana.Main(), "Edit3")->setText(QStringLiteral("Até já"));
  Click(Control<QPushButton>(ana.Main(), "SpeedButton9"));
  EXPECT_EQ(Next(), "mensagem:At\xe9 j\xe1");
  raw.write("Informacao");
  EXPECT_EQ(Next(), "mensagem:5.9.1");
}

// An older copy never answers the offer of the promotion piece (which comes alone in its
// read): the player's chooser then offers the queen alone and says why, only the move
// goes on the wire, and the copy's own promotions are queens.
TEST_F(RawPeer, AnOlderCopyGetsAQueenAndTheChooserOffersOnlyTheQueen) {
  ana.Main().Random = [](int) { return 0; };  // Ana white
  ASSERT_TRUE(Start("Nick:Raul|||5|||A"));
  ASSERT_TRUE(WaitFor([&] { return reads.contains("Promocao:1:Oferta"); })) << "the offer, alone in its read";
  EXPECT_FALSE(ana.Main().Session().PromotionAgreed());

  TChessBrd& board = *BoardOf(ana.Main());
  LoadFen(board, "8/P7/8/8/8/7k/6p1/K7 w - - 0 40");
  DragPiece(board, Square::A7, Square::A8);
  PromotionChooser* chooser = board.Chooser();
  ASSERT_NE(chooser, nullptr);
  EXPECT_EQ(chooser->Offer().pieces, "q");
  EXPECT_EQ(chooser->Offer().note, "O jogo do adversário é de uma versão antiga: só aceita a promoção a dama.");
  QTest::keyClick(chooser, Qt::Key_C);
  ASSERT_EQ(board.Chooser(), chooser) << "no knight for an older copy";
  QTest::keyClick(chooser, Qt::Key_D);
  EXPECT_EQ(At(ana, Square::A8), 'Q');
  EXPECT_EQ(Next(), "Jogada:>:>:9(/)1");

  raw.write("Jogada:>:>:55(/)63");
  ASSERT_TRUE(WaitFor([&] { return At(ana, Square::G1) == 'q'; }));
  for (const QByteArray& read : reads) EXPECT_FALSE(read.contains("Promocao:1:Peca")) << read.toStdString();
}

// The question that finds a silent peer is one that copies without it already answer;
// it always comes alone in its read, and our messages wait behind it until answered.
TEST_F(RawPeer, AnOlderCopyAnswersTheQuestionAndASilentOneIsLost) {
  ana.Main().Random = [](int) { return 0; };  // Ana white
  ASSERT_TRUE(Start("Nick:Raul|||5|||A"));
  // Asked soon, with all the time to answer.
  ana.Main().SetPeerLiveness({200, 60000, 60000, 50});
  answerProbes = false;
  ASSERT_TRUE(WaitFor([&] { return reads.contains("Na espera?"); }));
  DragPiece(*BoardOf(ana.Main()), Square::E2, Square::E4);
  EXPECT_EQ(At(ana, Square::E4), 'P');
  EXPECT_TRUE(received.isEmpty());  // held behind the question
  raw.write("To na espera");
  EXPECT_EQ(Next(), "Jogada:>:>:53(/)37");
  raw.write("Jogada:>:>:13(/)29");
  ASSERT_TRUE(WaitFor([&] { return At(ana, Square::E5) == 'p'; }));
  for (const QByteArray& read : reads) {
    if (read.contains("Na espera?")) {
      EXPECT_EQ(read, "Na espera?");
    }
    if (read.contains("Retomada:")) {  // the offer, alone too
      EXPECT_TRUE(read.startsWith("Retomada:1:") && read.size() == 43) << read.toStdString();
    }
  }
  EXPECT_TRUE(ana.State().Link.Online());

  // Now Raul says nothing, and the line stays open.
  ana.Main().SetPeerLiveness({200, 300, 50, 50});
  WhenModal(&ana.NewGame(), [&] { Click(Control<QLabel>(ana.NewGame(), "Label8")); });
  // The notice comes after the series has ended, and the dialog after the notice.
  ASSERT_TRUE(WaitFor([&] {
    return !ana.State().Link.Online() && !ana.boxes.Texts(Kind::Inform).isEmpty() && !ana.NewGame().isVisible();
  })) << "the notice and the new game dialog closed";
  EXPECT_EQ(ana.boxes.Texts(Kind::Inform), QStringList{"A conexão com o adversário caiu."});
}

TEST_F(RawPeer, HostileMessagesChangeNothing) {
  ana.Main().Random = [](int n) { return n - 1; };  // Ana black, the raw peer white
  ASSERT_TRUE(Start("Nick:Raul|||5|||A"));
  ASSERT_TRUE(BoardOf(ana.Main())->WhiteOnTop());
  ASSERT_FALSE(Control<QFrame>(ana.Main(), "Panel1")->isEnabled());

  const char* const kHostile[] = {
      "Jogada:>:>:",         // no fields
      "Jogada:>:>:53",       // one field
      "Jogada:>:>:53(/)",    // empty destination
      "Jogada:>:>:e2(/)e4",  // not numbers
      "Jogada:>:>:0(/)37",   // outside 1 to 64
      "Jogada:>:>:53(/)65",
      "Jogada:>:>:-11(/)37",
      "Jogada:>:>:53(/)99999999999999999999",
      "Jogada:>:>:53(/)29",  // refused by the board
      "Jogada:>:>:13(/)29",  // Ana's own pawn
      "Jogada:>:>:53(/)53",
      "Jogada:>:>:0x35(/)0x25",
      "jogada:>:>:53(/)37",  // the move prefix is case-sensitive
      "Jogada:>:53(/)37",
      "Desisto ",
      "Empate:SIM",
      "Conectado ",
      "",
      "\xff\xfe\x01\x7f",
      "Config",
      "Nick",
  };
  for (const char* text : kHostile) {
    SCOPED_TRACE(text);
    ana.Main().HandleMessage(QString::fromLatin1(text));
    EXPECT_EQ(BoardOf(ana.Main())->Position(), kStart);
    EXPECT_TRUE(BoardOf(ana.Main())->WhiteToMove());
    EXPECT_FALSE(ana.State().MoveFromPeer);
    EXPECT_FALSE(Control<QFrame>(ana.Main(), "Panel1")->isEnabled());
    EXPECT_TRUE(ana.State().Link.Online());
    EXPECT_TRUE(ana.boxes.Boxes().empty());
  }
  // The peer's real move still goes through, and a move of Ana's pieces on her turn does not.
  ana.Main().HandleMessage(QStringLiteral("Jogada:>:>:53(/)37"));
  EXPECT_EQ(At(ana, Square::E4), 'P');
  EXPECT_TRUE(Control<QFrame>(ana.Main(), "Panel1")->isEnabled());
  ana.Main().HandleMessage(QStringLiteral("Jogada:>:>:13(/)29"));
  EXPECT_EQ(At(ana, Square::E7), 'p');
  EXPECT_FALSE(ana.State().MoveFromPeer);
  EXPECT_TRUE(Control<QFrame>(ana.Main(), "Panel1")->isEnabled());
  EXPECT_EQ(Control<QListWidget>(ana.Main(), "ListBox1")->count(), 1);
}

TEST_F(RawPeer, SplitGluedOversizedAndBinaryReadsDoNoHarm) {
  ana.Main().Random = [](int n) { return n - 1; };
  ASSERT_TRUE(Start("Nick:Raul|||5|||A"));
  // A move split over two writes 300 ms apart is one move.
  raw.write("Jogada:>:>:5");
  raw.flush();
  QTest::qWait(300);
  raw.write("3(/)37");
  ASSERT_TRUE(WaitFor([&] { return At(ana, Square::E4) == 'P'; }));
  DragPiece(*BoardOf(ana.Main()), Square::E7, Square::E5);
  ASSERT_EQ(Next(), "Jogada:>:>:13(/)29");
  // A move and a chat line in one read are both taken.
  raw.write("Jogada:>:>:63(/)46mensagem:oi");
  ASSERT_TRUE(
      WaitFor([&] { return Control<QPlainTextEdit>(ana.Main(), "Memo1")->toPlainText().contains("Raul diz: oi"); }));
  EXPECT_EQ(At(ana, Square::F3), 'N');
  EXPECT_TRUE(ana.boxes.Boxes().empty());
  // Far more than any message, then every byte value.
  raw.write("mensagem:" + QByteArray(3 * 1024 * 1024, 'x'));
  ASSERT_TRUE(StillAnswers());
  QByteArray bytes;
  for (int i = 0; i < 256; ++i) bytes += char(i);
  raw.write("mensagem:" + bytes);
  ASSERT_TRUE(StillAnswers());
  EXPECT_LE(Control<QPlainTextEdit>(ana.Main(), "Memo1")->document()->blockCount(), 2000);
  EXPECT_TRUE(ana.State().Link.Online());
  EXPECT_FALSE(ana.State().MoveFromPeer);
  // The game is intact.
  DragPiece(*BoardOf(ana.Main()), Square::B8, Square::C6);
  ASSERT_TRUE(WaitFor([&] { return received.contains("Jogada:>:>:2(/)19"); }));  // after late version answers
  raw.write("Jogada:>:>:62(/)26");
  ASSERT_TRUE(WaitFor([&] { return At(ana, Square::B5) == 'B'; }));
  EXPECT_TRUE(Control<QFrame>(ana.Main(), "Panel1")->isEnabled());
}

// A seeded random driver: messages built from the protocol's own prefixes, separators,
// numbers and stray bytes, mixed with real moves of both sides. A failure names its
// seed; TABULIM_SEED replays it.
TEST_F(RawPeer, RandomMessagesNeverBreakTheGame) {
  ana.Main().Random = [](int n) { return n - 1; };
  ASSERT_TRUE(Start("Nick:Raul|||5|||A"));
  ana.boxes.onUnexpected = [](const QString&) {};  // unanswered confirmations say No
  BoardOf(ana.Main())->SetAnimateMoves(false);     // many moves, no slides

  // Every head the protocol knows, and none.
  QStringList prefixes{QString()};
  for (const PeerHead& head : PeerHeads()) prefixes << head.text;
  static const char* const kPieces[] = {"(/)", "|||", "(#!)", "A", "5", "##", " ", "-", "1"};
  const quint32 seed = qEnvironmentVariableIsSet("TABULIM_SEED") ? quint32(qEnvironmentVariableIntValue("TABULIM_SEED"))
                                                                 : QRandomGenerator::system()->generate() & 0x7fffffff;
  SCOPED_TRACE("TABULIM_SEED=" + std::to_string(seed));
  QRandomGenerator random(seed);
  TChessBrd& board = *BoardOf(ana.Main());
  const auto legalMoves = [&] {
    std::vector<std::pair<int, int>> moves;
    for (int from = 1; from <= 64; ++from)
      for (int to = 1; to <= 64; ++to)
        if (board.IsLegalMove(Square(from), Square(to))) moves.emplace_back(from, to);
    return moves;
  };

  constexpr int kMessages = 600;
  int messages = 0;
  int peerMoves = 0;
  while (messages < kMessages) {
    QString message;
    const auto choice = random.bounded(10);
    if (choice < 3) {
      // A real move of whichever side is to move: the peer's by message, Ana's on her board.
      const auto moves = legalMoves();
      if (moves.empty()) {
        board.NewGame();
        continue;
      }
      const auto [from, to] = moves[random.bounded(int(moves.size()))];
      if (board.WhiteToMove() == board.WhiteOnTop()) {
        message = QStringLiteral("Jogada:>:>:%1(/)%2").arg(from).arg(to);
        ++peerMoves;
      } else {
        board.MakeMove(Square(from), Square(to));
        continue;
      }
    } else {
      message = prefixes[random.bounded(int(prefixes.size()))];
      const int parts = random.bounded(6);
      for (int i = 0; i < parts; ++i) {
        switch (random.bounded(3)) {
          case 0: message += QString::fromLatin1(kPieces[random.bounded(int(std::size(kPieces)))]); break;
          case 1: message += QString::number(random.bounded(-3, 70)); break;
          default: message += QChar(random.bounded(256)); break;
        }
      }
    }
    ana.Main().HandleMessage(message);
    ++messages;
    const std::string position = board.Position();
    ASSERT_EQ(std::count(position.begin(), position.end(), 'K'), 1) << message.toStdString();
    ASSERT_EQ(std::count(position.begin(), position.end(), 'k'), 1) << message.toStdString();
    ASSERT_FALSE(ana.State().MoveFromPeer) << message.toStdString();
    ASSERT_TRUE(ana.State().Link.Online()) << message.toStdString();
    // A mate or a draw closes the window for the pause before the next game, and only for it.
    ASSERT_TRUE(WaitFor([&] { return ana.Main().isEnabled(); })) << message.toStdString();
    if (messages % 50 == 0) QCoreApplication::processEvents();
  }
  EXPECT_GT(peerMoves, 20);
  received.clear();
  EXPECT_TRUE(StillAnswers());
}

}  // namespace
}  // namespace tabulim::testing
