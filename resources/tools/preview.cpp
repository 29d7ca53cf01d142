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

// Assembles mock-ups of the program's windows from pictures that have already been written to
// disk. Each window function starts from a background, adds further pictures through Put, and
// sketches the live controls with small text, box and board helpers. The finished image goes back
// to MakePreviews, which saves it through Write and turns failed writes into the return code.
// Pictures are read below Root(), so the root must be set and the artwork drawn beforehand. A
// picture that cannot be read is reported on stderr and comes back as a null image, and the run
// goes on.
QImage Load(const QString& name) {
  QImage img(Root() + "/images/" + name + ".png");
  if (img.isNull()) std::fprintf(stderr, "missing %s\n", qPrintable(name));
  return img;
}

// Drawing a null image does nothing, so a missing picture leaves a gap in the composite instead of
// stopping it.
void Put(QPainter& p, const QString& name, double x, double y) { p.drawImage(QPointF(x, y), Load(name)); }

// Leaves its font and colour set on the painter, so code that draws lines after a call has to
// choose its own pen again.
void Text(QPainter& p, const QRectF& r, const QString& text, const QFont& font, const QColor& colour,
          int align = Qt::AlignCenter) {
  p.setFont(font);
  p.setPen(colour);
  p.drawText(r, align, text);
}

// Sizes are in pixels, not points, so the text keeps its size whatever resolution the paint device
// reports.
QFont Ui(int px, bool bold = false) {
  QFont f("Liberation Sans");
  f.setPixelSize(px);
  f.setBold(bold);
  return f;
}

// The board as the board component paints it: black border, textures tiled from the
// board's corner, the piece set centred in the squares.
void Board(QPainter& p, QPointF at, int side, const QString& skin, const char* fen, bool coords) {
  // The border is taken off both sides before dividing. The sides in use divide evenly: 464 gives
  // squares of 52, 368 gives 40 and 296 gives 31. Another side could leave a black remainder at
  // the right and bottom.
  const int border = 24;
  const int sq = (side - 2 * border) / 8;
  // Without a skin the board shows its plain silver and grey squares.
  QImage light(1, 1, QImage::Format_RGB32), dark(1, 1, QImage::Format_RGB32);
  // A single pixel repeated by the texture brush fills a square with plain colour, so the drawing
  // loop needs no separate case for a board without a skin.
  light.fill(QColor(192, 192, 192));
  dark.fill(QColor(128, 128, 128));
  if (!skin.isEmpty()) {
    // The suffix 1 is the light texture and 2 the dark one, so skin "ba" loads main/ba1 and
    // main/ba2.
    light = Load("main/" + skin + "1");
    dark = Load("main/" + skin + "2");
  }
  const QImage set(Root() + "/pieces/SETTAVORN40.png");
  // The sheet is treated as four rows of square cells, which gives the cell size from the height
  // alone. If the sheet cannot be read the height is 0 and the board appears without pieces.
  const int cell = set.height() / 4;
  p.save();
  // From here on coordinates count from the board's corner. This also moves the origin of the
  // texture brushes, which is what ties the pattern to the board and not to the window.
  p.translate(at);
  p.fillRect(0, 0, side, side, Qt::black);
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) {
      const QRect q(border + c * sq, border + r * sq, sq, sq);
      p.save();
      // The fill covers the whole board and the clip cuts out one square, so the texture runs on
      // from square to square. The restore afterwards removes the clip, which would otherwise cut
      // off the labels and pieces.
      p.setClipRect(q);
      // Row 0 is the eighth rank, so an even sum is a light square: the top left corner gives 0
      // and the bottom right 7 + 7 = 14.
      p.fillRect(QRect(0, 0, side, side), QBrush((r + c) % 2 == 0 ? light : dark));
      p.restore();
    }
  if (coords) {
    p.setFont(Ui(11));
    p.setPen(Qt::white);
    // Ranks go down the left border and files along the top one, for a board seen from White's
    // side: i = 0 writes 8 and A, i = 7 writes 1 and H.
    for (int i = 0; i < 8; ++i) {
      p.drawText(QRect(0, border + i * sq, border, sq), Qt::AlignCenter, QString::number(8 - i));
      p.drawText(QRect(border + i * sq, 0, sq, border), Qt::AlignCenter, QString(QChar('A' + i)));
    }
  }
  // Walks the placement field of a FEN string from the top left square and stops at a space or at
  // the end. The string is trusted to be well formed: ranks of eight files and the usual piece
  // letters.
  int r = 0, c = 0;
  for (const char* f = fen; *f && *f != ' '; ++f) {
    if (*f == '/') {
      ++r;
      c = 0;
    } else if (*f >= '1' && *f <= '8') {
      // A digit stands for that many empty squares. In "r1bqkb1r" the rook takes column 0, the 1
      // moves on to column 2, and the bishop goes there.
      c += *f - '0';
    } else {
      // Setting bit 0x20 turns an ASCII capital into its small letter and leaves small letters
      // alone. A character equal to its lowered form is therefore a black piece.
      const char lower = static_cast<char>(*f | 0x20);
      const int kind = QString("pnbrqk").indexOf(QChar(lower));
      const bool black = *f == lower;
      // The column follows the order of the letters in "pnbrqk" and the row depends on the colour.
      // A white N is cut from column 1 of row 0, a black q from column 4 of row 2.
      const QImage piece = set.copy(kind * cell, (black ? 2 : 0) * cell, cell, cell);
      const int off = (sq - cell) / 2;
      // A cell that fits is drawn unscaled in the middle of its square, which keeps it crisp. In
      // smaller squares it is shrunk to fit; a cell of 40 px would be reduced to 31 on the 296 px
      // board.
      if (sq >= cell) p.drawImage(QPoint(border + c * sq + off, border + r * sq + off), piece);
      else p.drawImage(QRect(border + c * sq, border + r * sq, sq, sq), piece);
      ++c;
    }
  }
  p.restore();
}

void MainScoreboard(QPainter& p, bool lowerToMove, bool online) {
  // The tops 339 and 168 are those of kVezLower and kVezUpper in main_window.cpp and must follow
  // them. The frame goes first so that its glow lies behind the pieces and labels.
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
  // Eight rows of 14 px after a 1 px margin need 113 px, well inside the 202 px list. Nothing
  // limits the rows to the rectangle, so longer samples have to be checked against its height.
  p.fillRect(r, Qt::black);
  const char* moves[] = {"1. e2-e4",  "1... e7-e5", "2. Cg1-f3", "2... Cb8-c6",
                         "3. Bf1-b5", "3... a7-a6", "4. Bb5-a4", "4... Cg8-f6"};
  for (int i = 0; i < 8; ++i)
    Text(p, QRectF(r.left() + 3, r.top() + 1 + i * 14, r.width() - 6, 14), moves[i], Ui(11), Qt::white,
         Qt::AlignLeft | Qt::AlignVCenter);
}

QImage MainWindow(bool online, const QString& skin) {
  // A new QImage has undefined pixels, so the background picture, which has the same 800 x 600
  // size, must be drawn before anything else.
  QImage img(800, 600, QImage::Format_RGB32);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  Put(p, "main/Image2", 0, 0);
  // This is the position after the moves listed in MoveList, up to 4... Cg8-f6. Change both
  // together, or the board and the list will disagree.
  const char* fen = "r1bqkb1r/1ppp1ppp/p1n2n2/4p3/B3P3/5N2/PPPP1PPP/RNBQK2R";
  if (!online) {
    // The panel is 2 px larger than the board in each direction, which leaves a 1 px frame: 466
    // against 464 here, 370 against 368 in the on-line layout.
    p.fillRect(QRect(163, 98, 466, 466), QColor(24, 23, 23));
    Board(p, QPointF(164, 99), 464, skin, fen, true);
    for (int i = 0; i < 6; ++i) {
      // Offsets within the menu panel. From the second entry on, each one adds the height of the
      // picture before it: 29 + 29 = 58, then 58 + 28 = 86. The third button is shown lit as a
      // sample of that state.
      const int tops[] = {0, 29, 58, 86, 115, 144};
      Put(p, QString("main/img_menu_%1%2").arg(i + 1).arg(i == 2 ? "b" : "a"), 642, 141 + tops[i]);
    }
    // One step button is shown enabled and the other disabled, so both looks can be judged in the
    // same composite.
    Put(p, "main/SpeedButton4", 51, 544);
    Put(p, "main/SpeedButton5_disabled", 110, 544);
  } else {
    p.fillRect(QRect(209, 90, 370, 370), QColor(24, 23, 23));
    Board(p, QPointF(210, 91), 368, skin, fen, false);
    // The chat area takes the lower part of the well, starting 8 px below the on-line board panel,
    // which ends at 90 + 370 = 460.
    p.fillRect(QRect(163, 468, 462, 97), Qt::black);
    p.fillRect(QRect(164, 469, 392, 19), QColor(20, 20, 20));
    Text(p, QRectF(570, 472, 50, 17), "Enviar", Ui(11), Qt::white);
    Text(p, QRectF(170, 492, 440, 60), QString::fromUtf8("Marta: boa sorte!\nJoão: obrigado, igualmente."), Ui(12),
         Qt::white, Qt::AlignLeft | Qt::AlignTop);
    // The first plaque is shown lit. The tops 141, 197 and 254 are one pixel closer than the
    // heights of 57, so neighbouring plaques overlap by a row of their dark seam.
    Put(p, "main/Img_Menu_Online_1b", 642, 141);
    Put(p, "main/Img_Menu_Online_2a", 642, 197);
    Put(p, "main/Img_Menu_Online_3a", 642, 254);
  }
  MainScoreboard(p, true, online);
  MoveList(p, QRectF(645, 348, 100, 202));
  return img;
}

// Used for the saved-game lists. The font check in make-art does not cover this family; where it
// is not installed Qt substitutes another face, and the lists will look different.
QFont Serif(int px) {
  QFont f("Liberation Serif");
  f.setPixelSize(px);
  return f;
}

// Stand-ins for the controls the code puts over the pictures.
void EditBox(QPainter& p, const QRectF& r, const QString& text) {
  p.fillRect(r, QColor(12, 9, 7));
  p.setPen(QColor(0x4a, 0x37, 0x26));
  // The outline is one pixel smaller than the fill, since a line drawn along the full right and
  // bottom edges would spill outside the box.
  p.drawRect(r.adjusted(0, 0, -1, -1));
  Text(p, r.adjusted(4, 0, 0, 0), text, Ui(12), Qt::white, Qt::AlignLeft | Qt::AlignVCenter);
}

void Check(QPainter& p, QPointF at, const QString& text, bool on) {
  // The 13 px box sits 2 px down in the 17 px text row, which centres it (2 + 13 + 2). The label
  // starts at 19, leaving 6 px after the box.
  const QRectF box(at.x(), at.y() + 2, 13, 13);
  p.fillRect(box, QColor(12, 9, 7));
  p.setPen(QColor(0xc9, 0xa3, 0x5b));
  p.drawRect(box.adjusted(0, 0, -1, -1));
  if (on) {
    p.setPen(QPen(QColor(0xe6, 0xc9, 0x87), 2));
    p.drawLine(box.topLeft() + QPointF(3, 6), box.topLeft() + QPointF(5.5, 9.5));
    p.drawLine(box.topLeft() + QPointF(5.5, 9.5), box.topLeft() + QPointF(10, 3));
  }
  Text(p, QRectF(at.x() + 19, at.y(), 260, 17), text, Ui(12), QColor(0xf3, 0xea, 0xd7),
       Qt::AlignLeft | Qt::AlignVCenter);
}

// Draws the caption alone; the button's plate has to be part of the picture underneath.
void Button(QPainter& p, const QRectF& r, const QString& text, bool enabled = true) {
  Text(p, r, text, Ui(12, true), enabled ? QColor(0xf3, 0xea, 0xd7) : QColor(0xf3, 0xea, 0xd7, 100));
}

QImage Canvas(const QString& background) {
  QImage bg = Load(background);
  // Takes its size from the background. If that picture is missing the size is zero, nothing can
  // be painted on it, and saving fails in Write. The format has no alpha and the pixels start
  // undefined, so the background should be opaque.
  QImage img(bg.size(), QImage::Format_RGB32);
  QPainter p(&img);
  p.drawImage(0, 0, bg);
  return img;
}

// Shows the new-game dialog with one of its four pages open. The type must be 1 to 4, because it
// indexes tops directly.
QImage NovoJogo(int type) {
  QImage img = Canvas("novojogo/Image1");
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  const int tops[] = {72, 131, 190, 249};
  // The highlight is placed 5 px above the entry's top and the icon 11 px below the highlight's.
  // For type 3 the top is 190, so they land at y = 185 and 196.
  Put(p, "novojogo/Image2", 12, tops[type - 1] - 5);
  Put(p, QString("novojogo/imgbt%1").arg(type), 12 + 14, tops[type - 1] - 5 + 11);
  // Corner of the page area. Positions added to it are local to the page: the nick box at (24, 96)
  // appears at (207, 166) in the dialog.
  const QPointF o(183, 70);
  QFont title = Ui(16, true);
  if (type == 1) {
    Text(p, QRectF(o + QPointF(16, 14), QSizeF(320, 24)), "Jogar contra o computador", title, Qt::white, Qt::AlignLeft);
    Text(p, QRectF(o + QPointF(24, 72), QSizeF(110, 20)), "Seu nome:", Ui(12), Qt::white, Qt::AlignLeft);
    EditBox(p, QRectF(o + QPointF(144, 69), QSizeF(169, 24)), "Jogador");
    Text(p, QRectF(o + QPointF(24, 103), QSizeF(110, 20)), "Dificuldade:", Ui(12), Qt::white, Qt::AlignLeft);
    EditBox(p, QRectF(o + QPointF(144, 101), QSizeF(169, 22)), "Principiante");
    Check(p, o + QPointF(24, 176), QString::fromUtf8("Jogar com as peças brancas"), true);
    Check(p, o + QPointF(24, 201), QString::fromUtf8("Peças brancas na parte de baixo"), true);
  } else if (type == 2) {
    Text(p, QRectF(o + QPointF(16, 14), QSizeF(320, 24)), "Jogador x Jogador (off-line)", title, Qt::white,
         Qt::AlignLeft);
    Text(p, QRectF(o + QPointF(24, 72), QSizeF(150, 20)), "Jogar com as brancas:", Ui(12), Qt::white, Qt::AlignLeft);
    EditBox(p, QRectF(o + QPointF(180, 69), QSizeF(140, 24)), "Jogador 1");
    Text(p, QRectF(o + QPointF(24, 106), QSizeF(150, 20)), "Jogar com as pretas:", Ui(12), Qt::white, Qt::AlignLeft);
    EditBox(p, QRectF(o + QPointF(180, 103), QSizeF(140, 24)), "Jogador 2");
  } else {
    Text(p, QRectF(o + QPointF(16, 14), QSizeF(320, 24)), type == 3 ? "Jogar on-line" : "Jogar on-line por IP", title,
         Qt::white, Qt::AlignLeft);
    Text(p, QRectF(o + QPointF(24, 72), QSizeF(300, 20)),
         type == 3 ? "Informe seu Nick e clique em Jogar:" : "Seu Nick (Apelido):", Ui(12), Qt::white, Qt::AlignLeft);
    EditBox(p, QRectF(o + QPointF(24, 96), QSizeF(169, 24)), "Jogador");
    // Types 3 and 4 share the heading and nick box; joining by IP adds the choice between creating
    // a game and entering one.
    if (type == 4) {
      Check(p, o + QPointF(24, 140), "Criar jogo", true);
      Check(p, o + QPointF(24, 162), "Entrar no jogo", false);
    }
  }
  QFont black("DejaVu Sans");
  black.setBold(true);
  black.setPixelSize(13);
  // The two captions are common to the four pages, so they use dialog coordinates and not the page
  // corner.
  Text(p, QRectF(432, 336, 97, 18), "JOGAR", black, QColor(192, 192, 192));
  Text(p, QRectF(328, 335, 97, 16), "Sair", black, QColor(192, 192, 192));
  return img;
}

// A list of names in the saved-games dialogs' font, one row selected.
void Rows(QPainter& p, const QRectF& list, const QStringList& names, int selected) {
  p.fillRect(list, QColor(8, 6, 5));
  // Rows are 17 px high and are not clipped to the list, so callers must pass no more names than
  // fit: 20 in a list of 340 px. An index outside the names selects nothing.
  for (int i = 0; i < names.size(); ++i) {
    const QRectF row(list.left(), list.top() + i * 17, list.width(), 17);
    if (i == selected) p.fillRect(row, QColor(0x8a, 0x6a, 0x32));
    // The selection is tested first, so a selected empty slot would also get the dark ink that
    // reads on the brass bar. Unselected "Vazio" entries are greyed.
    const QColor ink = i == selected         ? QColor(0x12, 0x0d, 0x0a)
                       : names[i] == "Vazio" ? QColor(0xbf, 0xb2, 0x9a)
                                             : QColor(Qt::white);
    Text(p, row.adjusted(6, 0, 0, 0), names[i], Serif(14), ink, Qt::AlignLeft | Qt::AlignVCenter);
  }
}

QImage Salvar() {
  QImage img = Canvas("salvar/background");
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // Three sample games are padded with empty slots to 20 rows, which fill the 340 px list exactly.
  QStringList names = {"Partida com o Rui", QString::fromUtf8("Abertura italiana — análise"), "Final de torres"};
  while (names.size() < 20) names << "Vazio";
  Rows(p, QRectF(20, 62, 300, 340), names, 2);
  Button(p, QRectF(120, 414, 96, 30), "Salvar");
  Button(p, QRectF(224, 414, 96, 30), "Cancelar");
  return img;
}

QImage Abrir() {
  QImage img = Canvas("abrir/background");
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // Unlike the save dialog, this list shows no empty slots.
  Rows(p, QRectF(20, 62, 196, 296), {"Partida com o Rui", "Final de torres", "Siciliana"}, 1);
  // Preview board: grey and silver squares, as that board is configured.
  Board(p, QPointF(244, 62), 296, {}, "4r1k1/5ppp/8/8/8/8/5PPP/R5K1", false);
  Button(p, QRectF(244, 374, 92, 30), "Abrir");
  Button(p, QRectF(346, 374, 92, 30), "Excluir");
  Button(p, QRectF(448, 374, 92, 30), "Cancelar");
  return img;
}

QImage Opcoes() {
  QImage img = Canvas("opcoes/background");
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor brass(0xc9, 0xa3, 0x5b);
  Text(p, QRectF(22, 16, 200, 16), "Exibir:", Ui(12, true), brass, Qt::AlignLeft | Qt::AlignVCenter);
  Check(p, QPointF(26, 36), "Exibir Coordenadas", false);
  Check(p, QPointF(26, 58), "Exibir Linhas", true);
  Text(p, QRectF(22, 98, 200, 16), QString::fromUtf8("Animação:"), Ui(12, true), brass,
       Qt::AlignLeft | Qt::AlignVCenter);
  p.setPen(QPen(QColor(0x4a, 0x37, 0x26), 3));
  p.drawLine(QPointF(34, 130), QPointF(266, 130));
  // The five ticks are 58 px apart, from 34 to 34 + 4 * 58 = 266, the ends of the track. The thumb
  // at x = 92 therefore stands on the second tick.
  for (int i = 0; i < 5; ++i) {
    p.setPen(QPen(brass, 1));
    p.drawLine(QPointF(34 + i * 58, 138), QPointF(34 + i * 58, 143));
  }
  p.setBrush(brass);
  p.drawEllipse(QPointF(92, 130), 6, 6);
  Text(p, QRectF(22, 150, 80, 16), QString::fromUtf8("Rápido"), Ui(11), QColor(0xbf, 0xb2, 0x9a),
       Qt::AlignLeft | Qt::AlignVCenter);
  Text(p, QRectF(200, 150, 78, 16), "Lento", Ui(11), QColor(0xbf, 0xb2, 0x9a), Qt::AlignRight | Qt::AlignVCenter);
  Text(p, QRectF(22, 194, 200, 16), "Som:", Ui(12, true), brass, Qt::AlignLeft | Qt::AlignVCenter);
  Check(p, QPointF(26, 213), "Tocar Som", true);
  Button(p, QRectF(204, 246, 84, 28), "OK");
  return img;
}

// Draws the two faces of the IP dialog over one background. The link and the cancel button come
// last in both cases, so the client panel cannot cover them.
QImage Ip(bool cliente) {
  QImage img = Canvas("ip/background");
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  if (!cliente) {
    Text(p, QRectF(16, 14, 268, 96).adjusted(6, 4, -6, -4),
         QString::fromUtf8(
             "Você pode convidar um amigo para jogar com você através da internet ou rede local;\n"
             "Informe o seu IP, que é listado ao lado, para o seu amigo e aguarde a entrada dele no jogo."),
         Ui(12), QColor(0xf3, 0xea, 0xd7), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap);
    p.fillRect(QRectF(300, 14, 124, 96), QColor(8, 6, 5));
    Text(p, QRectF(304, 16, 120, 16), "192.168.1.20", Ui(12), Qt::white, Qt::AlignLeft | Qt::AlignVCenter);
    Text(p, QRectF(304, 32, 120, 16), "10.0.0.7", Ui(12), Qt::white, Qt::AlignLeft | Qt::AlignVCenter);
    Text(p, QRectF(24, 122, 300, 28), "Convide um amigo e aguarde...   |", Ui(12, true), QColor(0xf3, 0xea, 0xd7),
         Qt::AlignLeft | Qt::AlignVCenter);
  } else {
    // The client's panel picture is laid over the dialog from its top left corner, so it must come
    // before the text and controls that stand on it.
    Put(p, "ip/PanelCliente", 0, 0);
    Text(p, QRectF(24, 28, 400, 30), "Insira o IP do Servidor e clique em Conectar:", Ui(12, true),
         QColor(0xf3, 0xea, 0xd7), Qt::AlignLeft | Qt::AlignVCenter);
    EditBox(p, QRectF(24, 66, 280, 26), "192.168.1.20");
    Button(p, QRectF(316, 64, 100, 30), "Conectar");
  }
  QFont link = Ui(12);
  link.setUnderline(true);
  Text(p, QRectF(16, 180, 60, 18), "Ajuda", link, QColor(0xf3, 0xea, 0xd7), Qt::AlignLeft | Qt::AlignVCenter);
  Button(p, QRectF(328, 174, 96, 30), "Cancelar");
  return img;
}

QImage Lobby() {
  QImage img = Canvas("lobby/background");
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  Text(p, QRectF(26, 62, 369, 70), "Conectado ao Servidor - Aguardando oponente", Ui(13), QColor(0xf3, 0xea, 0xd7),
       Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap);
  Text(p, QRectF(24, 150, 150, 18), "Aguarde...", Ui(12, true), QColor(0xf3, 0xea, 0xd7),
       Qt::AlignLeft | Qt::AlignVCenter);
  QFont link = Ui(12);
  link.setUnderline(true);
  Text(p, QRectF(24, 170, 180, 16), "Aguardar Minimizado", link, QColor(0xbf, 0xb2, 0x9a),
       Qt::AlignLeft | Qt::AlignVCenter);
  Button(p, QRectF(307, 152, 100, 32), "Cancelar");
  return img;
}

// Prints the path of a file that was written and reports a failure on stderr. The result lets the
// caller carry on and still remember that something went wrong.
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

// Returns 0 when the composites were saved and 1 if any could not be; make-art passes this on as
// its exit code. A missing overlay picture does not change the result, as it just leaves a gap. A
// folder that cannot be created shows up as failed writes.
int MakePreviews(const QString& outDir) {
  QDir().mkpath(outDir);
  bool ok = Write(MainWindow(false, "ba"), outDir, "main-offline");
  // Using &= instead of && means the right side is still evaluated after a failure, so one bad
  // file does not keep the remaining previews from being written.
  ok &= Write(MainWindow(false, "bb"), outDir, "main-skin0");
  ok &= Write(MainWindow(false, "bc"), outDir, "main-skin1");
  ok &= Write(MainWindow(true, "ba"), outDir, "main-online");
  for (int t = 1; t <= 4; ++t) ok &= Write(NovoJogo(t), outDir, QString("novojogo-%1").arg(t));
  ok &= Write(Salvar(), outDir, "salvar");
  ok &= Write(Abrir(), outDir, "abrir");
  ok &= Write(Opcoes(), outDir, "opcoes");
  ok &= Write(Ip(false), outDir, "ip-servidor");
  ok &= Write(Ip(true), outDir, "ip-cliente");
  ok &= Write(Lobby(), outDir, "lobby");
  return ok ? 0 : 1;
}

}  // namespace art
