// Renders the built-in piece set from the hand-drawn SVG pieces in resources/pieces/svg.
//
//   make-piece-set SVGDIR OUT.png [CELL]          the piece-set picture: 6 x 4 cells of CELL
//                                                 pixels (pawn..king; white images, white
//                                                 masks, black images, black masks)
//   make-piece-set --preview SVGDIR OUT.png CELL  the twelve pieces on light and dark squares
//
// The SVG files are drawn in the white pieces' colours; the black pieces swap those colours
// for their own. Masks are derived from the rendered alpha: black where the piece covers the
// pixel, white elsewhere. The image rows keep their alpha so that edges stay antialiased.

#include <QByteArray>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <array>
#include <cstdio>
#include <utility>

namespace {

// Alpha at or above this counts as piece in the mask.
constexpr int kMaskAlpha = 8;

constexpr std::array<const char*, 6> kKinds = {"pawn", "knight", "bishop", "rook", "queen", "king"};

// White colours as written in the SVG files -> black colours.
constexpr std::array<std::pair<const char*, const char*>, 4> kBlackColours = {{
    {"#ffffff", "#6e6e6e"},  // light side of the body
    {"#d6cfbd", "#1b1b1b"},  // shaded side of the body
    {"#1e1e1e", "#050505"},  // outline
    {"#1f1f1f", "#d2d2d2"},  // inner details (slit, mane, eye) show light on a black piece
}};

QImage RenderPiece(const QString& dir, int kind, bool black, int cell) {
  QFile f(dir + "/" + kKinds[kind] + ".svg");
  if (!f.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "cannot read %s\n", qPrintable(f.fileName()));
    std::exit(1);
  }
  QByteArray svg = f.readAll();
  if (black) {
    for (const auto& [from, to] : kBlackColours) svg.replace(from, to);
  }
  QSvgRenderer renderer(svg);
  if (!renderer.isValid()) {
    std::fprintf(stderr, "invalid SVG %s\n", qPrintable(f.fileName()));
    std::exit(1);
  }
  QImage img(cell, cell, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  renderer.render(&p, QRectF(0, 0, cell, cell));
  p.end();
  // Faint edge pixels that the mask leaves out are dropped from the image too.
  img = img.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (qAlpha(img.pixel(x, y)) < kMaskAlpha) img.setPixel(x, y, 0);
  return img;
}

QImage MaskOf(const QImage& piece) {
  QImage mask(piece.size(), QImage::Format_ARGB32);
  for (int y = 0; y < piece.height(); ++y)
    for (int x = 0; x < piece.width(); ++x)
      mask.setPixel(x, y, qAlpha(piece.pixel(x, y)) >= kMaskAlpha ? 0xFF000000u : 0xFFFFFFFFu);
  return mask;
}

int MakeSet(const QString& dir, const QString& out, int cell) {
  QImage set(6 * cell, 4 * cell, QImage::Format_ARGB32);
  set.fill(Qt::transparent);
  QPainter p(&set);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  for (int colour = 0; colour < 2; ++colour) {
    for (int kind = 0; kind < 6; ++kind) {
      QImage piece = RenderPiece(dir, kind, colour == 1, cell);
      p.drawImage(kind * cell, 2 * colour * cell, piece);
      p.drawImage(kind * cell, (2 * colour + 1) * cell, MaskOf(piece));
    }
  }
  p.end();
  if (!set.save(out)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(out));
    return 1;
  }
  return 0;
}

int MakePreview(const QString& dir, const QString& out, int cell) {
  QImage sheet(6 * cell, 2 * cell, QImage::Format_RGB32);
  QPainter p(&sheet);
  for (int colour = 0; colour < 2; ++colour) {
    for (int kind = 0; kind < 6; ++kind) {
      bool light = (kind + colour) % 2 == 0;
      p.fillRect(kind * cell, colour * cell, cell, cell, light ? QColor(192, 192, 192) : QColor(128, 128, 128));
      p.drawImage(kind * cell, colour * cell, RenderPiece(dir, kind, colour == 1, cell));
    }
  }
  p.end();
  return sheet.save(out) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  if (args.size() == 4 && args[0] == "--preview") return MakePreview(args[1], args[2], args[3].toInt());
  if (args.size() == 2 || args.size() == 3) return MakeSet(args[0], args[1], args.size() == 3 ? args[2].toInt() : 40);
  std::fprintf(stderr,
               "usage: make-piece-set SVGDIR OUT.png [CELL]\n"
               "       make-piece-set --preview SVGDIR OUT.png CELL\n");
  return 2;
}
