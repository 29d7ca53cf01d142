// Square textures of the board (41 x 41, tiling seamlessly): every noise term wraps at the
// tile's edge, and every wave runs a whole number of periods across it.

#include <QColor>

#include <algorithm>
#include <cmath>
#include <functional>

#include "art_common.h"
#include "art_pictures.h"

namespace art {

namespace {

constexpr double kTile = 41;
constexpr double kTau = 6.283185307179586;

QColor Mix(const QColor& a, const QColor& b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                          a.blueF() + (b.blueF() - a.blueF()) * t);
}

// u, v in [0, 1): position in the tile.
using Shader = std::function<QColor(double u, double v)>;

void Texture(const QString& name, const Shader& shader) {
  Save("main/" + name, QSizeF(kTile, kTile), [&](QPainter& p, qreal scale) {
    QImage img = NewImage(QSizeF(kTile, kTile), scale);
    for (int Y = 0; Y < img.height(); ++Y) {
      auto* px = reinterpret_cast<QRgb*>(img.scanLine(Y));
      for (int X = 0; X < img.width(); ++X) {
        // Average four samples per pixel so the fine grain does not alias.
        double r = 0, g = 0, b = 0;
        for (int s = 0; s < 4; ++s) {
          const double u = (X + 0.25 + 0.5 * (s & 1)) / img.width();
          const double v = (Y + 0.25 + 0.5 * (s >> 1)) / img.height();
          const QColor c = shader(u, v);
          r += c.redF();
          g += c.greenF();
          b += c.blueF();
        }
        px[X] = qRgb(int(r / 4 * 255 + 0.5), int(g / 4 * 255 + 0.5), int(b / 4 * 255 + 0.5));
      }
    }
    p.drawImage(QPointF(0, 0), img);
  });
}

// Wood: growth lines across the tile, bent by a slow warp, with fine pores along them.
Shader Wood(QColor early, QColor late, int seed, int lines, double warpAmount, double pores, double flecks = 0) {
  return [=](double u, double v) {
    const double warp = Fbm(u * 2, v * 2, seed, 3, 2, 2) - 0.5;
    const double wave = std::sin(kTau * lines * v + warpAmount * warp);
    const double fine = Fbm(u * 2, v * 30, seed + 5, 2, 2, 30) - 0.5;
    const double hair = Noise(u * 4, v * 82, seed + 6, 4, 82) - 0.5;
    const double figure = Fbm(u * 2, v * 2, seed + 9, 2, 2, 2) - 0.5;
    double t = 0.5 + 0.13 * wave + pores * fine + 0.5 * pores * hair + 0.35 * figure;
    if (flecks > 0) {
      // Oak rays: short pale flecks across the grain.
      const double ray = Noise(u * 6, v * 9, seed + 17, 6, 9);
      t += flecks * std::max(0.0, ray - 0.8) * 3.0;
    }
    return Mix(late, early, t);
  };
}

Shader Ivory(int seed) {
  return [=](double u, double v) {
    const double cloud = Fbm(u * 4, v * 4, seed, 4, 4, 4);
    const double fine = Noise(u * 20, v * 20, seed + 3, 20, 20);
    return Mix(QColor(0xdf, 0xd3, 0xb6), QColor(0xf4, 0xed, 0xdb),
               0.35 + 0.8 * (cloud - 0.5) + 0.5 + 0.1 * (fine - 0.5));
  };
}

Shader GreenMarble(int seed) {
  return [=](double u, double v) {
    const double turb = Fbm(u * 3, v * 3, seed, 4, 3, 3);
    const double cloud = Fbm(u * 2, v * 2, seed + 11, 3, 2, 2);
    const double vein = std::pow(1.0 - std::abs(std::sin(kTau * (u + 2 * v) * 0.5 + 4.5 * turb)), 14);
    const double vein2 = std::pow(1.0 - std::abs(std::sin(kTau * (2 * u - v) * 0.5 + 5.0 * cloud)), 18);
    QColor base = Mix(QColor(0x33, 0x5e, 0x4a), QColor(0x5c, 0x8a, 0x71), 0.5 + 1.3 * (cloud - 0.5));
    base = Mix(base, QColor(0xb8, 0xd4, 0xc0), 0.75 * vein);
    return Mix(base, QColor(0x2a, 0x4c, 0x3c), 0.3 * vein2);
  };
}

}  // namespace

void MakeSquareTextures() {
  // Skin 0: ash and oak, cool and plain.
  Texture("bb1", Wood(QColor(0xe8, 0xe1, 0xd0), QColor(0xc9, 0xbd, 0xa4), 21, 4, 5.0, 0.35));
  Texture("bb2", Wood(QColor(0xa0, 0x7c, 0x55), QColor(0x74, 0x55, 0x36), 23, 5, 6.0, 0.45, 0.5));
  // Skin 1: ivory and green marble.
  Texture("bc1", Ivory(31));
  Texture("bc2", GreenMarble(33));
  // Skin 2 (the default): maple and walnut, warm.
  Texture("ba1", Wood(QColor(0xf0, 0xd6, 0xa6), QColor(0xd2, 0xaa, 0x6f), 41, 4, 6.0, 0.3));
  Texture("ba2", Wood(QColor(0x94, 0x62, 0x3e), QColor(0x62, 0x3c, 0x24), 43, 5, 7.0, 0.4));
}

}  // namespace art
