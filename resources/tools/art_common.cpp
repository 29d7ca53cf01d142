/*
 * Generates the wood, lettering, plaques and SVG art of the pictures and writes them out as PNG.
 * Save drives the work: it makes an image with NewImage, hands a painter to the caller's callback
 * once per scale, then stores the result. Drawing code uses logical units, because the image
 * carries its pixel ratio; helpers that need a layer of their own read that ratio back from the
 * painter's device. Inputs and outputs are resolved against g_root, so SetRoot has to run before
 * them unless the current folder is the right one. An unreadable file, an invalid SVG or a failed
 * write ends the process with status 1.
 */
#include "art_common.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QRadialGradient>
#include <QSvgRenderer>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace art {

namespace {

QString g_root = ".";

// Quintic fade whose slope and curvature are both zero at 0 and 1, so neighbouring noise cells
// join without visible creases. Smooth(0.5) is 0.5.
double Smooth(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }

// Hashes a lattice point to a value from 0 to 1 inclusive, using the low 24 bits. The arithmetic
// is unsigned so that overflow and negative coordinates are well defined, and equal inputs give
// equal values on every run.
double Lattice(int x, int y, int seed) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
               static_cast<uint32_t>(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return (h & 0xFFFFFF) / double(0xFFFFFF);
}

// The % operator keeps the sign of v, hence the correction: -1 with period 4 becomes 3. A period
// of 0 or less turns wrapping off.
int Wrap(int v, int period) {
  if (period <= 0) return v;
  v %= period;
  return v < 0 ? v + period : v;
}

// One box pass along rows of a premultiplied ARGB32 picture.
void BoxRows(QImage& img, int r) {
  const int w = img.width();
  // The row is copied first because the running sum still needs original values to the left after
  // px has been overwritten.
  std::vector<std::array<int, 4>> line(w);
  for (int y = 0; y < img.height(); ++y) {
    auto* px = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < w; ++x) line[x] = {qAlpha(px[x]), qRed(px[x]), qGreen(px[x]), qBlue(px[x])};
    std::array<int, 4> sum{0, 0, 0, 0};
    // Pixels outside the row count as transparent, so shapes touching the border fade there.
    auto at = [&](int x) -> const std::array<int, 4>& {
      static const std::array<int, 4> zero{0, 0, 0, 0};
      return (x < 0 || x >= w) ? zero : line[x];
    };
    // Fills the window for x = 0, from -r to r.
    for (int x = -r; x <= r; ++x)
      for (int c = 0; c < 4; ++c) sum[c] += at(x)[c];
    const int n = 2 * r + 1;
    for (int x = 0; x < w; ++x) {
      // All four channels share the divisor, so no colour can exceed its alpha and the pixel stays
      // validly premultiplied. With r = 1, a lone alpha of 255 becomes 85 on three pixels.
      px[x] = qRgba(sum[1] / n, sum[2] / n, sum[3] / n, sum[0] / n);
      // Slides the window one pixel, adding the entering value and dropping the leaving one, so
      // the cost per pixel does not grow with r.
      for (int c = 0; c < 4; ++c) sum[c] += at(x + r + 1)[c] - at(x - r)[c];
    }
  }
}

// Lets BoxRows blur columns too. It assumes 32-bit pixels, and the new image does not inherit the
// device pixel ratio.
QImage Transposed(const QImage& img) {
  QImage out(img.height(), img.width(), img.format());
  for (int y = 0; y < img.height(); ++y) {
    const auto* src = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < img.width(); ++x) reinterpret_cast<QRgb*>(out.scanLine(x))[y] = src[x];
  }
  return out;
}

}  // namespace

void SetRoot(const QString& root) { g_root = root; }
QString Root() { return g_root; }

QImage NewImage(QSizeF size, qreal scale) {
  QImage img(qRound(size.width() * scale), qRound(size.height() * scale), QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds uninitialised memory, so it must be cleared before anything is blended onto
  // it.
  img.fill(Qt::transparent);
  img.setDevicePixelRatio(scale);
  return img;
}

double Noise(double x, double y, int seed, int periodX, int periodY) {
  // Floor rather than a plain cast keeps cells even below zero: -0.3 lies in cell -1 at fraction
  // 0.7.
  const int x0 = static_cast<int>(std::floor(x));
  const int y0 = static_cast<int>(std::floor(y));
  const double fx = Smooth(x - x0);
  const double fy = Smooth(y - y0);
  const int xa = Wrap(x0, periodX), xb = Wrap(x0 + 1, periodX);
  const int ya = Wrap(y0, periodY), yb = Wrap(y0 + 1, periodY);
  const double a = Lattice(xa, ya, seed), b = Lattice(xb, ya, seed);
  const double c = Lattice(xa, yb, seed), d = Lattice(xb, yb, seed);
  return (a + (b - a) * fx) * (1 - fy) + (c + (d - c) * fx) * fy;
}

// Each octave doubles the frequency and halves the weight, with a shifted seed so the layers do
// not repeat each other. The periods double with the coordinates, which keeps the sum tileable.
// Dividing by norm (0.875 for three octaves) restores the 0 to 1 range; octaves must be at least
// 1.
double Fbm(double x, double y, int seed, int octaves, int periodX, int periodY) {
  double sum = 0, amp = 0.5, norm = 0;
  for (int o = 0; o < octaves; ++o) {
    sum += amp * Noise(x, y, seed + o * 101, periodX, periodY);
    norm += amp;
    x *= 2;
    y *= 2;
    periodX *= 2;
    periodY *= 2;
    amp *= 0.5;
  }
  return sum / norm;
}

// The radius is in device pixels, not logical units, so callers multiply by the scale.
QImage Blur(const QImage& src, double radius) {
  QImage img = src.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const qreal dpr = src.devicePixelRatio();
  // Three passes of a smaller box spread about as far as the requested radius: 10 gives r = 6, a
  // window of 13 pixels. The minimum of 1 means even tiny radii blur a little.
  const int r = std::max(1, static_cast<int>(std::lround(radius / 1.7)));
  for (int pass = 0; pass < 3; ++pass) BoxRows(img, r);
  img = Transposed(img);
  for (int pass = 0; pass < 3; ++pass) BoxRows(img, r);
  img = Transposed(img);
  // Transposed dropped the ratio; without it a 2x layer would be painted at double size.
  img.setDevicePixelRatio(dpr);
  return img;
}

// The shape callback should only draw geometry, since pen and brush are already set on the layer.
// Anything outside the canvas is cut off before blurring. The inner block ends the layer's painter
// before Blur reads the pixels.
void SoftShadow(QPainter& p, const QSizeF& canvas, const std::function<void(QPainter&)>& shape, double blur,
                QPointF offset, const QColor& colour) {
  const qreal scale = p.device()->devicePixelRatioF();
  QImage layer = NewImage(canvas, scale);
  {
    QPainter q(&layer);
    q.setRenderHint(QPainter::Antialiasing);
    q.setPen(Qt::NoPen);
    q.setBrush(colour);
    shape(q);
  }
  p.drawImage(offset, Blur(layer, blur * scale));
}

QImage WalnutTable(QSizeF size, qreal scale, int seed, QPointF light) {
  QImage img = NewImage(size, scale);
  const double w = size.width(), h = size.height();
  // Distance from the light to the farthest corner, used to normalise the falloff. For the splash,
  // with light at (240, 90), it is about 319.
  const double reach = std::hypot(std::max(light.x(), w - light.x()), std::max(light.y(), h - light.y()));
  for (int Y = 0; Y < img.height(); ++Y) {
    auto* px = reinterpret_cast<QRgb*>(img.scanLine(Y));
    for (int X = 0; X < img.width(); ++X) {
      // Sampling at pixel centres in logical units gives the 1x and 2x pictures the same grain.
      const double x = (X + 0.5) / scale, y = (Y + 0.5) / scale;
      // Grain: long streaks across, bent slowly by a low-frequency warp.
      const double warp = Fbm(x * 0.004, y * 0.012, seed, 3) * 14.0;
      // The frequency is 0.01 across but 0.22 down, so features are about 22 times longer than
      // they are tall.
      const double streak = Fbm(x * 0.01, (y + warp) * 0.22, seed + 7, 4);
      const double ring = 0.5 + 0.5 * std::sin((y + warp * 2.2) * 0.31 + Fbm(x * 0.006, y * 0.02, seed + 3, 2) * 7);
      // The fourth power narrows the sine's crests into thin lines. The weights add up to 1, so
      // grain stays between 0 and 1.
      const double grain = 0.65 * streak + 0.35 * std::pow(ring, 4);
      // Light: brightest near `light`, falling off towards the edges.
      const double d = std::hypot(x - light.x(), (y - light.y()) * 1.25) / reach;
      const double lit = std::clamp(1.0 - d, 0.0, 1.0);
      const double t = std::clamp(0.15 + 0.85 * lit * lit, 0.0, 1.0);
      double r = kWalnutDark.red() + (kWalnutLight.red() - kWalnutDark.red()) * t;
      double g = kWalnutDark.green() + (kWalnutLight.green() - kWalnutDark.green()) * t;
      double b = kWalnutDark.blue() + (kWalnutLight.blue() - kWalnutDark.blue()) * t;
      // Grain shifts red by at most 8 levels either way, and green and blue by less, so the
      // streaks stay warm.
      const double k = (grain - 0.5) * 16.0;
      r += k * 1.0;
      g += k * 0.72;
      b += k * 0.5;
      // Corners fall into shadow.
      const double ex = std::min(x, w - x) / 60.0, ey = std::min(y, h - y) / 60.0;
      // Full brightness starts 60 units from the nearest edge; 30 units in, dim is 0.91, and at
      // the very edge it approaches 0.82.
      const double edge = std::clamp(std::min(ex, ey), 0.0, 1.0);
      const double dim = 0.82 + 0.18 * edge;
      px[X] =
          qRgb(std::clamp(int(r * dim), 0, 255), std::clamp(int(g * dim), 0, 255), std::clamp(int(b * dim), 0, 255));
    }
  }
  return img;
}

QFont SerifBold(double pixels, double spacing) {
  QFont f("DejaVu Serif");
  f.setBold(true);
  f.setPixelSize(qRound(pixels));
  // setPixelSize takes whole numbers only, so fractional sizes go through points instead; the
  // factor 0.75 matches 96 dpi.
  if (std::abs(pixels - qRound(pixels)) > 0.01) f.setPointSizeF(pixels * 0.75);
  if (spacing != 0.0) f.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
  f.setHintingPreference(QFont::PreferNoHinting);
  return f;
}

QFont Sans(double pixels, bool bold, double spacing) {
  QFont f("Liberation Sans");
  f.setBold(bold);
  f.setPixelSize(qRound(pixels));
  if (spacing != 0.0) f.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
  f.setHintingPreference(QFont::PreferNoHinting);
  return f;
}

namespace {

// Horizontal placement uses the outline's ink, and left alignment is what remains when neither
// flag is set. The baseline sits half a cap height below the middle of the rect, so descenders do
// not shift the text; vertical flags have no effect.
QPainterPath CentredText(const QRectF& r, const QString& text, const QFont& font, Qt::Alignment align) {
  QPainterPath path;
  path.addText(0, 0, font, text);
  const QFontMetricsF fm(font);
  // Letter spacing also trails the last letter; leave it out when centring.
  const double width = path.boundingRect().right() - std::min(0.0, path.boundingRect().left());
  double x = r.left();
  if (align & Qt::AlignHCenter) x = r.center().x() - width / 2;
  if (align & Qt::AlignRight) x = r.right() - width;
  const double y = r.center().y() + fm.capHeight() / 2;
  return path.translated(x, y);
}

}  // namespace

void Caption(QPainter& p, const QRectF& r, const QString& text, const QFont& font, const QBrush& fill,
             const QColor& shadow, Qt::Alignment align) {
  const QPainterPath path = CentredText(r, text, font, align);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  if (shadow.alpha() > 0) p.fillPath(path.translated(0, 1), shadow);
  p.fillPath(path, fill);
  p.restore();
}

void BrassLettering(QPainter& p, QPointF baselineCentre, const QString& text, const QFont& font, double shadow) {
  QPainterPath path;
  path.addText(0, 0, font, text);
  const QRectF b = path.boundingRect();
  // Centres the ink horizontally; the outline was built on baseline 0, so y moves straight to the
  // requested baseline.
  path.translate(baselineCentre.x() - b.center().x(), baselineCentre.y());
  const QRectF box = path.boundingRect();
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const QSizeF canvas(p.device()->width() / p.device()->devicePixelRatioF(),
                      p.device()->height() / p.device()->devicePixelRatioF());
  // The shadow goes down first so the face covers its middle. Blur and offset both grow with the
  // shadow value.
  SoftShadow(
      p, canvas, [&](QPainter& q) { q.drawPath(path); }, shadow * 2.5, QPointF(0, shadow), QColor(0, 0, 0, 190));
  // The stops at 0.42 and 0.58 lie close together, making a quick change of tone across the middle
  // that reads as a bevel.
  QLinearGradient face(box.topLeft(), box.bottomLeft());
  face.setColorAt(0.0, QColor(0xfb, 0xeb, 0xbf));
  face.setColorAt(0.42, kBrassLight);
  face.setColorAt(0.58, kBrass);
  face.setColorAt(1.0, QColor(0x9c, 0x77, 0x38));
  // The outline scales with the font, 1.45 at 58 pixels. A font sized in points reports a pixel
  // size of -1, and the minimum of 0.6 then applies.
  p.setPen(QPen(QColor(0x2a, 0x1c, 0x10, 200), std::max(0.6, font.pixelSize() / 40.0)));
  p.setBrush(face);
  p.drawPath(path);
  p.restore();
}

void Inset(QPainter& p, const QRectF& r, double radius, const QColor& fill) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // Light catching the lower lip.
  p.setPen(QPen(QColor(0xe6, 0xc9, 0x87, 30), 1));
  p.setBrush(Qt::NoBrush);
  // Reaches 1.5 below the rect, so after the fill covers the inside, the highlight remains mainly
  // under the lower edge.
  p.drawRoundedRect(r.adjusted(-0.5, -0.5, 0.5, 1.5), radius + 0.5, radius + 0.5);
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(r, radius, radius);
  // Shadow cast by the upper lip.
  QPainterPath clip;
  clip.addRoundedRect(r, radius, radius);
  // Keeps the square shadow strip inside the rounded corners.
  p.setClipPath(clip);
  QLinearGradient top(r.topLeft(), r.topLeft() + QPointF(0, 7));
  top.setColorAt(0, QColor(0, 0, 0, 150));
  top.setColorAt(1, QColor(0, 0, 0, 0));
  p.fillRect(QRectF(r.left(), r.top(), r.width(), 7), top);
  p.setClipping(false);
  p.setPen(QPen(kInsetEdge, 1));
  p.setBrush(Qt::NoBrush);
  // Moving in by half a pixel centres the 1 px pen on the pixel row when the rect has whole
  // coordinates; the radius shrinks equally to keep the corners concentric.
  p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
  p.restore();
}

void RoundedFill(QPainter& p, const QRectF& r, double radius, const QColor& colour) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawRoundedRect(r, radius, radius);
  p.restore();
}

// The rect is used as given, without a half-pixel shift, so callers choose coordinates that keep a
// thin line sharp.
void BrassHairline(QPainter& p, const QRectF& r, double radius, double width, double alpha) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  QColor a = kBrassLight, b = kBrass, c = kBrassDark;
  a.setAlphaF(alpha);
  b.setAlphaF(alpha);
  c.setAlphaF(alpha);
  g.setColorAt(0, a);
  g.setColorAt(0.5, b);
  g.setColorAt(1, c);
  p.setPen(QPen(QBrush(g), width));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(r, radius, radius);
  p.restore();
}

void Plaque(QPainter& p, const QRectF& r, PlaqueState state, double radius) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient face(r.topLeft(), r.bottomLeft());
  QColor edge;
  QColor sheen;
  switch (state) {
    case PlaqueState::Normal:
      face.setColorAt(0, QColor(0x33, 0x24, 0x18));
      face.setColorAt(0.5, QColor(0x24, 0x19, 0x11));
      face.setColorAt(1, QColor(0x17, 0x10, 0x0b));
      edge = kBrass;
      sheen = QColor(0xe6, 0xc9, 0x87, 45);
      break;
    case PlaqueState::Lit:
      face.setColorAt(0, QColor(0xf7, 0xe3, 0xa8));
      face.setColorAt(0.45, QColor(0xdc, 0xb9, 0x70));
      face.setColorAt(1, QColor(0xa9, 0x83, 0x40));
      edge = QColor(0x6e, 0x50, 0x22);
      sheen = QColor(255, 250, 230, 110);
      break;
    case PlaqueState::Disabled:
      face.setColorAt(0, QColor(0x24, 0x21, 0x1e));
      face.setColorAt(1, QColor(0x16, 0x14, 0x12));
      edge = QColor(0x5a, 0x52, 0x48);
      sheen = QColor(255, 255, 255, 14);
      break;
  }
  p.setPen(Qt::NoPen);
  p.setBrush(face);
  p.drawRoundedRect(r, radius, radius);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(sheen, 1));
  // At 1.5 the sheen fills the second pixel row, leaving the first to the edge, and it stops short
  // of the rounded corners.
  p.drawLine(QPointF(r.left() + radius, r.top() + 1.5), QPointF(r.right() - radius, r.top() + 1.5));
  p.setPen(QPen(edge, 1));
  p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
  p.restore();
}

QColor CaptionColour(PlaqueState state) {
  switch (state) {
    case PlaqueState::Normal: return kIvory;
    case PlaqueState::Lit: return QColor(0x2a, 0x1a, 0x0c);
    case PlaqueState::Disabled: {
      QColor c = kIvory;
      c.setAlphaF(0.4);
      return c;
    }
  }
  return kIvory;
}

namespace {

QByteArray ReadOrDie(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
    std::exit(1);
  }
  return f.readAll();
}

// The drawing is scaled to fill r; `what` serves only the error message.
void RenderSvg(QPainter& p, const QByteArray& svg, const QRectF& r, const QString& what) {
  QSvgRenderer renderer(svg);
  if (!renderer.isValid()) {
    std::fprintf(stderr, "invalid SVG %s\n", qPrintable(what));
    std::exit(1);
  }
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  renderer.render(&p, r);
  p.restore();
}

}  // namespace

void Emblem(QPainter& p, const QString& name, const QRectF& r, const QColor& colour) {
  QByteArray svg = ReadOrDie(g_root + "/svg/" + name + ".svg");
  // A textual replacement, so it matches only that exact spelling. HexRgb carries no alpha, which
  // is why translucency is handled separately below.
  svg.replace("#010203", colour.name(QColor::HexRgb).toLatin1());
  if (colour.alpha() < 255) {
    // Whole-emblem opacity keeps overlapping strokes from doubling up.
    const qreal scale = p.device()->devicePixelRatioF();
    QImage layer = NewImage(r.size(), scale);
    {
      QPainter q(&layer);
      RenderSvg(q, svg, QRectF(QPointF(0, 0), r.size()), name);
    }
    p.save();
    p.setOpacity(colour.alphaF());
    p.drawImage(r.topLeft(), layer);
    p.restore();
    return;
  }
  RenderSvg(p, svg, r, name);
}

// The path is relative to the root and includes its suffix, unlike the bare name Emblem takes. The
// edit callback changes the raw SVG text before it is parsed.
void Svg(QPainter& p, const QString& path, const QRectF& r, const std::function<void(QByteArray&)>& edit) {
  QByteArray svg = ReadOrDie(g_root + "/" + path);
  if (edit) edit(svg);
  RenderSvg(p, svg, r, path);
}

void Piece(QPainter& p, const QString& kind, bool black, const QRectF& r) {
  Svg(p, "pieces/svg/" + kind + ".svg", r, [black](QByteArray& svg) {
    if (!black) return;
    // The board set's black colours (see scripts/make-piece-set.cpp).
    svg.replace("#ffffff", "#6e6e6e");
    // No replacement colour equals a later search colour, so nothing is recoloured twice. Keep
    // that true when changing the set.
    svg.replace("#d6cfbd", "#1b1b1b");
    svg.replace("#1e1e1e", "#050505");
    svg.replace("#1f1f1f", "#d2d2d2");
  });
}

void Save(const QString& name, QSizeF size, const std::function<void(QPainter&, qreal)>& draw, bool twoX) {
  for (qreal scale : {1.0, 2.0}) {
    if (scale > 1 && !twoX) break;
    QImage img = NewImage(size, scale);
    {
      QPainter p(&img);
      p.setRenderHint(QPainter::Antialiasing);
      p.setRenderHint(QPainter::SmoothPixmapTransform);
      p.setRenderHint(QPainter::TextAntialiasing);
      draw(p, scale);
    }
    const QString file = g_root + "/images/" + name + (scale > 1 ? "@2x.png" : ".png");
    // QImage::save does not create missing folders.
    QDir().mkpath(QFileInfo(file).path());
    img.setDevicePixelRatio(1.0);
    // A single pixel with alpha below 255 is enough to keep the alpha channel; otherwise the file
    // is written without one. The painter's block has closed by now, so the pixels are final.
    bool opaque = true;
    for (int y = 0; y < img.height() && opaque; ++y) {
      const auto* px = reinterpret_cast<const QRgb*>(img.constScanLine(y));
      for (int x = 0; x < img.width(); ++x)
        if (qAlpha(px[x]) != 255) {
          opaque = false;
          break;
        }
    }
    if (!img.convertToFormat(opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32).save(file)) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
      std::exit(1);
    }
  }
}

}  // namespace art
