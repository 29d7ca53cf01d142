// The sliding piece of moves not made by a drop: its path, its pace and when it slides.

#include "board_test_support.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <cstdlib>
#include <vector>

namespace tabulim {
namespace {

using testing::ShownBoard;

// One step of a slide: where the image stood and whether the slide paused there. The defaulted
// comparison lets whole paths be compared as vectors.
struct Step {
  QPoint at;
  bool waited;
  bool operator==(const Step&) const = default;
};

// A board of 51-pixel squares, as on the main window.
class BoardAnimation : public ::testing::Test {
 protected:
  void SetUp() override {
    b.board->resize(456, 456);
    b.board->Paint();
    // The step counts in these tests follow from 51 pixels a square, so another size stops the
    // test here.
    ASSERT_EQ(b.board->SizeOfSquare(), 51);
    b.board->OnAnimationStep = [this](QPoint at, bool waited) { steps.push_back({at, waited}); };
  }
  // Steps are reported in the parent window's coordinates while SquareOrigin counts from the
  // board's own corner, hence the added offset.
  QPoint Corner(Square s) const { return b.board->SquareOrigin(s) + QPoint(ShownBoard<>::kLeft, ShownBoard<>::kTop); }
  ShownBoard<> b;
  std::vector<Step> steps;
};

TEST_F(BoardAnimation, StraightSlidesMoveOnePixelAlongTheLongerAxis) {
  struct Case {
    Square from, to;
  } cases[] = {
      {Square::A1, Square::A8}, {Square::A1, Square::H1}, {Square::A1, Square::H8},
      {Square::H8, Square::A1}, {Square::H8, Square::A2},  // not a straight line: the longer axis drives
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(SquareName(c.from) + SquareName(c.to));
    steps.clear();
    b.board->AnimateMove(c.from, c.to, 0);
    // 7 x 51 = 357 moves of one pixel, plus the starting point.
    ASSERT_EQ(steps.size(), 358u);  // seven squares of 51 pixels
    EXPECT_EQ(steps.front().at, Corner(c.from));
    EXPECT_EQ(steps.back().at, Corner(c.to));
    for (size_t i = 1; i < steps.size(); ++i) {
      const QPoint d = steps[i].at - steps[i - 1].at;
      // From h8 to a2 the image goes 357 pixels across and 306 down, so x changes at each step and
      // y at some; the larger change is still exactly 1.
      EXPECT_EQ(std::max(std::abs(d.x()), std::abs(d.y())), 1) << i;
      EXPECT_FALSE(steps[i].waited);
    }
    EXPECT_FALSE(b.board->FloatingImageShowing());
  }
}

TEST_F(BoardAnimation, TheSlidingImageIsPaintedOverTheBoard) {
  int bright = 0;
  // Replaces the recorder from SetUp, so steps stays empty here. The host is grabbed, not the
  // board, because the image lies over the board as a child of the host.
  b.board->OnAnimationStep = [&](QPoint at, bool) {
    const QImage shot = b.host->grab().toImage();
    if (qGray(shot.pixel(at + QPoint(20, 24))) > 200) ++bright;  // the white rook's body
  };
  b.board->AnimateMove(Square::A1, Square::A8, 0);
  EXPECT_EQ(bright, 358);
}

TEST_F(BoardAnimation, KnightGoesAlongTheRankThenUpTheFile) {
  b.board->AnimateMove(Square::G1, Square::F3, 0);
  const QPoint g1 = Corner(Square::G1);
  const QPoint f3 = Corner(Square::F3);
  std::vector<Step> expected;
  // 52 points along the rank and 103 up the file make 155. The corner above f1 appears twice, as
  // the end of one leg and the start of the next.
  for (int x = g1.x(); x >= f3.x(); --x) expected.push_back({{x, g1.y()}, false});
  for (int y = g1.y(); y >= f3.y(); --y) expected.push_back({{f3.x(), y}, false});
  EXPECT_EQ(expected.size(), 155u);
  EXPECT_EQ(steps, expected);
}

TEST_F(BoardAnimation, OnlyMovesNotJustDroppedSlide) {
  b.Drag(b.Centre(Square::E2), b.Centre(Square::E4));
  // Without this check an empty step list could just mean that the drop was not played.
  ASSERT_EQ(b.board->PieceAt(Square::E4), 'P');
  EXPECT_TRUE(steps.empty());

  ASSERT_TRUE(b.board->MakeMove(Square::E7, Square::E5));
  EXPECT_EQ(steps.size(), 103u);  // two squares

  // The dropped move replayed after taking it back does not slide either.
  steps.clear();
  // Undoes e7-e5, then e2-e4. The list is not cleared again before the check, so the take-backs
  // must not slide either.
  ASSERT_TRUE(b.board->TakeBackMove());
  ASSERT_TRUE(b.board->TakeBackMove());
  ASSERT_TRUE(b.board->MakeMove(Square::E2, Square::E4));
  EXPECT_TRUE(steps.empty());

  b.board->SetAnimateMoves(false);
  ASSERT_TRUE(b.board->MakeMove(Square::G8, Square::F6));
  EXPECT_TRUE(steps.empty());
}

TEST_F(BoardAnimation, WaitsOnlyWithADelayAtEveryFifthPixel) {
  b.board->AnimateMove(Square::A1, Square::H1, 0);
  for (const auto& s : steps) EXPECT_FALSE(s.waited);

  steps.clear();
  QElapsedTimer clock;
  clock.start();
  b.board->AnimateMove(Square::A1, Square::H1, 1);
  const qint64 elapsed = clock.elapsed();
  ASSERT_EQ(steps.size(), 358u);
  int waits = 0;
  for (const auto& s : steps) {
    // The pause depends on the coordinate itself, not on the number of steps taken. 358
    // neighbouring values hold 71 or 72 multiples of five, depending on the start; here it is 72.
    EXPECT_EQ(s.waited, s.at.x() % 5 == 0) << s.at.x();
    waits += s.waited;
  }
  EXPECT_EQ(waits, 72);
  // At least 4 x 72 = 288 milliseconds.
  EXPECT_GE(elapsed, 4 * waits);  // each wait lasts more than 4 x the delay

  // The published delay reaches the slide of a played move.
  steps.clear();
  b.board->SetAnimationDelay(1);
  ASSERT_TRUE(b.board->MakeMove(Square::E2, Square::E4));
  ASSERT_EQ(steps.size(), 103u);
  // The same rule on a vertical slide, where y is the driving coordinate.
  for (const auto& s : steps) EXPECT_EQ(s.waited, s.at.y() % 5 == 0) << s.at.y();
}

TEST_F(BoardAnimation, AMoveDuringADragDoesNotSlideAndHidesTheDragImage) {
  const QPoint e2 = b.Centre(Square::E2);
  b.Press(e2);
  b.Move(e2 + QPoint(0, -40));
  ASSERT_TRUE(b.board->FloatingImageShowing());
  // Asks for a slide while the drag owns the floating image: the image is hidden but the drag
  // lives on, and the next mouse move shows it again.
  b.board->AnimateMove(Square::G8, Square::F6, 0);
  EXPECT_TRUE(steps.empty());
  EXPECT_FALSE(b.board->FloatingImageShowing());
  EXPECT_TRUE(b.board->Dragging());
  b.Move(b.Centre(Square::E4));
  EXPECT_TRUE(b.board->FloatingImageShowing());
  b.Release(b.Centre(Square::E4));
  EXPECT_EQ(b.board->PieceAt(Square::E4), 'P');
}

}  // namespace
}  // namespace tabulim
