// Geometry and drawing of the board, checked on the pixels of grab().

#include "board_test_support.h"

#include <gtest/gtest.h>

#include <QFontMetrics>

#include <functional>
#include <vector>

namespace tabulim {
namespace {

using testing::App;
using testing::Rgb;

// Renders a TChessBrd off screen and compares its geometry and pixels with values worked out from
// the default layout: eight 40-pixel squares inside a 24-pixel border, 368 pixels a side. The
// fixture builds a new board for each test; a test then sets properties, calls Paint() directly or
// through Grab(), and probes the image at offsets from SquareOrigin(). Tests that call grab() on
// the board without Paint() check what a setter, a move or a single-square redraw has already put
// on the board. The last tests go on to mouse resizing and to the move that the first paint
// requests from an outside engine.
constexpr QRgb kSilver = 0xC0C0C0;
// These constants have a zero alpha byte, so pixels are passed through Rgb() before they are
// compared; a raw opaque pixel would carry 0xFF there and never match.
constexpr QRgb kGray = 0x808080;
constexpr QRgb kBlack = 0x000000;

class BoardPaint : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come before the board is made, because a QWidget cannot be constructed without an
    // application object.
    App();
    board = std::make_unique<TChessBrd>();
  }
  QImage Grab() {
    // Paint() may change the widget's size, so it has to run before the grab for the image to have
    // the final dimensions.
    board->Paint();
    return board->grab().toImage();
  }
  std::unique_ptr<TChessBrd> board;
};

// A picture in the piece-set layout: every image cell filled with `colour`, every mask
// cell white (transparent) on its left half and black on its right half.
QImage HalfMaskedSet(int width, int height, QColor colour) {
  QImage set(width, height, QImage::Format_RGB32);
  // The layout is four rows of square cells: rows 0 and 2 hold images, rows 1 and 3 their masks. A
  // 240 x 160 picture gives cells of 40, six to a row, with x % 40 < 20 white in the masks. A 240
  // x 240 picture gives cells of 60 and only four to a row, which the board refuses.
  const int cell = height / 4;
  for (int row = 0; row < 4; ++row)
    for (int y = row * cell; y < (row + 1) * cell; ++y)
      for (int x = 0; x < width; ++x)
        set.setPixel(x, y, row % 2 == 0 ? colour.rgb() : (x % cell < cell / 2 ? 0xFFFFFFFFu : 0xFF000000u));
  return set;
}

// Red encodes the column and green the row, so all 256 pixels differ and a texture drawn with the
// wrong offset cannot pass by chance.
QImage Texture16() {
  QImage t(16, 16, QImage::Format_RGB32);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) t.setPixel(x, y, qRgb(x * 16, y * 16, 77));
  return t;
}

TEST_F(BoardPaint, NewBoardHasItsDefaultGeometryAndColours) {
  EXPECT_EQ(board->size(), QSize(368, 368));
  EXPECT_EQ(board->SizeOfSquare(), 40);
  EXPECT_EQ(board->SizeOfBorder(), 24);
  EXPECT_EQ(board->PieceCellSize(), 40);
  // Blue sets the border ring apart from the black frames on both sides of it and from the grey
  // squares.
  board->SetBorderColor(Qt::blue);
  const QImage img = Grab();
  ASSERT_EQ(img.size(), QSize(368, 368));
  // Across the board, x = 0 is the outer frame, 1 to 22 the ring, 23 the inner frame, 24 to 343
  // the grid, and then the same in reverse up to 367. At y = 106 the row is (106 - 24) / 40 = 2,
  // the sixth rank, which has no pieces in the starting position.
  struct Probe {
    int x, y;
    QRgb rgb;
  } probes[] = {
      {0, 100, kBlack},    // outer frame
      {5, 100, 0x0000FF},  // border ring
      {23, 100, kBlack},   // inner frame at B - 1
      {24, 106, kSilver},  // a6, first pixel of the grid
      {66, 106, kGray},    // b6
      {26, 146, kGray},    // a5
      {343, 106, kGray},   // h6, last pixel of the grid
      {344, 106, kBlack},  // inner frame at W - B
      {345, 106, 0x0000FF}, {367, 106, kBlack},
  };
  for (const auto& p : probes) EXPECT_EQ(Rgb(img, p.x, p.y), p.rgb) << p.x << "," << p.y;
}

// The square becomes ((width + height) / 2 - 2 * border) / 8, rounded down and never below 0, and
// the side is then 8 * square + 2 * border. For 456 x 368 that is (412 - 48) / 8 = 45 and a side
// of 408. At 30 x 30 the numerator is negative, so the square is 0 and only the two borders
// remain, 48 pixels.
TEST_F(BoardPaint, PaintMakesTheBoardSquareFromTheMeanOfWidthAndHeight) {
  struct Case {
    const char* what;
    std::function<void(TChessBrd&)> act;
    QSize before;
    int square;
    int side;
  } cases[] = {
      {"SizeOfSquare 51", [](TChessBrd& b) { b.SetSizeOfSquare(51); }, {456, 368}, 45, 408},
      {"created 456 x 456", [](TChessBrd& b) { b.resize(456, 456); }, {456, 456}, 51, 456},
      {"SizeOfBorder 10", [](TChessBrd& b) { b.SetSizeOfBorder(10); }, {340, 368}, 41, 348},
      {"wider than high", [](TChessBrd& b) { b.resize(500, 300); }, {500, 300}, 44, 400},
      {"border of 300", [](TChessBrd& b) { b.SetSizeOfBorder(300); }, {920, 368}, 5, 640},
      {"smaller than twice the border", [](TChessBrd& b) { b.resize(30, 30); }, {30, 30}, 0, 48},
      {"ten pixels", [](TChessBrd& b) { b.resize(10, 10); }, {10, 10}, 0, 48},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs its own board, since Paint() overwrites the size and the square that the
    // next case would start from.
    TChessBrd b;
    c.act(b);
    // Until Paint() runs, the size setters have changed only the width: 8 * 51 + 48 = 456, while
    // the height is still 368.
    EXPECT_EQ(b.size(), c.before);
    b.Paint();
    EXPECT_EQ(b.SizeOfSquare(), c.square);
    EXPECT_EQ(b.size(), QSize(c.side, c.side));
    EXPECT_EQ(b.grab().size(), QSize(c.side, c.side));
  }
}

// The grid includes pixel 24 and excludes 344, and the frame and border map to Square::None.
// Turning the board mirrors both axes: e2 is column 4, row 6, at (184, 264), and becomes column 3,
// row 1, at (144, 64).
TEST_F(BoardPaint, SquareAtPixelAndSquareOriginFollowTheOrientation) {
  struct AtPixel {
    bool whiteOnTop;
    int x, y;
    Square s;
  } atPixel[] = {
      {false, 24, 24, Square::A8},     {false, 63, 63, Square::A8},     {false, 64, 63, Square::B8},
      {false, 343, 343, Square::H1},   {false, 23, 24, Square::None},   {false, 24, 23, Square::None},
      {false, 344, 100, Square::None}, {false, 100, 344, Square::None}, {false, 0, 0, Square::None},
      {true, 24, 24, Square::H1},      {true, 64, 24, Square::G1},      {true, 343, 343, Square::A8},
      {true, 344, 343, Square::None},
  };
  for (const auto& c : atPixel) {
    board->SetWhiteOnTop(c.whiteOnTop);
    EXPECT_EQ(board->SquareAtPixel(c.x, c.y), c.s) << c.whiteOnTop << " " << c.x << "," << c.y;
  }
  struct Origin {
    bool whiteOnTop;
    Square s;
    QPoint at;
  } origins[] = {
      {false, Square::A8, {24, 24}},  {false, Square::H1, {304, 304}}, {false, Square::E2, {184, 264}},
      {true, Square::A8, {304, 304}}, {true, Square::H1, {24, 24}},    {true, Square::E2, {144, 64}},
  };
  for (const auto& c : origins) {
    board->SetWhiteOnTop(c.whiteOnTop);
    EXPECT_EQ(board->SquareOrigin(c.s), c.at) << c.whiteOnTop << " " << SquareName(c.s);
  }
}

TEST_F(BoardPaint, LightAndDarkSquaresInBothOrientations) {
  EXPECT_TRUE(TChessBrd::IsLightSquare(Square::A8));
  EXPECT_TRUE(TChessBrd::IsLightSquare(Square::H1));
  EXPECT_FALSE(TChessBrd::IsLightSquare(Square::B8));
  EXPECT_FALSE(TChessBrd::IsLightSquare(Square::A7));
  for (bool whiteOnTop : {false, true}) {
    board->SetWhiteOnTop(whiteOnTop);
    const QImage img = Grab();
    // Ordinals run along each rank from a to h and then down to the next rank, so a6 to h3 is one
    // unbroken range of 32 squares with no piece to cover the probed pixel.
    for (int n = Ord(Square::A6); n <= Ord(Square::H3); ++n) {  // the empty ranks
      const Square s = SquareFromOrd(n);
      const QPoint o = board->SquareOrigin(s);
      EXPECT_EQ(Rgb(img, o.x() + 2, o.y() + 2), TChessBrd::IsLightSquare(s) ? kSilver : kGray)
          << SquareName(s) << " whiteOnTop " << whiteOnTop;
    }
  }
}

TEST_F(BoardPaint, PiecesAreDrawnCentredWithTheirMasks) {
  const QImage img = Grab();
  // A white pawn on e2 and a black one on e7: light body and dark body in the middle of
  // the square, square colour in its corners.
  const QPoint e2 = board->SquareOrigin(Square::E2);
  const QPoint e7 = board->SquareOrigin(Square::E7);
  // The probe is at half the square's width and below its middle, where a pawn's body is solid.
  // The grey thresholds leave room for shading within the piece.
  EXPECT_GT(qGray(img.pixel(e2 + QPoint(20, 28))), 200);
  EXPECT_LT(qGray(img.pixel(e7 + QPoint(20, 28))), 100);
  EXPECT_EQ(Rgb(img, e2.x() + 1, e2.y() + 1), TChessBrd::IsLightSquare(Square::E2) ? kSilver : kGray);
  EXPECT_EQ(Rgb(img, e7.x() + 1, e7.y() + 1), TChessBrd::IsLightSquare(Square::E7) ? kSilver : kGray);
}

TEST_F(BoardPaint, MovesRedrawOnlyTheSquaresTheyChange) {
  // White pawn on a7, queen on d1; a8 and d1 are both light squares.
  std::string position(64, ' ');
  position[Ord(Square::E8) - 1] = 'k';
  position[Ord(Square::A7) - 1] = 'P';
  position[Ord(Square::D1) - 1] = 'Q';
  position[Ord(Square::E1) - 1] = 'K';
  board->SetPosition(position);
  board->SetAnimateMoves(false);
  // Grabs without calling Paint(), so the comparison sees only what the move itself redrew.
  auto square = [&](Square s) { return board->grab().toImage().copy(QRect(board->SquareOrigin(s), QSize(40, 40))); };
  QImage empty(40, 40, QImage::Format_RGB32);
  empty.fill(QColor(192, 192, 192));

  ASSERT_TRUE(board->MakeMove(Square::A7, Square::A8));  // promotes to the queen
  // The two squares have the same colour, so equal pictures mean that a8 shows a whole queen on a
  // clean background, with nothing left over from the move.
  EXPECT_EQ(square(Square::A8), square(Square::D1));

  ASSERT_TRUE(board->TakeBackMove());
  // QImage equality also compares formats, so the grabbed copy is converted to that of the filled
  // reference first.
  EXPECT_EQ(square(Square::A8).convertToFormat(QImage::Format_RGB32), empty);
  EXPECT_EQ(board->PieceAt(Square::A7), 'P');
}

TEST_F(BoardPaint, CoordinatesArePlacedInTheBorder) {
  board->SetDisplayCoords(DisplayCoord::West | DisplayCoord::North | DisplayCoord::East | DisplayCoord::South);
  // The metrics are taken for the board as paint device, so they follow its resolution.
  const QFontMetrics fm(board->CoordFont(), board.get());
  const int f = board->CoordFont().pointSize();
  // The labels are centred by point size: a is the offset along a 40-pixel square, b the offset
  // across the 24-pixel border, and c raises the north and south labels by a quarter of the line
  // height.
  const int a = (40 - f) / 2;
  const int b = (24 - f) / 2 + 1;
  const int c = fm.height() / 4;

  // Bounding box of the bright pixels in a strip of the border.
  auto ink = [](const QImage& img, QRect strip) {
    // A null QRect united with another yields the other, so the first bright pixel starts the box.
    // With no bright pixel it stays empty, which the caller reports as a missing label.
    QRect box;
    for (int y = strip.top(); y <= strip.bottom(); ++y)
      for (int x = strip.left(); x <= strip.right(); ++x)
        if (qGray(img.pixel(x, y)) > 128) box |= QRect(x, y, 1, 1);
    return box;
  };
  const QImage img = Grab();
  for (int i = 0; i < 8; ++i) {
    const int along = i * 40 + 24;
    // The strips are 22 pixels deep, from 1 or 345, which leaves out the frame lines at 0, 23, 344
    // and 367.
    struct Label {
      const char* side;
      QRect strip;
      QPoint topLeft;
    } labels[] = {
        {"West", {1, along, 22, 40}, {b, along + a}},
        {"East", {345, along, 22, 40}, {344 + b, along + a}},
        {"North", {along, 1, 40, 22}, {along + a, b - c}},
        {"South", {along, 345, 40, 22}, {along + a, 344 + b - c}},
    };
    for (const auto& l : labels) {
      const QRect box = ink(img, l.strip);
      // The text cell is widened by one pixel on each side, so a glyph edge that spills slightly
      // over its nominal origin still passes.
      const QRect cellOfText(l.topLeft - QPoint(1, 1), QSize(fm.maxWidth() + 2, fm.height() + 2));
      EXPECT_FALSE(box.isEmpty()) << l.side << " " << i;
      EXPECT_TRUE(cellOfText.contains(box)) << l.side << " " << i;
    }
  }

  // Turned round, the first column reads H and the first row 1: the same glyphs as the
  // last column and row of the board the right way up.
  auto strip = [](const QImage& img, QRect r) { return img.copy(r); };
  const QRect northFirst(24, 1, 40, 22), northLast(304, 1, 40, 22);
  const QRect westFirst(1, 24, 22, 40), westLast(1, 304, 22, 40);
  board->SetWhiteOnTop(true);
  const QImage turned = Grab();
  EXPECT_EQ(strip(turned, northFirst), strip(img, northLast));
  // Without the inequality checks, a board that drew the same label everywhere would satisfy the
  // equalities.
  EXPECT_NE(strip(turned, northFirst), strip(img, northFirst));
  EXPECT_EQ(strip(turned, westFirst), strip(img, westLast));
  EXPECT_NE(strip(turned, westFirst), strip(img, westFirst));
}

TEST_F(BoardPaint, CoordinatesOnlyOnTheChosenSides) {
  board->SetDisplayCoords(DisplayCoord::West);
  const QImage img = Grab();
  int westInk = 0;
  int otherInk = 0;
  for (int y = 0; y < 368; ++y)
    for (int x = 0; x < 368; ++x) {
      // The four corners belong to no side's labels. Only x < 24 with y from 24 to 343 counts as
      // west, so ink in a corner is counted as misplaced.
      const bool border = x < 24 || y < 24 || x >= 344 || y >= 344;
      if (!border || qGray(img.pixel(x, y)) <= 128) continue;
      (x < 24 && y >= 24 && y < 344 ? westInk : otherInk)++;
    }
  EXPECT_GT(westInk, 0);
  EXPECT_EQ(otherInk, 0);
}

TEST_F(BoardPaint, LinesTakeTheLineStyleInAFullPaintAndBlackOnARedrawnSquare) {
  board->SetLineStyle(QPen(Qt::red));
  board->SetBoardLines(true);
  QImage img = Grab();
  // A square's origin pixel lies on its left and top lines, so probes at x + 0 and y + 0 hit a
  // line, and x + 1 is already the square's colour.
  const QPoint e5 = board->SquareOrigin(Square::E5);  // (184, 144)
  const QPoint e4 = board->SquareOrigin(Square::E4);
  EXPECT_EQ(Rgb(img, 0, 100), 0xFF0000u);  // frames in LineStyle
  EXPECT_EQ(Rgb(img, 23, 100), 0xFF0000u);
  EXPECT_EQ(Rgb(img, e5.x(), e5.y() + 10), 0xFF0000u);  // vertical line
  EXPECT_EQ(Rgb(img, e5.x() + 10, e5.y()), 0xFF0000u);  // horizontal line
  EXPECT_EQ(Rgb(img, e5.x() + 1, e5.y() + 10), Rgb(TChessBrd::IsLightSquare(Square::E5) ? kSilver : kGray));

  board->RedrawSquare(Square::E5);
  img = board->grab().toImage();
  EXPECT_EQ(Rgb(img, e5.x(), e5.y() + 10), kBlack);  // the square's own edges
  EXPECT_EQ(Rgb(img, e5.x() + 10, e5.y()), kBlack);
  EXPECT_EQ(Rgb(img, e4.x(), e4.y() + 10), 0xFF0000u);  // its neighbours keep red
  // x + 40 is the left line of f5. RedrawSquare() blackens only the left and top edges of e5
  // itself, and DrawBoardLines() below brings back the pen's colour.
  EXPECT_EQ(Rgb(img, e5.x() + 40, e5.y() + 10), 0xFF0000u);

  board->DrawBoardLines();
  img = board->grab().toImage();
  EXPECT_EQ(Rgb(img, e5.x(), e5.y() + 10), 0xFF0000u);
}

TEST_F(BoardPaint, TexturesRunFromTheTopLeftCorner) {
  const QImage texture = Texture16();
  board->SetSquareDark(texture);
  board->SetBorderBitmap(texture);
  auto checkTexture = [&](const QImage& img, QRect area, const char* what) {
    // Mismatches are counted, so a shifted texture gives one failure per area instead of up to
    // 1600 for a square.
    int wrong = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x)
        if (Rgb(img, x, y) != Rgb(texture, x % 16, y % 16)) ++wrong;
    EXPECT_EQ(wrong, 0) << what;
  };
  QImage img = Grab();
  // All four are dark and empty. Their origins are not multiples of 16 (b6 starts at y = 104, and
  // 104 % 16 = 8), so a texture restarted at each square would fail.
  for (Square s : {Square::B6, Square::A5, Square::G3, Square::D4}) {
    checkTexture(img, QRect(board->SquareOrigin(s), QSize(40, 40)), SquareName(s).c_str());
  }
  checkTexture(img, QRect(1, 24, 22, 320), "west border");
  checkTexture(img, QRect(24, 345, 320, 22), "south border");
  EXPECT_EQ(Rgb(img, 30, 110), kSilver);  // a6 keeps its colour

  // A square redrawn alone continues the same texture.
  board->SetBoardLines(false);
  board->RedrawSquare(Square::D6);
  img = board->grab().toImage();
  checkTexture(img, QRect(board->SquareOrigin(Square::D6), QSize(40, 40)), "d6 redrawn");
}

TEST_F(BoardPaint, CustomPieceSetIsTakenOnlyWhenValid) {
  const QPoint e2 = board->SquareOrigin(Square::E2);
  const QRgb square = TChessBrd::IsLightSquare(Square::E2) ? kSilver : kGray;

  const QImage red = HalfMaskedSet(240, 160, Qt::red);
  board->SetCustomPieceSet(red);
  QImage img = board->grab().toImage();
  EXPECT_EQ(board->PieceCellSize(), 40);
  EXPECT_EQ(Rgb(img, e2.x() + 30, e2.y() + 20), 0xFF0000u);  // mask black: image shown
  EXPECT_EQ(Rgb(img, e2.x() + 5, e2.y() + 20), square);      // mask white: transparent

  // A refused set must leave the previous one in force, both in the property and on the board.
  board->SetCustomPieceSet(HalfMaskedSet(240, 240, Qt::green));  // not 3 : 2
  img = board->grab().toImage();
  EXPECT_EQ(board->CustomPieceSet(), red);
  EXPECT_EQ(Rgb(img, e2.x() + 30, e2.y() + 20), 0xFF0000u);

  board->SetCustomPieceSet(QImage());  // back to the built-in set
  img = board->grab().toImage();
  EXPECT_TRUE(board->CustomPieceSet().isNull());
  EXPECT_GT(qGray(img.pixel(e2 + QPoint(20, 28))), 200);

  // Cells larger than the squares overhang them on every side.
  board->SetCustomPieceSet(HalfMaskedSet(360, 240, Qt::blue));
  img = board->grab().toImage();
  EXPECT_EQ(board->PieceCellSize(), 60);
  EXPECT_EQ(Rgb(img, e2.x() + 45, e2.y() + 20), 0x0000FFu);  // into f2
  EXPECT_EQ(Rgb(img, e2.x() + 5, e2.y() + 20), 0x0000FFu);   // d2's piece reaches into e2
  EXPECT_EQ(Rgb(img, e2.x() + 15, e2.y() + 20), square);
}

TEST_F(BoardPaint, BuiltInPieceSetHasTheLayoutAndTwelveImages) {
  const QImage set(QStringLiteral(":/pieces/SETTAVORN40.png"));
  ASSERT_EQ(set.size(), QSize(240, 160));
  EXPECT_TRUE(TChessBrd::IsValidPieceSet(set));
  // A mask pixel must be pure black or pure white. Where it is white, the image pixel one cell
  // higher, at y - 40, must be fully transparent.
  int grey = 0;
  int showing = 0;  // image pixels outside their mask
  for (int row : {1, 3})
    for (int y = row * 40; y < (row + 1) * 40; ++y)
      for (int x = 0; x < 240; ++x) {
        const QRgb m = Rgb(set, x, y);
        if (m != 0xFFFFFFu && m != 0x000000u) ++grey;
        if (m == 0xFFFFFFu && qAlpha(set.pixel(x, y - 40)) != 0) ++showing;
      }
  EXPECT_EQ(grey, 0);
  EXPECT_EQ(showing, 0);

  // White's pieces come first and Black's follow six places later: P is 0 and p is 6, K is 5 and k
  // is 11. A letter that is no piece gives -1.
  struct Index {
    char letter;
    int index;
  } indexes[] = {{'P', 0}, {'N', 1}, {'K', 5}, {'p', 6}, {'q', 10}, {'k', 11}, {' ', -1}, {'x', -1}, {'\0', -1}};
  for (const auto& c : indexes) EXPECT_EQ(board->PieceImageIndex(c.letter), c.index) << c.letter;
  for (int i = 0; i < 12; ++i) {
    const QImage piece = board->PieceImage(i).toImage();
    ASSERT_EQ(piece.size(), QSize(40, 40)) << i;
    EXPECT_EQ(qAlpha(piece.pixel(0, 0)), 0) << i;
    EXPECT_EQ(qAlpha(piece.pixel(20, 30)), 255) << i;
  }
}

TEST_F(BoardPaint, RepaintingPropertiesPaintAtOnce) {
  int paints = 0;
  // OnPaint counts the paints, so a setter that painted twice would fail just as one that did not
  // paint at all.
  board->OnPaint = [&](ChessModel&) { ++paints; };
  struct Case {
    const char* what;
    std::function<void(TChessBrd&)> write;
    int paints;
  } cases[] = {
      {"WhiteOnTop", [](TChessBrd& b) { b.SetWhiteOnTop(true); }, 1},
      {"DisplayCoords", [](TChessBrd& b) { b.SetDisplayCoords(DisplayCoord::South); }, 1},
      {"CoordFont", [](TChessBrd& b) { b.SetCoordFont(QFont("Arial", 9)); }, 1},
      {"BoardLines", [](TChessBrd& b) { b.SetBoardLines(true); }, 1},
      {"LineStyle", [](TChessBrd& b) { b.SetLineStyle(QPen(Qt::blue)); }, 1},
      {"BorderColor", [](TChessBrd& b) { b.SetBorderColor(Qt::darkGreen); }, 1},
      {"BorderBitmap", [](TChessBrd& b) { b.SetBorderBitmap(Texture16()); }, 1},
      {"SquareColorLight", [](TChessBrd& b) { b.SetSquareColorLight(Qt::yellow); }, 1},
      {"SquareColorDark", [](TChessBrd& b) { b.SetSquareColorDark(Qt::darkYellow); }, 1},
      {"SquareLight", [](TChessBrd& b) { b.SetSquareLight(Texture16()); }, 1},
      {"SquareDark", [](TChessBrd& b) { b.SetSquareDark(Texture16()); }, 1},
      {"valid CustomPieceSet", [](TChessBrd& b) { b.SetCustomPieceSet(HalfMaskedSet(240, 160, Qt::red)); }, 1},
      {"invalid CustomPieceSet", [](TChessBrd& b) { b.SetCustomPieceSet(HalfMaskedSet(24, 24, Qt::red)); }, 0},
      {"Resizable", [](TChessBrd& b) { b.SetResizable(true); }, 0},
      {"AnimateMoves", [](TChessBrd& b) { b.SetAnimateMoves(false); }, 0},
  };
  // All cases write to the same board and only the counter is reset, so each setting stays in
  // force for the cases after it.
  for (const auto& c : cases) {
    paints = 0;
    c.write(*board);
    EXPECT_EQ(paints, c.paints) << c.what;
  }
  // The null image removes the texture left by the SquareLight case, which would otherwise cover
  // the colour. The board is also still turned from the first case, so the pixel (30, 110) falls
  // on h3, a light square just like a6.
  board->SetSquareLight(QImage());
  board->SetSquareColorLight(Qt::yellow);
  EXPECT_EQ(Rgb(board->grab().toImage(), 30, 110), 0xFFFF00u);  // a6, shown without another paint
}

// The minimum is capped at 1000, and a maximum below the minimum is raised to it: 50 becomes 100.
// The maximum goes up to 700 before the minimum goes to 200, so neither limit interferes with the
// other.
TEST_F(BoardPaint, ResizeLimitsKeepTheirOrder) {
  board->SetResizeMinSize(2000);
  EXPECT_EQ(board->ResizeMinSize(), 1000);
  board->SetResizeMinSize(100);
  board->SetResizeMaxSize(50);
  EXPECT_EQ(board->ResizeMaxSize(), 100);
  board->SetResizeMaxSize(700);
  board->SetResizeMinSize(200);
  EXPECT_EQ(board->ResizeMinSize(), 200);
  EXPECT_EQ(board->ResizeMaxSize(), 700);
}

TEST_F(BoardPaint, MouseResizingFollowsThePointerFromTheCorner) {
  board->SetResizable(true);
  board->SetResizeMaxSize(600);
  board->Paint();
  auto move = [&](QPoint at, Qt::MouseButtons buttons) {
    // A move event names no button of its own; the buttons held down go in the separate state
    // argument. sendEvent() delivers at once, so the checks can follow directly.
    QMouseEvent e(QEvent::MouseMove, at, board->mapToGlobal(at), Qt::NoButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(board.get(), &e);
  };
  move({100, 100}, Qt::NoButton);
  EXPECT_NE(board->cursor().shape(), Qt::SizeFDiagCursor);
  move({362, 362}, Qt::NoButton);
  EXPECT_EQ(board->cursor().shape(), Qt::SizeFDiagCursor);
  EXPECT_FALSE(board->Resizing());
  move({363, 364}, Qt::LeftButton);
  EXPECT_TRUE(board->Resizing());
  // Dragging changes only the width, to the larger of the two pointer coordinates: 364 here, 450
  // next, and 900 cut to the maximum of 600. The height stays at 368 until a paint makes the board
  // square again.
  EXPECT_EQ(board->size(), QSize(364, 368));
  move({450, 420}, Qt::LeftButton);  // outside the corner now, still resizing
  EXPECT_EQ(board->width(), 450);
  move({900, 10}, Qt::LeftButton);
  EXPECT_EQ(board->width(), 600);
  QMouseEvent up(QEvent::MouseButtonRelease, QPointF(900, 10), board->mapToGlobal(QPointF(900, 10)), Qt::LeftButton,
                 Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(board.get(), &up);
  EXPECT_FALSE(board->Resizing());
  board->Paint();
  EXPECT_EQ(board->size(), QSize(480, 480));  // ((600 + 368) / 2 - 48) / 8 = 54
  move({100, 100}, Qt::NoButton);
  EXPECT_NE(board->cursor().shape(), Qt::SizeFDiagCursor);
}

// The first paint asks the outside engine; its move, slid and drawn by the board, is
// played once, whatever events the drawing sends to the board meanwhile.
TEST_F(BoardPaint, FirstPaintStartsThinking) {
  int asked = 0;
  board->SetCustomEngine(true);
  board->SetComputerPlaysWhite(true);
  board->SetHalted(false);
  // The handler answers through its two square references. Only White is given to the computer
  // here, so after e2-e4 it is Black's turn and the engine is not asked again.
  board->OnCalculateMove() = [&](ChessModel&, Square& o, Square& n) {
    ++asked;
    o = Square::E2;
    n = Square::E4;
  };
  EXPECT_EQ(asked, 0);
  // No events are processed after this call, so the request, the slide and the move must all be
  // finished when Paint() returns.
  board->Paint();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(board->PieceAt(Square::E4), 'P');
  EXPECT_EQ(board->PieceAt(Square::E2), ' ');
  EXPECT_FALSE(board->WhiteToMove());
}

}  // namespace
}  // namespace tabulim
