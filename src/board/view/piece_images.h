#pragma once
// The twelve piece images cut from a piece-set picture (6 columns pawn..king; rows:
// white images, white masks, black images, black masks), each with its mask applied.

#include <QImage>
#include <QPixmap>

#include <array>
#include <vector>

namespace tabulim {

class PieceImages {
 public:
  // The picture exists and has a width and a height above 0.
  static bool HasImage(const QImage& picture);
  // HasImage and 2 x width = 3 x height.
  static bool IsValidPieceSet(const QImage& picture);

  // Replaces the images by those of `source` (cells of height / 4).
  void Build(const QImage& source);

  int Cell() const { return cell_; }
  // Index in the list for colour (0 white, 1 black) and kind (0 pawn .. 5 king); -1 before Build.
  int IndexOf(int colour, int kind) const { return index_[colour][kind]; }
  // Null for an index outside the list.
  const QPixmap& Image(int index) const;

 private:
  int cell_ = 40;
  std::vector<QPixmap> list_;
  std::array<std::array<int, 6>, 2> index_{{{-1, -1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1, -1}}};
};

// A piece image with its mask applied: white (or fully transparent) mask pixels become
// transparent; elsewhere the image keeps its own alpha, so a picture with an alpha
// channel keeps antialiased edges and one without is plainly masked.
QImage ApplyMask(const QImage& image, const QImage& mask);

}  // namespace tabulim
