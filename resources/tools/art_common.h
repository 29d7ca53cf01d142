// Shared drawing helpers of the artwork generators: palette, noise, blur, text and plaques.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <QString>

#include <functional>

namespace art {

// Palette of the design brief.
inline const QColor kWalnutDark{0x1d, 0x15, 0x10};
inline const QColor kWalnutLight{0x2b, 0x1e, 0x15};
inline const QColor kInset{0x12, 0x0d, 0x0a};
inline const QColor kInsetEdge{0x4a, 0x37, 0x26};
inline const QColor kBrass{0xc9, 0xa3, 0x5b};
inline const QColor kBrassLight{0xe6, 0xc9, 0x87};
inline const QColor kBrassDark{0x8a, 0x6a, 0x32};
inline const QColor kIvory{0xf3, 0xea, 0xd7};
inline const QColor kIvory2{0xbf, 0xb2, 0x9a};
inline const QColor kBoardPanel{24, 23, 23};

// Where the generators find their inputs (the resources folder).
void SetRoot(const QString& root);
QString Root();

// A transparent picture of the given logical size at the given pixel scale.
QImage NewImage(QSizeF size, qreal scale);

// Value noise in [0, 1]; with periods > 0 the lattice wraps, so the noise tiles.
double Noise(double x, double y, int seed, int periodX = 0, int periodY = 0);
double Fbm(double x, double y, int seed, int octaves, int periodX = 0, int periodY = 0);

// Separable box blur run three times (close to a Gaussian) on a premultiplied picture.
QImage Blur(const QImage& src, double radius);

// Paints what `shape` draws, blurred, in `colour`, offset by `offset`, under the painter.
void SoftShadow(QPainter& p, const QSizeF& canvas, const std::function<void(QPainter&)>& shape, double blur,
                QPointF offset, const QColor& colour);

// The walnut table: warm light from above, grain running across.
QImage WalnutTable(QSizeF size, qreal scale, int seed, QPointF light);

QFont SerifBold(double pixels, double spacing = 0.0);
QFont Sans(double pixels, bool bold = false, double spacing = 0.0);

// Text centred in a rect on its cap height, optionally with a 1 px shadow below.
void Caption(QPainter& p, const QRectF& r, const QString& text, const QFont& font, const QBrush& fill,
             const QColor& shadow = Qt::transparent, Qt::Alignment align = Qt::AlignCenter);

// Large lettering as a path: brass gradient face, dark edge and shadow.
void BrassLettering(QPainter& p, QPointF baselineCentre, const QString& text, const QFont& font, double shadow = 1.5);

// A dark inset with its edge and a shadow along its top.
void Inset(QPainter& p, const QRectF& r, double radius, const QColor& fill = kInset);
// A rounded rectangle filled with one colour, no outline.
void RoundedFill(QPainter& p, const QRectF& r, double radius, const QColor& colour);
// A brass hairline rounded rectangle on half pixels.
void BrassHairline(QPainter& p, const QRectF& r, double radius, double width = 1.0, double alpha = 1.0);

enum class PlaqueState { Normal, Lit, Disabled };
void Plaque(QPainter& p, const QRectF& r, PlaqueState state, double radius = 4.0);
QColor CaptionColour(PlaqueState state);

// One of the SVG emblems in resources/svg, in a single colour (the files are drawn in #010203).
void Emblem(QPainter& p, const QString& name, const QRectF& r, const QColor& colour);
// An SVG drawn as it is (knight-brass.svg, tabulim.svg, or a piece of the board set).
void Svg(QPainter& p, const QString& path, const QRectF& r, const std::function<void(QByteArray&)>& edit = {});
// A piece of the board set (resources/pieces/svg) in the set's white or black colours.
void Piece(QPainter& p, const QString& kind, bool black, const QRectF& r);

// Saves a picture made by `draw` at 1x and 2x as name.png and name@2x.png under images/.
void Save(const QString& name, QSizeF size, const std::function<void(QPainter&, qreal scale)>& draw, bool twoX = true);

}  // namespace art
