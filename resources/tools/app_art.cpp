// Splash, about box and the application icon at its sizes.

#include <QDir>
#include <QFile>

#include <cstdio>

#include "art_common.h"
#include "art_pictures.h"

namespace art {

namespace {

constexpr const char* kVersion = TABULIM_VERSION_TEXT;  // given by make-images.sh

// The letter size drives the rest of the layout: baseline, rule offset, letter spacing, shadow and
// caption font are all fractions of it, so one drawing serves both the splash and the about box.
void Wordmark(QPainter& p, qreal scale, QSizeF size, double medallion, double letters) {
  p.drawImage(QPointF(0, 0), WalnutTable(size, scale, 37, QPointF(size.width() / 2, size.height() * 0.3)));
  WindowEdge(p, size);
  const double cx = size.width() / 2;
  // The medallion, wordmark, rule and version line, centred as one block.
  const double block = 2 * medallion + letters * 1.05 + letters * 0.38 + 8 + 16;
  // For the splash (300 high, medallion 40, letters 58) the block is 186.94, so top is 52.53 and
  // the baseline 193.43. The 8 and 16 in the block are the gap and height of the caption below;
  // change them together.
  const double top = (size.height() - block) / 2 - 4;
  KnightMedallion(p, QPointF(cx, top + medallion), medallion);
  const double baseline = top + 2 * medallion + letters * 1.05;
  BrassLettering(p, QPointF(cx, baseline), "Tabulim", SerifBold(letters, letters / 60), letters / 24);
  const double rule = baseline + letters * 0.38;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(cx - 110, 0, cx + 110, 0);
  g.setColorAt(0, QColor(0xc9, 0xa3, 0x5b, 0));
  g.setColorAt(0.5, QColor(0xc9, 0xa3, 0x5b, 200));
  g.setColorAt(1, QColor(0xc9, 0xa3, 0x5b, 0));
  p.setPen(QPen(QBrush(g), 1));
  p.drawLine(QPointF(cx - 110, rule), QPointF(cx + 110, rule));
  p.restore();
  Caption(p, QRectF(0, rule + 8, size.width(), 16), QString::fromUtf8("VERSÃO %1").arg(kVersion),
          Sans(letters / 4.6, true, 2.0), kIvory2, QColor(0, 0, 0, 160));
}

void Icon(int px) {
  // The choice goes by logical size, so the 2x picture of icon 32 still uses the small drawing at
  // 64 pixels.
  const QString source = px <= 32 ? "svg/tabulim-small.svg" : "svg/tabulim.svg";
  Save(
      QString("app/icon_%1").arg(px), QSizeF(px, px), [&](QPainter& p, qreal) { Svg(p, source, QRectF(0, 0, px, px)); },
      px < 256);
}

}  // namespace

void MakeAppPictures() {
  Save("app/splash", QSizeF(480, 300), [](QPainter& p, qreal s) { Wordmark(p, s, QSizeF(480, 300), 40, 58); });
  Save("app/about", QSizeF(400, 260), [](QPainter& p, qreal s) { Wordmark(p, s, QSizeF(400, 260), 32, 48); });
  for (int px : {16, 32, 48, 256}) Icon(px);
  const QString svg = Root() + "/images/app/tabulim.svg";
  // QFile::copy refuses to overwrite, so an earlier copy has to go first. It creates no folders
  // either; the Save calls above have already made images/app.
  QFile::remove(svg);
  if (!QFile::copy(Root() + "/svg/tabulim.svg", svg)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(svg));
    std::exit(1);
  }
}

}  // namespace art
