// Pictures of the dialogs: the new game dialog with its type buttons and selection frame,
// and the backgrounds of the save, open, options, play-by-IP and lobby windows. The
// rectangles below are where those windows put their controls (see resources/README.md).

#include <QFontMetricsF>
#include <QLinearGradient>

#include <array>
#include <cmath>

#include "art_common.h"
#include "art_pictures.h"

namespace art {

namespace {

QSizeF CanvasOf(QPainter& p) {
  return QSizeF(p.device()->width() / p.device()->devicePixelRatioF(),
                p.device()->height() / p.device()->devicePixelRatioF());
}

void Table(QPainter& p, qreal scale, QSizeF size, int seed) {
  p.drawImage(QPointF(0, 0), WalnutTable(size, scale, seed, QPointF(size.width() / 2, 20)));
  WindowEdge(p, size);
}

// A table without the outer brass edge, for windows that keep the system frame.
void FramedTable(QPainter& p, qreal scale, QSizeF size, int seed) {
  p.drawImage(QPointF(0, 0), WalnutTable(size, scale, seed, QPointF(size.width() / 2, 20)));
}

struct GameType {
  const char* emblem;
  const char* title;
  const char* subtitle;
};

constexpr std::array<GameType, 4> kTypes = {{
    {"computer", "Computador", "contra a máquina"},
    {"players", "Dois jogadores", "na mesma mesa"},
    {"globe", "On-line", "pelo servidor"},
    {"plug", "On-line por IP", "rede ou internet"},
}};

// New game dialog geometry.
constexpr QSizeF kNovoJogo(560, 374);
constexpr double kTypeLeft = 21, kTypeWidth = 145, kTypeHeight = 52;
constexpr std::array<double, 4> kTypeTops = {72, 131, 190, 249};
constexpr QRectF kTypePanel(183, 70, 349, 244);
constexpr QRectF kNovoInset(8, 60, 544, 262);
constexpr QRectF kSairSeat(330, 330, 93, 28);
constexpr QRectF kJogarSeat(434, 330, 93, 29);

// Titles of the type buttons: Liberation Serif Bold (the narrower of the two serifs of the
// design), one size for all four, the largest at which every title fits the lit form.
QFont TypeTitleFont(double width) {
  QFont f("Liberation Serif");
  f.setBold(true);
  f.setHintingPreference(QFont::PreferNoHinting);
  for (double px = 14.5; px > 9; px -= 0.5) {
    f.setPointSizeF(px * 0.75);
    bool fits = true;
    for (const GameType& t : kTypes) {
      QPainterPath probe;
      probe.addText(0, 0, f, QString::fromUtf8(t.title));
      fits = fits && probe.boundingRect().width() <= width;
    }
    if (fits) break;
  }
  return f;
}

constexpr double kEmblem = 26, kEmblemLeft = 8, kEmblemGap = 7, kTextRight = 4;

void TypeButton(QPainter& p, const QRectF& r, const GameType& t, PlaqueState state) {
  Plaque(p, r, state, 5);
  const bool lit = state == PlaqueState::Lit;
  const QColor ink = lit ? QColor(0x3a, 0x26, 0x12) : kBrass;
  Emblem(p, t.emblem, QRectF(r.left() + kEmblemLeft, r.center().y() - kEmblem / 2, kEmblem, kEmblem), ink);
  const double textLeft = r.left() + kEmblemLeft + kEmblem + kEmblemGap;
  const double textWidth = r.right() - kTextRight - textLeft;
  static const QFont titleFont = TypeTitleFont(134 - kTextRight - kEmblemLeft - kEmblem - kEmblemGap);
  const QColor shadow = lit ? QColor(255, 244, 210, 120) : QColor(0, 0, 0, 200);
  const double mid = r.center().y();
  Caption(p, QRectF(textLeft, mid - 14.5, textWidth, 16), QString::fromUtf8(t.title), titleFont, CaptionColour(state),
          shadow, Qt::AlignLeft | Qt::AlignVCenter);
  Caption(p, QRectF(textLeft, mid + 1.5, textWidth, 14), QString::fromUtf8(t.subtitle), Sans(10.5),
          lit ? QColor(0x4a, 0x33, 0x18) : kIvory2, Qt::transparent, Qt::AlignLeft | Qt::AlignVCenter);
}

void NovoJogoBackground(QPainter& p, qreal scale) {
  Table(p, scale, kNovoJogo, 5);
  TitleStrip(p, kNovoJogo, 54, "Novo Jogo", {});
  Inset(p, kNovoInset, 6);
  // The panel of the chosen type sits on the right, framed in brass.
  BrassHairline(p, kTypePanel.adjusted(-2.5, -2.5, 2.5, 2.5), 3, 1.0, 0.8);
  p.fillRect(kTypePanel, Qt::black);
  for (int i = 0; i < 4; ++i)
    TypeButton(p, QRectF(kTypeLeft, kTypeTops[i], kTypeWidth, kTypeHeight), kTypes[i], PlaqueState::Normal);
  // Seats of the two text buttons drawn by code ("Sair"/"Cancelar" and "JOGAR").
  Plaque(p, kSairSeat, PlaqueState::Normal, 4);
  SoftShadow(
      p, CanvasOf(p), [&](QPainter& q) { q.drawRoundedRect(kJogarSeat.adjusted(-1, -1, 1, 1), 5, 5); }, 4,
      QPointF(0, 0), QColor(0xf0, 0xb8, 0x5a, 150));
  Plaque(p, kJogarSeat, PlaqueState::Normal, 4);
  BrassHairline(p, kJogarSeat.adjusted(2.5, 2.5, -2.5, -2.5), 2.5, 1.0, 0.55);
}

// The selection frame (168 x 62) that moves to the chosen type; its middle (14, 11, 134 x 42)
// is covered by the lit button.
void SelectionFrame(QPainter& p) {
  const QSizeF size(168, 62);
  p.fillRect(QRectF(QPointF(0, 0), size), kInset);
  const QRectF ring(9, 6, 144, 52);
  SoftShadow(
      p, size, [&](QPainter& q) { q.drawRoundedRect(ring.adjusted(-1, -1, 1, 1), 7, 7); }, 4, QPointF(0, 0),
      QColor(0xf0, 0xb8, 0x5a, 190));
  RoundedFill(p, ring, 6, QColor(0x1a, 0x12, 0x0c));
  BrassHairline(p, ring.adjusted(0.75, 0.75, -0.75, -0.75), 5.5, 1.5);
  // A pointer towards the panel of the chosen type.
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 24, 0, 40);
  g.setColorAt(0, kBrassLight);
  g.setColorAt(1, kBrassDark);
  p.setPen(QPen(QColor(0x2a, 0x1c, 0x10), 0.8));
  p.setBrush(g);
  const QPointF tip[] = {{155, 26}, {164, 32}, {155, 38}};
  p.drawPolygon(tip, 3);
  p.restore();
}

// Save dialog (340 x 460): list of 20 slots and two buttons.
constexpr QSizeF kSalvar(340, 460);
constexpr QRectF kSalvarList(20, 62, 300, 340);
constexpr QRectF kSalvarOk(120, 414, 96, 30);
constexpr QRectF kSalvarCancel(224, 414, 96, 30);

// Open dialog (560 x 420): list, preview board, three buttons.
constexpr QSizeF kAbrir(560, 420);
constexpr QRectF kAbrirList(20, 62, 196, 256);
constexpr QRectF kAbrirBoard(244, 62, 296, 296);
constexpr std::array<QRectF, 3> kAbrirButtons = {QRectF(244, 374, 92, 30), QRectF(346, 374, 92, 30),
                                                 QRectF(448, 374, 92, 30)};

// Recent games (560 x 420): one wide list and two buttons.
constexpr QSizeF kRecentes(560, 420);
constexpr QRectF kRecentesList(20, 62, 520, 296);
constexpr std::array<QRectF, 2> kRecentesButtons = {QRectF(346, 374, 92, 30), QRectF(448, 374, 92, 30)};

// Options dialog (client 300 x 466): five groups and OK.
constexpr QSizeF kOpcoes(300, 466);
constexpr std::array<QRectF, 5> kOpcoesGroups = {QRectF(12, 12, 276, 72), QRectF(12, 94, 276, 86),
                                                 QRectF(12, 190, 276, 46), QRectF(12, 246, 276, 46),
                                                 QRectF(12, 302, 276, 112)};
constexpr QRectF kOpcoesOk(204, 426, 84, 28);

// Play by IP (client 440 x 220).
constexpr QSizeF kIp(440, 220);
constexpr QRectF kIpText(16, 14, 268, 96);
constexpr QRectF kIpList(300, 14, 124, 96);
constexpr QRectF kIpWait(16, 122, 408, 28);
constexpr QRectF kIpCancel(328, 174, 96, 30);
constexpr QSizeF kIpCliente(440, 160);
constexpr QRectF kIpClienteField(24, 66, 280, 26);
constexpr QRectF kIpClienteButton(316, 64, 100, 30);

// Lobby (421 x 198).
constexpr QSizeF kLobby(421, 198);
constexpr QRectF kLobbyStatus(14, 54, 393, 86);
constexpr QRectF kLobbyButton(307, 152, 100, 32);

void Field(QPainter& p, const QRectF& r) { Inset(p, r.adjusted(-4, -4, 4, 4), 4, QColor(0x08, 0x06, 0x05)); }

void Group(QPainter& p, const QRectF& r) {
  RoundedFill(p, r, 5, QColor(0x12, 0x0d, 0x0a, 170));
  BrassHairline(p, r.adjusted(0.5, 0.5, -0.5, -0.5), 5, 1.0, 0.55);
}

}  // namespace

void MakeNewGameDialog() {
  Save("novojogo/Image1", kNovoJogo, [](QPainter& p, qreal s) { NovoJogoBackground(p, s); });
  Save("novojogo/Image2", QSizeF(168, 62), [](QPainter& p, qreal) { SelectionFrame(p); });
  for (int i = 0; i < 4; ++i) {
    Save(QString("novojogo/imgbt%1").arg(i + 1), QSizeF(134, 42), [i](QPainter& p, qreal) {
      p.fillRect(QRectF(0, 0, 134, 42), QColor(0x1a, 0x12, 0x0c));
      TypeButton(p, QRectF(0, 0, 134, 42), kTypes[i], PlaqueState::Lit);
    });
  }
}

void MakeDialogs() {
  Save("salvar/background", kSalvar, [](QPainter& p, qreal s) {
    Table(p, s, kSalvar, 13);
    TitleStrip(p, kSalvar, 48, "Salvar jogo", {});
    Field(p, kSalvarList);
    ButtonSeat(p, kSalvarOk.adjusted(-2, -2, 2, 2));
    ButtonSeat(p, kSalvarCancel.adjusted(-2, -2, 2, 2));
  });
  Save("abrir/background", kAbrir, [](QPainter& p, qreal s) {
    Table(p, s, kAbrir, 17);
    TitleStrip(p, kAbrir, 48, "Abrir jogo", {});
    Field(p, kAbrirList);
    BoardWell(p, kAbrir, kAbrirBoard.adjusted(-1, -1, 1, 1));
    for (const QRectF& b : kAbrirButtons) ButtonSeat(p, b.adjusted(-2, -2, 2, 2));
  });
  Save("recentes/background", kRecentes, [](QPainter& p, qreal s) {
    Table(p, s, kRecentes, 17);
    TitleStrip(p, kRecentes, 48, "Partidas recentes", {});
    Field(p, kRecentesList);
    for (const QRectF& b : kRecentesButtons) ButtonSeat(p, b.adjusted(-2, -2, 2, 2));
  });
  Save("opcoes/background", kOpcoes, [](QPainter& p, qreal s) {
    FramedTable(p, s, kOpcoes, 19);
    for (const QRectF& g : kOpcoesGroups) Group(p, g);
    ButtonSeat(p, kOpcoesOk.adjusted(-2, -2, 2, 2));
  });
  Save("ip/background", kIp, [](QPainter& p, qreal s) {
    FramedTable(p, s, kIp, 23);
    Group(p, kIpText.adjusted(-4, -4, 4, 4));
    Field(p, kIpList);
    Group(p, kIpWait);
    ButtonSeat(p, kIpCancel.adjusted(-2, -2, 2, 2));
  });
  // PanelCliente covers the upper part of the window for the joining side: its own picture,
  // cut from the same table so the seam does not show.
  Save("ip/PanelCliente", kIpCliente, [](QPainter& p, qreal s) {
    QImage table = WalnutTable(kIp, s, 23, QPointF(kIp.width() / 2, 20));
    p.drawImage(QPointF(0, 0), table);
    Group(p, QRectF(12, 14, 416, 96));
    Field(p, kIpClienteField);
    ButtonSeat(p, kIpClienteButton.adjusted(-2, -2, 2, 2));
  });
  Save("lobby/background", kLobby, [](QPainter& p, qreal s) {
    Table(p, s, kLobby, 29);
    TitleStrip(p, kLobby, 44, "Jogar on-line", {});
    Field(p, kLobbyStatus.adjusted(4, 4, -4, -4));
    ButtonSeat(p, kLobbyButton.adjusted(-2, -2, 2, 2));
  });
}

}  // namespace art
