// Two on-line sessions joined by a scripted wire on one scripted clock: the connection
// is cut at chosen points and must come back to the same game, or end as the player
// expects. No sockets, no widgets; the boards are lists of moves.

#include "game/peer_session.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace tabulim {
namespace {

struct Pair;

// One copy of the game: its state, its board (the moves of the current game), what the
// player saw, and its one connection.
struct Side final : PeerView, PeerTransport {
  Side(Pair& pair, bool listens) : pair(pair), listens(listens) {}

  // --- PeerTransport ---
  void Send(const QString& message) override;
  void Close() override;

  // --- PeerView ---
  void SeriesStarted() override {}
  void ScoreChanged() override {}
  void ChatReceived(const QString& line) override { shown << line; }
  void ChatAmended(const QString& line) override { shown << QStringLiteral("amended: ") + line; }
  bool PlayPeerMove(int from, int to, char promotion) override;
  void SetBoardEnabled(bool enabled) override { boardEnabled = enabled; }
  void NextGameKeepingColours(const QString& status, bool) override {
    board.clear();
    boardEnabled = session.MayAct();
    shown << QStringLiteral("next game: ") + status;
  }
  void ShowStatus(const QString& text) override { status = text; }
  void Inform(const QString& text) override { shown << QStringLiteral("box: ") + text; }
  void Ask(const QString& text, std::function<void(bool)> answer) override {
    shown << QStringLiteral("question: ") + text;
    questions.push_back(std::move(answer));
  }
  void SeriesEnded(SeriesEnd why, const QString& notice) override {
    ended = why;
    shown << QStringLiteral("end: ") + notice;
  }
  QString PositionKey() const override { return (twisted ? QStringLiteral("x") : QString()) + board.join(','); }
  void Reconnect() override;
  void RestartGame(bool white, const QString& status) override {
    board.clear();
    boardEnabled = session.MayAct();
    restartedWhite = white;
    shown << QStringLiteral("restart: ") + status;
  }

  // The local player's move; a mating one ends the game and the next begins after the
  // pause, colours swapped, as the window does.
  void Move(int from, int to, bool mates = false) {
    board << QStringLiteral("%1-%2").arg(from).arg(to);
    session.LocalMoved(from, to);
    if (mates) Mated();
  }
  // The local player's promotion to `piece`.
  void Promote(int from, int to, char piece) {
    board << QStringLiteral("%1-%2=%3").arg(from).arg(to).arg(QLatin1Char(piece));
    session.LocalMoved(from, to, piece);
  }
  void Mated() {
    session.GameOver();
    beginAt = now() + 4000;
  }
  std::uint32_t now() const;

  Pair& pair;
  const bool listens;
  SeriesRecord state;
  LinkState link;
  std::uint32_t* clockNow = nullptr;
  ScriptedClock clock{[this] { return *clockNow; }};
  Side* other = nullptr;
  struct Unused final : PeerTransport {
    void Send(const QString&) override { ADD_FAILURE() << "the second link is never used here"; }
    void Close() override {}
  } link2;
  PeerSession session{link, state, *this, clock, *this, link2};

  QStringList board;
  QStringList shown;
  QStringList sent;  // every message, whoever was listening
  QString status;
  bool boardEnabled = false;
  bool twisted = false;    // the board went its own way: positions differ
  QString mateOn;          // the peer's move that mates this side
  bool whiteNext = false;  // this side's colour in the next game after a mate
  std::optional<std::uint32_t> beginAt;
  std::vector<std::function<void(bool)>> questions;
  std::optional<SeriesEnd> ended;
  std::optional<bool> restartedWhite;
  bool listening = false;
  bool ownNetworkDown = false;  // this side's attempts fail on its own network
  QString serverDown;           // ...or at this server, which no longer answers
  int closes = 0;
  int attempts = 0;
};

// The wire: delivers in order while the connection is up, loses everything when cut.
struct Pair {
  Pair() {
    ana.clockNow = bia.clockNow = &now;
    ana.other = &bia;
    bia.other = &ana;
  }

  // Bia calls Ana, the handshake runs, Ana plays white, and the two agree on resuming
  // and on the choice of the promotion piece.
  void Start(bool biaKnowsResuming = true, bool biaKnowsPromotion = true) {
    ana.state.LocalName = QStringLiteral("Ana");
    bia.state.LocalName = QStringLiteral("Bia");
    for (Side* side : {&ana, &bia}) {
      side->state.VersionMajor = 5;
      side->link.Requested();
    }
    ASSERT_TRUE(ana.link.Accepted(1));
    ASSERT_TRUE(bia.link.Called(1));
    ana.session.Random = [](int) { return 0; };
    up = true;
    oldBia = !biaKnowsResuming;
    biaPromotesToQueens = !biaKnowsPromotion;
    bia.session.SendNick(1, true);
    Flow();
    ASSERT_TRUE(ana.link.Online() && bia.link.Online());
    ana.session.GameBegins(true);
    bia.session.GameBegins(false);
    ana.whiteNext = false;
    bia.whiteNext = true;
    // The offers (resuming, then the promotion piece) go one by one on a quiet line, and
    // nothing follows each for a while.
    Pass(5000);
    ASSERT_EQ(ana.session.ResumeAgreed(), biaKnowsResuming);
    ASSERT_EQ(bia.session.ResumeAgreed(), biaKnowsResuming);
  }

  void Flow() {
    for (int n = 0; !wire.empty(); ++n) {
      ASSERT_LT(n, 1000) << "the two sides never stop talking";
      auto [to, message] = wire.front();
      wire.erase(wire.begin());
      if (to == &bia && oldBia && message.startsWith(QStringLiteral("Retomada:"))) continue;  // ignored
      if (to == &bia && biaPromotesToQueens && message.startsWith(QStringLiteral("Promocao:"))) continue;
      to->session.Received(1, message);
    }
  }

  void Pass(std::uint32_t ms) {
    for (std::uint32_t step = 0; step < ms; step += 250) {
      now += 250;
      for (Side* side : {&ana, &bia}) {
        if (side->beginAt && static_cast<std::int32_t>(now - *side->beginAt) >= 0) {
          side->beginAt.reset();
          side->board.clear();
          side->session.GameBegins(side->whiteNext);
          side->boardEnabled = side->session.MayAct();
          side->whiteNext = !side->whiteNext;
        }
        side->session.Tick();
      }
      Flow();
    }
  }

  // The connection drops; each side finds out from its socket (or later, from silence).
  void Cut(bool anaSees = true, bool biaSees = true) {
    up = false;
    wire.clear();
    if (anaSees) ana.session.Closed(1, true);
    if (biaSees) bia.session.Closed(1, true);
  }

  // Until both play again, at most `ms`.
  bool Resumes(std::uint32_t ms = 30000) {
    for (std::uint32_t waited = 0; waited < ms; waited += 250) {
      if (!ana.session.Reconnecting() && !bia.session.Reconnecting()) return true;
      Pass(250);
    }
    return false;
  }

  std::uint32_t now = 0xFFFFC000u;  // the deadlines cross the clock's wrap
  Side ana{*this, true};
  Side bia{*this, false};
  std::vector<std::pair<Side*, QString>> wire;
  bool up = false;
  bool reachable = true;             // a new connection can be made
  bool oldBia = false;               // Bia is an older copy that ignores what it does not know
  bool biaPromotesToQueens = false;  // ...or one that knows resuming but not the promotion piece
  Side* intruded = nullptr;
};

std::uint32_t Side::now() const { return *clockNow; }

void Side::Send(const QString& message) {
  sent << message;
  if (pair.up && !pair.intruded) pair.wire.emplace_back(other, message);
}

// What was sent before still arrives.
void Side::Close() {
  ++closes;
  pair.up = false;
  pair.intruded = nullptr;
}

bool Side::PlayPeerMove(int from, int to, char promotion) {
  const QString move = QStringLiteral("%1-%2").arg(from).arg(to) +
                       (promotion ? QStringLiteral("=") + QLatin1Char(promotion) : QString());
  board << move;
  if (move == mateOn) Mated();
  return true;
}

// Ana listens again; Bia calls, and gets through once Ana listens and the way is open.
void Side::Reconnect() {
  ++attempts;
  if (listens) {
    listening = true;
    return;
  }
  if (ownNetworkDown || !pair.reachable || !other->listening) return session.AttemptFailed(ownNetworkDown, serverDown);
  other->listening = false;
  pair.up = true;
  other->session.AttemptConnected(1);
  session.AttemptConnected(1);
}

int TokenMessages(const Side& side, const QString& token) {
  int n = 0;
  for (const QString& m : side.sent) n += m.contains(token);
  return n;
}

TEST(Resume, TheTwoCopiesAgreeOnceAndTheTokenTravelsOnlyInItsMessages) {
  Pair p;
  p.Start();
  QString offer;
  for (const QString& m : p.ana.sent)
    if (m.startsWith(QStringLiteral("Retomada:1:"))) offer = m;
  const QString token = offer.mid(11);
  ASSERT_EQ(token.size(), 32);
  EXPECT_EQ(TokenMessages(p.ana, token), 1);
  EXPECT_EQ(TokenMessages(p.bia, token), 0);
  EXPECT_EQ(p.bia.sent.count(QStringLiteral("Retomada:1:OK")), 1);

  p.ana.Move(53, 37);
  p.Flow();
  p.Cut();
  ASSERT_TRUE(p.Resumes());
  EXPECT_EQ(TokenMessages(p.bia, token), 1);  // the caller's knock
  EXPECT_EQ(TokenMessages(p.ana, token), 1);
  for (const Side* side : {&p.ana, &p.bia}) {
    EXPECT_FALSE(side->status.contains(token));
    for (const QString& line : side->shown) EXPECT_FALSE(line.contains(token));
  }
}

// Each case sets the game up, cuts it at its point, lets the connection come back after
// a few seconds, and checks that both boards are the same game with the right side to
// move, and that each side's next move goes through.
TEST(Resume, ACutAtEachPointOfAGameResumesTheSameGame) {
  struct Case {
    const char* name;
    std::function<void(Pair&)> before;  // up to the cut; the connection is cut after it
    std::function<void(Pair&)> check;   // after resuming, before the next moves
    bool anaMovesNext;
  };
  const Case cases[] = {
      {"on Ana's turn", [](Pair& p) { p.ana.Move(53, 37), p.Flow(), p.bia.Move(13, 29), p.Flow(); }, nullptr, true},
      {"on Bia's turn", [](Pair& p) { p.ana.Move(53, 37), p.Flow(); }, nullptr, false},
      {"Ana's move in flight", [](Pair& p) { p.ana.Move(53, 37), p.up = false; }, nullptr, false},
      {"Bia's move in flight", [](Pair& p) { p.ana.Move(53, 37), p.Flow(), p.bia.Move(13, 29), p.up = false; }, nullptr,
       true},
      {"Ana's draw offer, the box open on Bia's side",
       [](Pair& p) {
         p.ana.Move(53, 37), p.Flow(), p.bia.Move(13, 29), p.Flow();
         p.ana.session.OfferDraw();
         p.Flow();
         ASSERT_EQ(p.bia.questions.size(), 1u);
       },
       [](Pair& p) {
         // The offer lapsed on both sides and a late answer changes nothing.
         EXPECT_TRUE(p.ana.shown.contains(QStringLiteral("box: A conexão caiu e o pedido de empate foi cancelado.")));
         p.bia.questions[0](true);
         p.Flow();
         EXPECT_EQ(p.ana.board.size(), 2);
         EXPECT_TRUE(p.ana.session.MayAct());
       },
       true},
      {"Bia's yes to the draw lost",
       [](Pair& p) {
         p.ana.Move(53, 37), p.Flow(), p.bia.Move(13, 29), p.Flow();
         p.ana.session.OfferDraw();
         p.Flow();
         p.up = false;
         p.bia.questions[0](true);
       },
       [](Pair& p) { EXPECT_EQ(p.ana.board.size(), 2); }, true},
      {"the draw agreed, its last word lost",
       [](Pair& p) {
         p.ana.Move(53, 37), p.Flow(), p.bia.Move(13, 29), p.Flow();
         p.ana.session.OfferDraw();
         p.Flow();
         p.bia.questions[0](true);
         p.Flow();  // Ana has the yes and begins the next game
         ASSERT_TRUE(p.ana.board.isEmpty());
       },
       [](Pair& p) {
         EXPECT_TRUE(p.bia.board.isEmpty());  // Bia's side ends the drawn game too
         EXPECT_EQ(p.ana.state.LocalScore + p.ana.state.OpponentScore, 0);
       },
       true},
      {"Bia's resignation lost",
       [](Pair& p) {
         p.ana.Move(53, 37), p.Flow();
         p.bia.session.Resign();
         p.up = false;
       },
       [](Pair& p) {
         p.Flow();
         EXPECT_EQ(p.ana.state.LocalScore, 1);
         EXPECT_EQ(p.bia.state.OpponentScore, 1);
       },
       true},
      {"Bia's resignation taken, its answer lost",
       [](Pair& p) {
         p.ana.Move(53, 37), p.Flow();
         p.bia.session.Resign();
         p.bia.sent.clear();
         p.ana.session.Received(1, QStringLiteral("Desisto"));
         p.wire.clear();
       },
       [](Pair& p) {
         EXPECT_EQ(p.ana.state.LocalScore, 1);
         EXPECT_EQ(p.bia.state.OpponentScore, 1);
         EXPECT_TRUE(p.bia.board.isEmpty());
       },
       true},
      {"the pause after a mate",
       [](Pair& p) {
         p.bia.mateOn = QStringLiteral("53-37");
         p.ana.Move(53, 37, true);
         p.Flow();
       },
       [](Pair& p) { EXPECT_TRUE(p.ana.board.isEmpty() && p.bia.board.isEmpty()); }, false},
      {"the mating move in flight",
       [](Pair& p) {
         p.bia.mateOn = QStringLiteral("53-37");
         p.ana.Move(53, 37, true);
         p.up = false;
       },
       [](Pair& p) {
         p.Pass(5000);  // Bia's pause after the replayed mate
         EXPECT_TRUE(p.ana.board.isEmpty() && p.bia.board.isEmpty());
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pair p;
    p.Start();
    c.before(p);
    p.Cut();
    for (Side* side : {&p.ana, &p.bia}) {
      EXPECT_TRUE(side->session.Reconnecting());
      EXPECT_FALSE(side->boardEnabled);
      EXPECT_FALSE(side->session.MayAct());
      EXPECT_EQ(side->status, QStringLiteral("Conexão perdida — reconectando… (1:00)"));
    }
    p.reachable = false;
    p.Pass(13000);
    EXPECT_EQ(p.bia.status, QStringLiteral("Conexão perdida — reconectando… (0:47)"));
    p.reachable = true;
    ASSERT_TRUE(p.Resumes());
    if (c.check) c.check(p);
    if (p.ana.beginAt || p.bia.beginAt) p.Pass(5000);
    EXPECT_EQ(p.ana.board, p.bia.board);
    EXPECT_EQ(p.ana.state.LocalScore, p.bia.state.OpponentScore);
    EXPECT_EQ(p.ana.state.OpponentScore, p.bia.state.LocalScore);
    Side& first = c.anaMovesNext ? p.ana : p.bia;
    Side& second = c.anaMovesNext ? p.bia : p.ana;
    EXPECT_TRUE(first.session.MayAct());
    EXPECT_TRUE(first.boardEnabled);
    EXPECT_FALSE(second.session.MayAct());
    first.Move(60, 44);
    p.Flow();
    second.Move(5, 21);
    p.Flow();
    EXPECT_EQ(p.ana.board, p.bia.board);
    EXPECT_TRUE(first.session.MayAct());
    for (const Side* side : {&p.ana, &p.bia}) {
      EXPECT_FALSE(side->ended.has_value());
      EXPECT_EQ(side->shown.filter(QStringLiteral("anulado")).size(), 0);
    }
  }
}

TEST(Resume, ThreeCutsInOneGameFoundBySocketsAndBySilence) {
  Pair p;
  p.Start();
  p.ana.Move(53, 37);
  p.Flow();
  p.Cut();  // both sockets tell
  ASSERT_TRUE(p.Resumes());
  p.bia.Move(13, 29);
  p.up = false;  // in flight, and nobody's socket tells: both find out by silence
  p.wire.clear();
  p.reachable = false;
  p.Pass(20000);
  EXPECT_TRUE(p.ana.session.Reconnecting());
  EXPECT_TRUE(p.bia.session.Reconnecting());
  p.reachable = true;
  ASSERT_TRUE(p.Resumes());
  EXPECT_EQ(p.ana.board, p.bia.board);
  p.ana.Move(62, 53);
  p.Flow();
  p.Cut(false, true);  // Bia's socket tells, Ana finds out by silence
  ASSERT_TRUE(p.Resumes(40000));
  EXPECT_EQ(p.ana.board, p.bia.board);
  EXPECT_EQ(p.ana.board, (QStringList{"53-37", "13-29", "62-53"}));
  EXPECT_TRUE(p.bia.session.MayAct());
  EXPECT_FALSE(p.ana.ended || p.bia.ended);
}

// The countdown ends it as a departure; each side says whose connection it was, or that
// the server it could not reach failed.
TEST(Resume, TheCountdownEndsTheSeriesAndSaysWhoseConnectionFailed) {
  struct Case {
    bool ownNetworkDown;
    QString serverDown;
    QString biaReads;
  };
  const Case cases[] = {
      {true, {}, "end: Sua conexão caiu e não voltou a tempo. A série terminou."},
      {true, "jogo.example.org", "end: Sua conexão caiu e não voltou a tempo. A série terminou."},
      {false, "jogo.example.org",
       "end: O servidor jogo.example.org parou de responder e o jogo não pôde continuar. A série terminou."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.biaReads.toStdString());
    Pair p;
    p.Start();
    p.ana.Move(53, 37);
    p.Flow();
    p.Cut();
    p.reachable = false;
    p.bia.ownNetworkDown = c.ownNetworkDown;
    p.bia.serverDown = c.serverDown;
    p.Pass(59000);
    EXPECT_FALSE(p.ana.ended || p.bia.ended);
    EXPECT_EQ(p.ana.status, QStringLiteral("Conexão perdida — reconectando… (0:01)"));
    // Attempts backed off: 1, 2, 4, then every 5 s.
    EXPECT_GE(p.bia.attempts, 13);
    EXPECT_LE(p.bia.attempts, 15);
    p.Pass(1500);
    EXPECT_EQ(p.ana.ended, SeriesEnd::ConnectionLost);
    EXPECT_EQ(p.bia.ended, SeriesEnd::ConnectionLost);
    EXPECT_EQ(p.ana.shown.last(), "end: A conexão de Bia caiu e não voltou a tempo. A série terminou.");
    EXPECT_EQ(p.bia.shown.last(), c.biaReads);
    EXPECT_FALSE(p.ana.link.Online() || p.bia.link.Online());
  }
}

TEST(Resume, ALeaveOnPurposeEndsTheSeriesAtOnce) {
  Pair p;
  p.Start();
  p.bia.session.Leave();
  p.Flow();
  p.Cut(true, false);
  EXPECT_EQ(p.ana.ended, SeriesEnd::PeerLeft);
  EXPECT_EQ(p.ana.shown.last(), "end: Bia saiu do jogo.");
  EXPECT_FALSE(p.ana.session.Reconnecting());
}

// The two games went different ways: both sides are told, the game is annulled without a
// result, and the next one begins with opposite colours on the two sides.
TEST(Resume, AMismatchAnnulsTheGameOnBothSides) {
  Pair p;
  p.Start();
  p.bia.twisted = true;
  p.ana.Move(53, 37);
  p.Flow();
  p.Cut();
  ASSERT_TRUE(p.Resumes());
  for (const Side* side : {&p.ana, &p.bia}) {
    EXPECT_EQ(side->shown.filter(QStringLiteral("O jogo foi anulado, sem resultado.")).size(), 1);
    EXPECT_TRUE(side->board.isEmpty());
    EXPECT_EQ(side->state.LocalScore + side->state.OpponentScore, 0);
  }
  ASSERT_TRUE(p.ana.restartedWhite && p.bia.restartedWhite);
  EXPECT_NE(*p.ana.restartedWhite, *p.bia.restartedWhite);
  p.bia.twisted = false;
  Side& white = *p.ana.restartedWhite ? p.ana : p.bia;
  EXPECT_TRUE(white.session.MayAct());
  white.Move(52, 36);
  p.Flow();
  EXPECT_EQ(p.ana.board, p.bia.board);
}

// A third party that reaches the listening side gets nothing and changes nothing: a wrong
// token, none, a malformed one, or silence.
TEST(Resume, AnIntruderGetsNothingAndChangesNothing) {
  Pair p;
  p.Start();
  p.ana.Move(53, 37);
  p.Flow();
  p.reachable = false;
  p.Cut();
  const QStringList knocks = {QStringLiteral("Retomar:0123456789abcdef0123456789abcdef"),
                              QStringLiteral("Nick:Intruso|||5|||A"), QStringLiteral("Jogada:>:>:13(/)29"),
                              QStringLiteral("Retomar:") + QString(5000, QLatin1Char('a')), QString()};
  for (const QString& knock : knocks) {
    p.Pass(1000);
    ASSERT_TRUE(p.ana.listening) << knock.left(40).toStdString();
    p.ana.listening = false;
    const int closes = p.ana.closes;
    const qsizetype sent = p.ana.sent.size();
    p.intruded = &p.ana;
    p.ana.session.AttemptConnected(1);
    if (!knock.isEmpty()) p.ana.session.Received(1, knock);
    p.Pass(knock.isEmpty() ? 6000 : 1000);  // silence is cut after a few seconds
    EXPECT_EQ(p.ana.closes, closes + 1) << knock.left(40).toStdString();
    EXPECT_EQ(p.ana.sent.size(), sent) << knock.left(40).toStdString();
    EXPECT_TRUE(p.ana.session.Reconnecting());
    EXPECT_EQ(p.ana.board, QStringList{"53-37"});
  }
  p.reachable = true;
  ASSERT_TRUE(p.Resumes());
  EXPECT_EQ(p.ana.board, p.bia.board);
  EXPECT_TRUE(p.bia.session.MayAct());
}

// A copy that does not know resuming never answers the offer: nothing else new goes to
// it, and a lost connection ends the series at once, as it always did.
TEST(Resume, AgainstAnOlderCopyALostConnectionEndsTheSeriesAsBefore) {
  Pair p;
  p.Start(false);
  EXPECT_EQ(p.ana.sent.filter(QStringLiteral("Retomada:")).size(), 1);
  p.ana.Move(53, 37);
  p.Flow();
  p.Cut(true, false);
  EXPECT_EQ(p.ana.ended, SeriesEnd::ConnectionLost);
  EXPECT_EQ(p.ana.shown.last(), "end: A conexão com o adversário caiu.");
  EXPECT_EQ(p.ana.sent.filter(QStringLiteral("Retom")).size(), 1);
}

// The line goes silent and nobody's socket tells: what Ana says meanwhile goes into the
// dead connection, and reaches Bia once the game is back, once. What she said while the
// line was alive is not said again.
TEST(Resume, ChatSaidIntoASilentLineArrivesAfterTheResume) {
  Pair p;
  p.Start();
  p.ana.Move(53, 37);
  p.ana.session.SendChat(QStringLiteral("boa sorte"));
  p.Flow();
  p.up = false;  // silent from here on
  p.reachable = false;
  p.Pass(PeerSession::Liveness{}.idleProbeMs + 1000);
  p.ana.session.SendChat(QStringLiteral("alô?"));
  p.Pass(1000);
  EXPECT_TRUE(p.ana.sent.contains(QStringLiteral("mensagem:alô?")));  // into the void
  EXPECT_FALSE(p.bia.shown.contains(QStringLiteral("Ana diz: alô?")));
  p.Pass(20000);
  ASSERT_TRUE(p.ana.session.Reconnecting() && p.bia.session.Reconnecting()) << "both finding the silence";
  p.reachable = true;
  ASSERT_TRUE(p.Resumes());
  p.Pass(1000);  // a chat line settles
  EXPECT_EQ(p.bia.shown.count(QStringLiteral("Ana diz: alô?")), 1);
  EXPECT_EQ(p.bia.shown.count(QStringLiteral("Ana diz: boa sorte")), 1);
  EXPECT_EQ(p.ana.board, p.bia.board);
}

// The promoted pawn's piece: a copy that agreed gets the chosen one right before the move
// it belongs to, also when the move is replayed after a cut, and names its own the same
// way; an older copy gets only the move, so a queen, and never a piece message.
TEST(Promotion, AnAgreedCopyGetsTheChosenPieceAndAnOlderOneOnlyTheMove) {
  struct Case {
    const char* name;
    bool knowsResuming;
    bool knowsPromotion;
    char piece;
    bool cutBeforeItArrives;
  };
  const Case cases[] = {
      {"knight", true, true, 'n', false},
      {"rook", true, true, 'r', false},
      {"queen", true, true, 'q', false},
      {"bishop, cut before it arrives", true, true, 'b', true},
      {"a copy that knows resuming only", true, false, 'q', false},
      {"a copy that knows neither", false, false, 'q', false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pair p;
    p.Start(c.knowsResuming, c.knowsPromotion);
    EXPECT_EQ(p.ana.sent.count(QStringLiteral("Promocao:1:Oferta")), 1);
    EXPECT_EQ(p.ana.session.PromotionAgreed(), c.knowsPromotion);
    EXPECT_EQ(p.bia.session.PromotionAgreed(), c.knowsPromotion);

    p.ana.Promote(16, 8, c.piece);  // h7-h8
    if (c.cutBeforeItArrives) {
      p.Cut();
      ASSERT_TRUE(p.Resumes());
    } else {
      p.Flow();
    }
    const QString piece = QStringLiteral("=") + QLatin1Char(c.piece);
    EXPECT_EQ(p.bia.board.value(p.bia.board.size() - 1),
              QStringLiteral("16-8") + (c.knowsPromotion ? piece : QString()));
    const QStringList named = p.ana.sent.filter(QStringLiteral("Promocao:1:Peca:"));
    if (c.knowsPromotion) {
      ASSERT_FALSE(named.isEmpty());
      const qsizetype at = p.ana.sent.lastIndexOf(named.last());
      EXPECT_EQ(named.last(), QStringLiteral("Promocao:1:Peca:16(/)8(/)") + QLatin1Char(c.piece));
      EXPECT_EQ(p.ana.sent.value(at + 1), QStringLiteral("Jogada:>:>:16(/)8")) << "the move follows its piece";
    } else {
      EXPECT_TRUE(named.isEmpty());
    }

    // Bia's answer: an agreed copy names a knight, an older one only queens.
    const char answer = c.knowsPromotion ? 'n' : 'q';
    p.bia.Promote(55, 63, answer);  // g2-g1
    p.Flow();
    EXPECT_EQ(p.ana.board.value(p.ana.board.size() - 1),
              c.knowsPromotion ? QStringLiteral("55-63=n") : QStringLiteral("55-63"));
    // A piece named for other squares is not taken for the next move.
    p.wire.emplace_back(&p.bia, QStringLiteral("Promocao:1:Peca:4(/)3(/)n"));
    p.ana.Move(4, 12);
    p.Flow();
    EXPECT_EQ(p.bia.board.value(p.bia.board.size() - 1), "4-12");
  }
}

}  // namespace
}  // namespace tabulim
