// Composites of the windows with their controls sketched in where the code will put them,
// so the artwork can be judged as a player sees it. Nothing here ships.

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <cstdio>

#include "art_common.h"
#include "art_pictures.h"

namespace art {

namespace {

QImage Load(const QString& name) {
  QImage img(Root() + "/images/" + name + ".png");
  if (img.isNull()) std::fprintf(stderr, "missing %s\n", qPrintable(name));
  return img;
}

void Put(QPainter& p, const QString& name, double x, double y) { p.drawImage(QPointF(x, y), Load(name)); }

void Text(QPainter& p, const QRectF& r, const QString& text, const QFont& font, const QColor& colour,
          Qt::Alignment align = Qt::AlignCenter) {
  p.setFont(font);
  p.setPen(colour);
  p.drawText(r, align, text);
}

QFont Ui(int px, bool bold = false) {
  QFont f("Liberation Sans");
  f.setPixelSize(px);
  f.setBold(bold);
  return f;
}

// The board as the board component paints it: black border, textures tiled from the
// board's corner, the piece set centred in the squares.
void Board(QPainter& p, QPointF at, int side, const QString& skin, const char* fen, bool coords) {
  const int border = 24;
  const int sq = (side - 2 * border) / 8;
  const QImage light = Load("main/" + skin + "1");
  const QImage dark = Load("main/" + skin + "2");
  const QImage set(Root() + "/pieces/SETTAVORN40.png");
  const int cell = set.height() / 4;
  p.save();
  p.translate(at);
  p.fillRect(0, 0, side, side, Qt::black);
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) {
      const QRect q(border + c * sq, border + r * sq, sq, sq);
      p.save();
      p.setClipRect(q);
      p.fillRect(QRect(0, 0, side, side), QBrush((r + c) % 2 == 0 ? light : dark));
      p.restore();
    }
  if (coords) {
    p.setFont(Ui(11));
    p.setPen(Qt::white);
    for (int i = 0; i < 8; ++i) {
      p.drawText(QRect(0, border + i * sq, border, sq), Qt::AlignCenter, QString::number(8 - i));
      p.drawText(QRect(border + i * sq, 0, sq, border), Qt::AlignCenter, QString(QChar('A' + i)));
    }
  }
  int r = 0, c = 0;
  for (const char* f = fen; *f && *f != ' '; ++f) {
    if (*f == '/') {
      ++r;
      c = 0;
    } else if (*f >= '1' && *f <= '8') {
      c += *f - '0';
    } else {
      const char lower = static_cast<char>(*f | 0x20);
      const int kind = QString("pnbrqk").indexOf(QChar(lower));
      const bool black = *f == lower;
      const QImage piece = set.copy(kind * cell, (black ? 2 : 0) * cell, cell, cell);
      const int off = (sq - cell) / 2;
      if (sq >= cell)
        p.drawImage(QPoint(border + c * sq + off, border + r * sq + off), piece);
      else
        p.drawImage(QRect(border + c * sq, border + r * sq, sq, sq), piece);
      ++c;
    }
  }
  p.restore();
}

void MainScoreboard(QPainter& p, bool lowerToMove, bool online) {
  Put(p, lowerToMove ? "main/ImgVez1" : "main/ImgVez2", 0, lowerToMove ? 339 : 168);
  Put(p, "main/ImgPreta", 49, 206);
  Put(p, "main/ImgBranca", 49, 387);
  Text(p, QRectF(96, 202, 46, 18), "CPU", Ui(8), Qt::white);
  Text(p, QRectF(101, 216, 35, 31), "1", Ui(29, true), Qt::white);
  Text(p, QRectF(101, 396, 35, 34), "0", Ui(29, true), Qt::white);
  Text(p, QRectF(38, 264, 114, 15), online ? "Marta" : "Amador", Ui(11, true), Qt::white);
  Text(p, QRectF(37, 449, 117, 19), online ? QString::fromUtf8("João") : "Jogador", Ui(11, true), Qt::white);
  Text(p, QRectF(36, 510, 117, 17), "Jogo iniciado", Ui(11, true), Qt::white);
  p.fillRect(QRectF(56 + 10, 285, 8, 9), QColor(128, 128, 128));
  QFont link = Ui(11);
  link.setUnderline(true);
  Text(p, QRectF(42, 137, 105, 15), "Ajuda", link, QColor(0xf3, 0xea, 0xd7));
}

void MoveList(QPainter& p, const QRectF& r) {
  p.fillRect(r, Qt::black);
  const char* moves[] = {"1. e2-e4", "1... e7-e5", "2. Cg1-f3", "2... Cb8-c6", "3. Bf1-b5", "3... a7-a6",
                         "4. Bb5-a4", "4... Cg8-f6"};
  for (int i = 0; i < 8; ++i) Text(p, QRectF(r.left() + 3, r.top() + 1 + i * 14, r.width() - 6, 14), moves[i], Ui(11), Qt::white, Qt::AlignLeft | Qt::AlignVCenter);
}

QImage MainWindow(bool online, const QString& skin) {
  QImage img(800, 600, QImage::Format_RGB32);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  Put(p, "main/Image2", 0, 0);
  const char* fen = "r1bqkb1r/1ppp1ppp/p1n2n2/4p3/B3P3/5N2/PPPP1PPP/RNBQK2R";
  if (!online) {
    p.fillRect(QRect(163, 98, 466, 466), QColor(24, 23, 23));
    Board(p, QPointF(164, 99), 464, skin, fen, true);
    for (int i = 0; i < 6; ++i) {
      const int tops[] = {0, 29, 58, 86, 115, 144};
      Put(p, QString("main/img_menu_%1%2").arg(i + 1).arg(i == 2 ? "b" : "a"), 642, 141 + tops[i]);
    }
    Put(p, "main/SpeedButton4", 51, 544);
    Put(p, "main/SpeedButton5_disabled", 110, 544);
  } else {
    p.fillRect(QRect(209, 90, 370, 370), QColor(24, 23, 23));
    Board(p, QPointF(210, 91), 368, skin, fen, false);
    p.fillRect(QRect(163, 468, 462, 97), Qt::black);
    p.fillRect(QRect(164, 469, 392, 19), QColor(20, 20, 20));
    Text(p, QRectF(570, 472, 50, 17), "Enviar", Ui(11), Qt::white);
    Text(p, QRectF(170, 492, 440, 60), QString::fromUtf8("Marta: boa sorte!\nJoão: obrigado, igualmente."), Ui(12),
         Qt::white, Qt::AlignLeft | Qt::AlignTop);
    Put(p, "main/Img_Menu_Online_1b", 642, 141);
    Put(p, "main/Img_Menu_Online_2a", 642, 197);
    Put(p, "main/Img_Menu_Online_3a", 642, 254);
  }
  MainScoreboard(p, true, online);
  MoveList(p, QRectF(645, 348, 100, 202));
  return img;
}

bool Write(const QImage& img, const QString& dir, const QString& name) {
  const QString file = dir + "/" + name + ".png";
  if (!img.save(file)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    return false;
  }
  std::printf("%s\n", qPrintable(file));
  return true;
}

}  // namespace

int MakePreviews(const QString& outDir) {
  QDir().mkpath(outDir);
  bool ok = Write(MainWindow(false, "ba"), outDir, "main-offline");
  ok &= Write(MainWindow(false, "bb"), outDir, "main-skin0");
  ok &= Write(MainWindow(false, "bc"), outDir, "main-skin1");
  ok &= Write(MainWindow(true, "ba"), outDir, "main-online");
  return ok ? 0 : 1;
}

}  // namespace art
