// The pictures of each window; every function writes its files under images/.
#pragma once

#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QString>

namespace art {

void MakeMainWindow();
void MakeSquareTextures();
void MakeNewGameDialog();
void MakeDialogs();
void MakeAppPictures();

// Building blocks the windows share.
void WindowEdge(QPainter& p, const QSizeF& size);
void KnightMedallion(QPainter& p, QPointF centre, double radius);
void TitleStrip(QPainter& p, const QSizeF& size, double height, const QString& title, const QString& emblem);
void ButtonSeat(QPainter& p, const QRectF& r);
void BoardWell(QPainter& p, const QSizeF& canvas, const QRectF& inner);

// Composites of the windows with their controls sketched in, for judging the artwork.
int MakePreviews(const QString& outDir);

}  // namespace art
