// The main window's controls at their design places and sizes.

#include "design/design_dialog.h"
#include "design/palette.h"
#include "design/style_sheet.h"
#include "game/main_window.h"
#include "design/picture_box.h"
#include "platform/inet.h"
#include "platform/winsock.h"

#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QToolButton>
#include <QWindow>

namespace tabulim {

namespace {

// The rectangle is in the parent's coordinates and also limits what a name can show: ShowName cuts
// text to the label's width less 4 pixels, so LbNome_UP, 114 wide, has room for 110 pixels of
// name. Changing a width here moves the point where the ellipsis appears.
QLabel* ScoreLabel(QWidget* parent, QRect at, int px, bool bold) {
  auto* label = new QLabel(parent);
  label->setGeometry(at);
  label->setAlignment(Qt::AlignCenter);
  // QLabel's default, Qt::AutoText, would render a name that looks like HTML as rich text.
  label->setTextFormat(Qt::PlainText);  // names come from peers and from the player
  label->setFont(PixelFont(QStringLiteral("Liberation Sans"), px, bold));
  label->setStyleSheet(StyleSheet(QStringLiteral("color: @ivory; background: transparent;")));
  return label;
}

// A style without a selector also reaches the frame's children, so a child that must look
// different needs a style of its own, as PgLocal has inside SBLocal. An empty style leaves the
// colours to the palette.
QFrame* Box(QWidget* parent, QRect at, const QString& style) {
  auto* frame = new QFrame(parent);
  frame->setGeometry(at);
  frame->setFrameShape(QFrame::NoFrame);
  frame->setStyleSheet(style);
  return frame;
}

}  // namespace

// Builds the controls in dependency order. The background comes first because Qt stacks later
// siblings above earlier ones; the sockets exist before WireSockets, and AjeitaForm and
// NameControls run when all the pointers are set. Each control has a Qt parent, which deletes it.
void TForm1::CreateControls() {
  TimerChat = new QTimer(this);
  TimerPG = new QTimer(this);
  Image2 = new PictureBox(this);
  Image2->setGeometry(0, 0, 800, 600);
  Image2->SetPicture(DesignPicture(QStringLiteral("Image2")));
  // Entries report themselves as 1 to 6, or 1 to 3 on-line; 0 is the background's number and
  // belongs to no entry.
  Image2->OnMouseMove = [this](QPoint) { state_.Link.Online() ? AjeitaMenuOnline(0) : AjeitaMenuOff(0); };
  // Covers x from -16 to 662 and y from 0 to 84, so it ends before the first window button at x
  // 678.
  moveStrip_ = QRect(-16, 0, 679, 85);
  Image2->OnMouseDown = [this](QPoint global) {
    if (!InMoveStrip(global)) return false;
    // windowHandle() is null until the window has a native handle, and startSystemMove() returns
    // false where the platform can't move a window itself. In both cases the press is reported as
    // not taken.
    if (windowHandle() && windowHandle()->startSystemMove()) return true;
    return false;
  };

  // These boxes carry no text, so the tip also serves as the name a screen reader announces.
  const auto windowButton = [this](QRect at, std::function<void()> click, const QString& tip) {
    auto* box = new PictureBox(this);
    box->setGeometry(at);
    box->setCursor(Qt::PointingHandCursor);
    box->setToolTip(tip);
    box->setAccessibleName(tip);
    box->OnClick = std::move(click);
    return box;
  };
  Image1 = windowButton(
      {678, 29, 31, 33}, [this] { Image1Click(); }, QStringLiteral("Sobre o Tabulim"));
  Image3 = windowButton(
      {709, 28, 31, 31}, [this] { Image3Click(); }, QStringLiteral("Minimizar"));
  Image9 = windowButton(
      {741, 26, 34, 30}, [this] { Image9Click(); }, QStringLiteral("Fechar"));

  auto* help = new PictureBox(this);
  help->setScaledContents(false);
  help->setText(QStringLiteral("Ajuda"));
  help->setGeometry(42, 137, 105, 15);
  help->setCursor(Qt::PointingHandCursor);
  help->setStyleSheet(
      StyleSheet(QStringLiteral("color: @brassLight; background: transparent; text-decoration: underline;")));
  help->setFont(PixelFont(QStringLiteral("Liberation Sans"), 12, true));
  help->setAccessibleName(QStringLiteral("Ajuda"));
  help->OnClick = [this] { Label7Click(); };
  Label7 = help;

  // ImgVez2 marks the upper player's turn and ImgVez1 the lower one's. Both stay hidden until the
  // first tick of TimerPGTimer, which shows one and hides the other.
  ImgVez2 = new PictureBox(this);
  ImgVez2->setGeometry(0, 168, 156, 158);
  ImgVez2->SetPicture(DesignPicture(QStringLiteral("ImgVez2")));
  ImgVez2->hide();
  ImgVez1 = new PictureBox(this);
  ImgVez1->setGeometry(0, 339, 158, 156);
  ImgVez1->SetPicture(DesignPicture(QStringLiteral("ImgVez1")));
  ImgVez1->hide();

  Panel1 = Box(this, {170, 102, 458, 458}, {});
  // A child widget doesn't paint its palette background by default; without this the Window colour
  // set below would not appear.
  Panel1->setAutoFillBackground(true);
  QPalette pal = Panel1->palette();
  pal.setColor(QPalette::Window, palette::kBoardPanel);
  Panel1->setPalette(pal);
  ChessBrd1 = new TChessBrd(Panel1);
  ChessBrd1->SetLoading(true);
  // The board leaves one pixel of the 458-pixel panel visible on each side. Its 456 pixels are
  // eight squares of 51 plus two borders of 24 (408 + 48), so the size, SetSizeOfSquare and
  // SetSizeOfBorder have to change together.
  ChessBrd1->setGeometry(1, 1, 456, 456);
  ChessBrd1->SetAnimateMoves(true);
  ChessBrd1->SetAnimationDelay(0);
  ChessBrd1->SetBoardLines(false);
  ChessBrd1->SetBorderColor(palette::kBoardBorder);
  ChessBrd1->SetCoordFont(PixelFont(QStringLiteral("Arial"), 9));
  ChessBrd1->SetCoordFontColor(palette::kBoardCoordinates);
  ChessBrd1->SetDisplayCoords({});
  // Just a starting value: FinishLegalMove sets a new depth from ChooseSearchDepth after each
  // move.
  ChessBrd1->SetSearchDepth(1);
  ChessBrd1->SetSizeOfBorder(24);
  ChessBrd1->SetSizeOfSquare(51);
  ChessBrd1->SetSquareColorDark(palette::kBoardDark);
  ChessBrd1->SetSquareColorLight(palette::kBoardLight);
  // TimerPGTimer and ExibePlacar read this to tell top from bottom. With White below and to move,
  // WhiteToMove (true) differs from WhiteOnTop (false), so the lower indicator is chosen.
  ChessBrd1->SetWhiteOnTop(false);
  ChessBrd1->SetThinkingPriority(TThreadPriority::tpNormal);
  ChessBrd1->SetLoading(false);
  ChessBrd1->setAccessibleName(QStringLiteral("Tabuleiro"));
  // The player sees the piece he chose, where it may go and the last move.
  ChessBrd1->SetMarkSelection(true);
  ChessBrd1->SetMarkTargets(true);
  ChessBrd1->SetMarkLastMove(true);
  ChessBrd1->SetMarkColor(palette::kBrass);
  // The player chooses the piece a pawn becomes; the computer's and the peer's are theirs.
  ChessBrd1->SetChoosePromotion(true);
  // The handlers use Label1, ListBox1 and Edit3, which are created further down, so no move may be
  // made on the board before CreateScoreboard and CreateChat have run.
  WireBoard();

  CreateScoreboard();
  CreateMenus();
  CreateChat();

  Image4 = new PictureBox(this);
  Image4->setGeometry(7, 576, 17, 25);
  Image4->OnClick = [this] { Image4Click(); };
  Image5 = new PictureBox(this);
  Image5->setGeometry(776, 576, 17, 25);
  Image5->OnClick = [this] { Image5Click(); };
  ImgRamdom = new PictureBox(this);
  ImgRamdom->setGeometry(136, 321, 19, 18);
  ImgRamdom->OnDblClick = [this] { ImgRamdomDblClick(); };
  ImgRamdom->hide();

  WS = new TWinsock(this);
  WS2 = new TWinsock(this);
  Inet1 = new TInet(this);
  WireSockets();

  // Sets the period without starting the timer, unlike TimerPG below.
  TimerChat->setInterval(300);
  connect(TimerChat, &QTimer::timeout, this, [this] { Guarded([this] { TimerChatTimer(); }); });
  // Each tick moves the indicator 5 pixels. The upper one has 77 - 8 = 69 pixels to travel, so it
  // crosses in 14 ticks, about 420 ms, the last step being clamped to the edge.
  TimerPG->setInterval(30);
  connect(TimerPG, &QTimer::timeout, this, [this] { TimerPGTimer(); });
  // A tick touches the board, both turn pictures and both indicators, so the start has to follow
  // their creation.
  TimerPG->start();

  Icon1 = new QSystemTrayIcon(QIcon(QStringLiteral(":/images/app/icon_32.png")), this);
  Icon1->setToolTip(QStringLiteral("Tabulim"));
  connect(Icon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    // A context-menu request or a middle click on the tray icon is ignored.
    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) Icon1Click();
  });
  setWindowIcon(QIcon(QStringLiteral(":/images/app/icon_256.png")));

  AjeitaForm();
  NameControls();
}

// The UP and Down controls belong to places on the window, not to colours or players. ExibePlacar
// fills in pictures, names, markers and scores according to the side drawn on top, so nothing here
// depends on who plays White.
void TForm1::CreateScoreboard() {
  Img_UP = new PictureBox(this);
  Img_UP->setGeometry(49, 206, 45, 51);
  Img_Down = new PictureBox(this);
  Img_Down->setGeometry(49, 387, 45, 51);
  LBST_UP = ScoreLabel(this, {96, 202, 46, 18}, 8, false);
  LBST_Down = ScoreLabel(this, {96, 381, 46, 18}, 8, false);
  LBPT_UP = ScoreLabel(this, {101, 216, 35, 31}, 29, true);
  LBPT_Down = ScoreLabel(this, {101, 396, 35, 34}, 29, true);
  LbNome_UP = ScoreLabel(this, {38, 264, 114, 15}, 11, true);
  LbNome_Down = ScoreLabel(this, {37, 449, 117, 19}, 11, true);
  Label1 = ScoreLabel(this, {36, 510, 117, 17}, 11, true);
  LbNome_UP->setAccessibleName(QStringLiteral("Jogador de cima"));
  LbNome_Down->setAccessibleName(QStringLiteral("Jogador de baixo"));
  Label1->setAccessibleName(QStringLiteral("Situação"));

  const QString track = QStringLiteral("background: transparent;");
  const QString block = StyleSheet(QStringLiteral("background: @ivorySecondary; border-radius: 1px;"));
  // The block is a child of its track, so its x runs from 0 to the track's width less its own.
  // TimerPGTimer turns it round at those two ends and reads both widths, so either may be resized
  // here alone.
  SBRemoto = Box(this, {56, 285, 77, 9}, track);
  PgRemoto = Box(SBRemoto, {0, 0, 8, 9}, block);
  PgRemoto->hide();
  SBLocal = Box(this, {55, 469, 80, 9}, track);
  PgLocal = Box(SBLocal, {0, 0, 8, 9}, block);
  PgLocal->hide();

  // Rows stand for half-moves, and other methods count on it: ShowSteppedPosition marks Black's
  // third move at row 2 * (3 - 1) + 1 = 5 when the game starts at move 1, and ChooseSearchDepth
  // takes the row count as the number of half-moves played. A heading or an extra row before the
  // moves would shift both.
  ListBox1 = new QListWidget(this);
  ListBox1->setGeometry(645, 348, 100, 202);
  ListBox1->setFrameShape(QFrame::NoFrame);
  // Narrow enough for the elapsed-time line "Tempo: 00:00:00 hs" in the list's width.
  ListBox1->setFont(PixelFont(QStringLiteral("Liberation Sans"), 10));
  // With no ellipsis and no horizontal scroll bar, a line wider than the list is simply cut at its
  // edge.
  ListBox1->setTextElideMode(Qt::ElideNone);
  ListBox1->setStyleSheet(
      StyleSheet(QStringLiteral("QListWidget { background: @inset; color: @ivory; }"
                                "QListWidget::item:selected { background: @brassDark; color: @ivory; }")));
  ListBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ListBox1->setAccessibleName(QStringLiteral("Lista de jogadas"));

  const auto stepButton = [this](QRect at, const QString& hint, const QString& holder, std::function<void()> click) {
    auto* button = new QToolButton(this);
    button->setGeometry(at);
    button->setAutoRaise(true);
    button->setToolTip(hint);
    button->setAccessibleName(hint);
    QIcon icon;
    icon.addFile(DesignPicture(holder), {}, QIcon::Normal);
    // Without a picture for the disabled state Qt would derive a greyed one from the normal
    // picture. For SpeedButton4 the name asked for is "SpeedButton4_disabled".
    icon.addFile(DesignPicture(holder + QStringLiteral("_disabled")), {}, QIcon::Disabled);
    button->setIcon(icon);
    button->setIconSize(at.size());
    // The action is captured by value because the parameter is gone once stepButton returns, while
    // the connection lives as long as the button.
    connect(button, &QToolButton::clicked, this, [this, click] { Guarded(click); });
    return button;
  };
  SpeedButton4 = stepButton({51, 544, 25, 23}, QStringLiteral("Voltar jogada"), QStringLiteral("SpeedButton4"),
                            [this] { SpeedButton4Click(); });
  SpeedButton5 = stepButton({110, 544, 25, 23}, QStringLiteral("Próxima jogada"), QStringLiteral("SpeedButton5"),
                            [this] { SpeedButton5Click(); });
}

// Rectangles, captions and actions are parallel arrays joined by index, so an entry added or moved
// in one must be changed in the others, in the loop's limit and in the member array.
void TForm1::CreateMenus() {
  Panel_Menu_off = Box(this, {642, 141, 104, 172}, StyleSheet(QStringLiteral("background: @panelBlack;")));
  // FinishLegalMove sends the keyboard here after an off-line move made while the board lacked the
  // focus.
  Panel_Menu_off->setFocusPolicy(Qt::StrongFocus);
  // The rows fill the panel's 172 pixels (144 + 28). The first overlaps the second by one pixel at
  // y 29, where the second, created later, lies on top.
  static const QRect kOff[6] = {{0, 0, 105, 30},  {0, 29, 104, 29},  {0, 58, 104, 28},
                                {0, 86, 104, 29}, {0, 115, 104, 29}, {0, 144, 105, 28}};
  static const char* const kOffCaptions[6] = {"Novo Jogo", "Reiniciar", "Opções", "Salvar", "Abrir", "Sair"};
  // Not static like the tables above: the lambdas hold this window's pointer, and a static array
  // would keep the first window's for later ones. Restart passes through ReplaceGame here, whereas
  // ChessBrd1Mate and ChessBrd1Draw call img_menu_2Click directly, their game being over.
  const std::function<void()> offActions[6] = {
      [this] { img_menu_1Click(); }, [this] { ReplaceGame([this] { img_menu_2Click(); }); },
      [this] { img_menu_3Click(); }, [this] { img_menu_4Click(); },
      [this] { img_menu_5Click(); }, [this] { Image9Click(); }};
  for (int i = 0; i < 6; ++i) {
    auto* item = new PictureBox(Panel_Menu_off);
    item->setGeometry(kOff[i]);
    item->setCursor(Qt::PointingHandCursor);
    item->setFocusPolicy(Qt::TabFocus);
    // The captions hold UTF-8 text such as "Opções", which a Latin-1 conversion would garble.
    item->setAccessibleName(QString::fromUtf8(kOffCaptions[i]));
    item->OnMouseMove = [this, i](QPoint) { AjeitaMenuOff(i + 1); };
    // Tabbing to an entry takes the same path as pointing at it, so keyboard and mouse share one
    // highlight.
    item->OnFocusIn = [this, i] { AjeitaMenuOff(i + 1); };
    // Copies the action, since the local array ends with this method and the entry outlives it.
    item->OnClick = [this, action = offActions[i]] { Guarded(action); };
    img_menu[i] = item;
  }

  // Its design place lies outside the 800 by 600 background, and it starts hidden.
  Panel_Menu_Online = Box(this, {932, 454, 165, 211}, QStringLiteral("background: maroon;"));
  static const QRect kOnline[3] = {{0, 0, 104, 57}, {0, 56, 104, 57}, {0, 113, 104, 58}};
  static const char* const kOnlineCaptions[3] = {"Desistir", "Empate", "Sair do jogo"};
  const std::function<void()> onlineActions[3] = {
      [this] { Img_Menu_Online_1Click(); }, [this] { Img_Menu_Online_2Click(); }, [this] { Img_Menu_Online_3Click(); }};
  for (int i = 0; i < 3; ++i) {
    auto* item = new PictureBox(Panel_Menu_Online);
    item->setGeometry(kOnline[i]);
    item->setCursor(Qt::PointingHandCursor);
    item->setFocusPolicy(Qt::TabFocus);
    item->setAccessibleName(QString::fromUtf8(kOnlineCaptions[i]));
    SetLabelPicture(item, QStringLiteral("Img_Menu_Online_%1a").arg(i + 1));
    item->OnMouseMove = [this, i](QPoint) {
      // The first two entries, resign and draw, respond to the pointer only while the session may
      // act; the third, leaving the game, does so at any time and is tested first, so it doesn't
      // consult session_.
      if (i == 2 || session_->MayAct()) AjeitaMenuOnline(i + 1);
    };
    item->OnFocusIn = [this, i] {
      if (i == 2 || session_->MayAct()) AjeitaMenuOnline(i + 1);
    };
    item->OnClick = [this, action = onlineActions[i]] { Guarded(action); };
    Img_Menu_Online[i] = item;
  }
  Panel_Menu_Online->hide();
}

// The @ names are resolved first and %1 is left for arg(), which fills in the colour as #rrggbb,
// without alpha.
QString TForm1::ChatMemoStyle(const QColor& background) {
  return StyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: @ivory; border: none; }"))
      .arg(background.name());
}

// The QFrame selector also matches subclasses, so it reaches Memo1 inside Panel6; Memo1 keeps its
// look because a widget's own sheet wins over its parent's.
QString TForm1::ChatPanelStyle(const QColor& background) {
  return QStringLiteral("QFrame { background: %1; border: none; }").arg(background.name());
}

// Geometry inside is relative to Panel5, or to Panel6 for the memo. Enter in Edit3 and the button
// run the same SpeedButton9Click, so sending has one path.
void TForm1::CreateChat() {
  Panel5 = Box(this, {163, 628, 462, 97},
               StyleSheet(QStringLiteral("QFrame { background: @inset; border: 1px solid @insetEdge; }")));
  Edit3 = new QLineEdit(Panel5);
  Edit3->setGeometry(1, 1, 392, 19);
  Edit3->setFrame(false);
  Edit3->setFont(PixelFont(QStringLiteral("Liberation Sans"), 13));
  Edit3->setStyleSheet(StyleSheet(QStringLiteral("background: @panelBlack; color: @ivory; border: none;")));
  Edit3->setAccessibleName(QStringLiteral("Mensagem"));
  Edit3->setPlaceholderText(QStringLiteral("Escreva uma mensagem…"));
  connect(Edit3, &QLineEdit::returnPressed, this, [this] { Guarded([this] { SpeedButton9Click(); }); });
  SpeedButton9 = new QPushButton(QStringLiteral("Enviar"), Panel5);
  SpeedButton9->setGeometry(407, 4, 50, 17);
  SpeedButton9->setFont(PixelFont(QStringLiteral("Liberation Sans"), 11, true));
  SpeedButton9->setCursor(Qt::PointingHandCursor);
  SpeedButton9->setStyleSheet(StyleSheet(QStringLiteral(
      "QPushButton { background: @brassDark; color: @ivory; border: 1px solid @brass; border-radius: 2px; }"
      "QPushButton:hover { background: @brass; color: @walnut; }")));
  connect(SpeedButton9, &QPushButton::clicked, this, [this] { Guarded([this] { SpeedButton9Click(); }); });
  // Panel5's sheet gives a border to QFrame children too; the "border: none" in this panel's own
  // style keeps a second line from being drawn round the conversation.
  Panel6 = Box(Panel5, {1, 23, 461, 74}, ChatPanelStyle(palette::kPanelBlack));
  Memo1 = new QPlainTextEdit(Panel6);
  Memo1->setGeometry(6, 1, 449, 72);
  Memo1->setReadOnly(true);
  Memo1->setFrameShape(QFrame::NoFrame);
  Memo1->setFont(PixelFont(QStringLiteral("Liberation Sans"), 12));
  Memo1->setStyleSheet(ChatMemoStyle(palette::kPanelBlack));
  Memo1->setAccessibleName(QStringLiteral("Conversa"));
  // A talkative or hostile peer cannot make the chat grow without end.
  Memo1->setMaximumBlockCount(2000);
  // Hiding the panel makes Edit3->isVisible() false as well, which is how ChessBrd1MouseUp knows
  // to leave the focus alone when there is no chat.
  Panel5->hide();
}

// Gives each listed control its member's name as Qt object name. The pointers are used unchecked,
// so all must have been created; a new control needs its own row here.
void TForm1::NameControls() {
  const std::pair<QObject*, const char*> controls[] = {
      {Image2, "Image2"},
      {Image1, "Image1"},
      {Image3, "Image3"},
      {Image9, "Image9"},
      {Label7, "Label7"},
      {Panel1, "Panel1"},
      {ChessBrd1, "ChessBrd1"},
      {Img_UP, "Img_UP"},
      {Img_Down, "Img_Down"},
      {LBST_UP, "LBST_UP"},
      {LBST_Down, "LBST_Down"},
      {LBPT_UP, "LBPT_UP"},
      {LBPT_Down, "LBPT_Down"},
      {LbNome_UP, "LbNome_UP"},
      {LbNome_Down, "LbNome_Down"},
      {Label1, "Label1"},
      {ImgVez1, "ImgVez1"},
      {ImgVez2, "ImgVez2"},
      {SBRemoto, "SBRemoto"},
      {PgRemoto, "PgRemoto"},
      {SBLocal, "SBLocal"},
      {PgLocal, "PgLocal"},
      {ListBox1, "ListBox1"},
      {SpeedButton4, "SpeedButton4"},
      {SpeedButton5, "SpeedButton5"},
      {Panel_Menu_off, "Panel_Menu_off"},
      {Panel_Menu_Online, "Panel_Menu_Online"},
      {Panel5, "Panel5"},
      {Edit3, "Edit3"},
      {SpeedButton9, "SpeedButton9"},
      {Panel6, "Panel6"},
      {Memo1, "Memo1"},
      {Image4, "Image4"},
      {Image5, "Image5"},
      {ImgRamdom, "ImgRamdom"},
      {WS, "WS"},
      {WS2, "WS2"},
      {Inet1, "Inet1"},
      {TimerChat, "TimerChat"},
      {TimerPG, "TimerPG"},
      {Icon1, "Icon1"},
  };
  for (const auto& [control, name] : controls) control->setObjectName(QLatin1String(name));
  // Names count from 1 as the handlers do: img_menu[0] becomes "img_menu_1", whose click runs
  // img_menu_1Click. The loop covers the whole array, so CreateMenus must have filled each slot.
  for (std::size_t i = 0; i < img_menu.size(); ++i)
    img_menu[i]->setObjectName(QStringLiteral("img_menu_%1").arg(i + 1));
  for (std::size_t i = 0; i < Img_Menu_Online.size(); ++i)
    Img_Menu_Online[i]->setObjectName(QStringLiteral("Img_Menu_Online_%1").arg(i + 1));
}

}  // namespace tabulim
