// On-line games that end off the board are kept on both sides: a resignation, an agreed
// draw, and a peer that leaves.

#include "online_test_support.h"
#include "../game/kept_games.h"

#include <QLabel>

namespace tabulim::testing {
namespace {

using Kind = ScriptedMessageBoxes::Kind;

// Port 1 on the loopback address, where no matchmaking server answers; the two games connect to
// each other directly by IP.
const QByteArray kConfig = "[OPC]\r\nServidor=http://127.0.0.1:1\r\n";

// One way for a game to end, with what each side's kept record must then say.
struct OnlineEnd {
  const char* name;
  // Bia, to move after 1. e4, ends the game; returns once both sides have seen it.
  std::function<bool(TestGame& ana, TestGame& bia)> end;
  // The PGN result, the same in both records: Bia plays black, so her resignation gives "1-0", and
  // "*" marks a game left without a result.
  const char* result;
  // The expected TabulimFim tag of each side; the two differ only when a peer leaves, since one
  // side left and the other was left.
  const char* anaEnding;
  const char* biaEnding;
};

TEST(EndedGame, AnOnLineGameDecidedOffTheBoardIsKeptOnBothSides) {
  const OnlineEnd cases[] = {
      {"resignation",
       [](TestGame& ana, TestGame& bia) {
         Click(OnlineMenuItem(bia.Main(), 1));
         return WaitFor([&] { return ana.State().LocalScore == 1 && bia.State().OpponentScore == 1; });
       },
       "1-0", "desistencia", "desistencia"},
      {"agreed draw",
       [](TestGame& ana, TestGame& bia) {
         // Set before the click, so that the answer is ready when Ana's box comes up during the
         // wait below.
         ana.boxes.confirmAnswers = {true};
         Click(OnlineMenuItem(bia.Main(), 2));
         // After 1. e4 neither board can match the start position, so this holds only once both
         // have been reset.
         return WaitFor([&] {
           return BoardOf(ana.Main())->Position() == kStartPosition &&
                  BoardOf(bia.Main())->Position() == kStartPosition;
         });
       },
       "1/2-1/2", "empate-combinado", "empate-combinado"},
      {"a peer that leaves",
       [](TestGame& ana, TestGame& bia) {
         bia.boxes.confirmAnswers = {true};
         // Both dialog handlers are arranged before the click, because a modal dialog runs its own
         // event loop and would hold up the lines after it.
         WhenModal(&ana.NewGame(), [&] { Click(Control<QLabel>(ana.NewGame(), "Label8")); });
         WhenModal(&bia.NewGame(), [&] { bia.NewGame().reject(); });
         Click(OnlineMenuItem(bia.Main(), 3));
         // Ana's notice, then her new game dialog, come after her series has ended.
         return WaitFor([&] {
           // The dialog is also invisible before it opens, so its state alone would not show that
           // Ana's side has finished.
           return !ana.State().Link.Online() && !ana.boxes.Texts(Kind::Inform).isEmpty() && !ana.NewGame().isVisible();
         });
       },
       "*", "adversario-saiu", "deixada"},
  };
  for (const OnlineEnd& c : cases) {
    SCOPED_TRACE(c.name);
    // A new pair for each case, so that the count of one recent game below is not raised by an
    // earlier case.
    TestGame ana{kConfig};
    TestGame bia{kConfig};
    ana.Main().Random = [](int) { return 0; };  // Ana draws white
    ASSERT_TRUE(StartByIp(ana, bia));
    DragPiece(*BoardOf(ana.Main()), Square::E2, Square::E4);
    // Without this wait Bia could end the game before e4 reached her, and her record would lack
    // the move.
    ASSERT_TRUE(WaitFor([&] { return At(bia, Square::E4) == 'P'; })) << "Ana's move on Bia's board";
    ASSERT_TRUE(c.end(ana, bia)) << "the end seen on both sides";

    for (TestGame* g : {&ana, &bia}) {
      SCOPED_TRACE(g == &ana ? "Ana" : "Bia");
      const KeptGames kept = Kept(g->folder);
      ASSERT_TRUE(kept.last);
      EXPECT_EQ(kept.last->result, c.result);
      EXPECT_EQ(kept.last->Tag("TabulimFim"), g == &ana ? c.anaEnding : c.biaEnding);
      EXPECT_EQ(kept.last->Tag("TabulimModo"), "on-line");
      EXPECT_EQ(kept.last->Tag("White"), "Ana");
      EXPECT_EQ(kept.last->Tag("Black"), "Bia");
      EXPECT_EQ(GameSan(*kept.last), std::vector<std::string>{"e4"});
      // Asserted, not expected, because the next line reads the first element; the last game and
      // the only recent one must be the same PGN.
      ASSERT_EQ(kept.recent.size(), 1u);
      EXPECT_EQ(WritePgn(kept.recent[0]), WritePgn(*kept.last));
    }
    Disconnect(ana);
    Disconnect(bia);
  }
}

}  // namespace
}  // namespace tabulim::testing
