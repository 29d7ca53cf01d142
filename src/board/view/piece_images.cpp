/*
 * Cuts a piece-set picture into masked square pixmaps. Build refills the list and the
 * colour-and-kind table together, so an index is good only until the next Build.
 */
#include "board/view/piece_images.h"

namespace tabulim {

bool PieceImages::HasImage(const QImage& picture) {
  return !picture.isNull() && picture.width() > 0 && picture.height() > 0;
}

bool PieceImages::IsValidPieceSet(const QImage& picture) {
  // Six columns by four rows of square cells: 240 x 160 passes, as 480 = 480.
  return HasImage(picture) && 2 * picture.width() == 3 * picture.height();
}

QImage ApplyMask(const QImage& image, const QImage& mask) {
  QImage out = image.convertToFormat(QImage::Format_ARGB32);
  const QImage m = mask.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < out.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    // The mask is read at the image's coordinates, so it must be at least as large.
    const auto* maskLine = reinterpret_cast<const QRgb*>(m.constScanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      const QRgb mp = maskLine[x];
      if (qAlpha(mp) == 0 || (mp & 0x00FFFFFFu) == 0x00FFFFFFu) line[x] = 0;
    }
  }
  return out.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void PieceImages::Build(const QImage& source) {
  list_.clear();
  cell_ = source.height() / 4;
  for (auto& row : index_) row.fill(-1);
  // With no usable cell the list stays empty and Image returns its null pixmap.
  if (cell_ <= 0) return;
  for (int colour = 0; colour < 2; ++colour) {
    for (int kind = 0; kind < 6; ++kind) {
      const QImage image = source.copy(kind * cell_, 2 * colour * cell_, cell_, cell_);
      // Black king, 40-pixel cells: image at (200, 80), mask at (200, 120), index 11.
      const QImage mask = source.copy(kind * cell_, (2 * colour + 1) * cell_, cell_, cell_);
      list_.push_back(QPixmap::fromImage(ApplyMask(image, mask)));
      index_[colour][kind] = static_cast<int>(list_.size()) - 1;
    }
  }
}

const QPixmap& PieceImages::Image(int index) const {
  static const QPixmap none;
  return (index >= 0 && index < static_cast<int>(list_.size())) ? list_[index] : none;
}

}  // namespace tabulim
