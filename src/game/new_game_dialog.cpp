/*
 * Builds the new-game dialog, lets the player choose one of four kinds of game, and hands that
 * choice to the main window to start. The constructor makes the controls first and then fills them
 * from the settings and the shared game state; ShowModal refreshes the levels and runs the dialog.
 * Picking a type swaps the visible panel and records the type, and the play button goes through
 * the main window's ReplaceGame before Choice() gathers the fields for StartGame. During that
 * start a small adapter lets the main window close or hide the dialog, or open the window that
 * finds a peer. A saved switch, toggled with F5, decides whether the port fields are shown and
 * count.
 */
#include "game/new_game_dialog.h"

#include "design/style_sheet.h"

#include "game/game_setup.h"

#include "design/design_dialog.h"
#include "design/named.h"
#include "game/main_view.h"
#include "game/opponent_levels.h"
#include "design/picture_box.h"
#include "platform/inet.h"
#include "storage/settings_store.h"
#include "platform/event_wait.h"

#include <QCheckBox>
#include <QDir>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTime>
#include <QToolButton>
#include <QWindow>

namespace tabulim {

namespace {

QString Picture(const QString& name) { return QStringLiteral(":/images/novojogo/%1.png").arg(name); }

QString IvoryText() { return StyleSheet(QStringLiteral("color: @ivory; background: transparent;")); }

// The label is sized to the text it is given here and does not grow afterwards. A caller that
// changes the text later has to set a geometry of its own, as LbAdversario does.
QLabel* TextLabel(QWidget* parent, const QString& text, QPoint at, int px = 12, bool bold = false) {
  auto* label = new QLabel(text, parent);
  label->setFont(PixelFont(QStringLiteral("Liberation Sans"), px, bold));
  label->setStyleSheet(IvoryText());
  label->adjustSize();
  label->move(at);
  return label;
}

// A maxLength of 0 leaves Qt's own limit in place; it does not mean an empty field.
QLineEdit* Field(QWidget* parent, QRect at, int maxLength = 0) {
  auto* edit = new QLineEdit(parent);
  edit->setGeometry(at);
  if (maxLength > 0) edit->setMaxLength(maxLength);
  edit->setFont(PixelFont(QStringLiteral("Liberation Sans"), 13));
  edit->setStyleSheet(StyleSheet(QStringLiteral(
      "QLineEdit { background: @inset; color: @ivory; border: 1px solid @brassDark; border-radius: 2px; padding: 0 4px; }"
      "QLineEdit:focus { border-color: @brassLight; }")));
  return edit;
}

}  // namespace

TFrmNovoJogo::TFrmNovoJogo(MainView& main)
    : QDialog(&main.Window(), Qt::Dialog | Qt::FramelessWindowHint), main_(main), state_(main.State()) {
  setWindowTitle(QStringLiteral("Novo Jogo"));
  setFixedSize(560, 374);
  setModal(true);
  setStyleSheet(StyleSheet(QStringLiteral("TFrmNovoJogo { background: @walnut; }")));
  CreateControls();
  FormCreate();
}

// The four panels share one rectangle, so exactly one should be visible at a time; img1Click sees
// to that.
QFrame* TFrmNovoJogo::CreatePanel(int number, const QString& title) {
  auto* panel = new QFrame(this);
  panel->setGeometry(183, 70, 349, 244);
  panel->setFrameShape(QFrame::NoFrame);
  panel->setObjectName(QStringLiteral("SB%1").arg(number));
  // The rule is tied to this panel's object name because a style sheet also reaches child widgets,
  // and QLabel is itself a QFrame. A bare QFrame rule would also match the labels inside the
  // panel.
  panel->setStyleSheet(QStringLiteral("QFrame#%1 { background: transparent; border: none; }").arg(panel->objectName()));
  auto* heading = new QLabel(title, panel);
  heading->setFont(PixelFont(QStringLiteral("DejaVu Serif"), 16, true));
  heading->setStyleSheet(StyleSheet(QStringLiteral("color: @brassLight; background: transparent;")));
  heading->setGeometry(16, 14, 317, 24);
  auto* rule = new QFrame(panel);
  rule->setGeometry(16, 42, 317, 1);
  rule->setStyleSheet(StyleSheet(QStringLiteral("background: @brassDark;")));
  return panel;
}

void TFrmNovoJogo::CreateControls() {
  // The background is created first so that every later sibling is stacked above it and gets its
  // own mouse events.
  Image1 = Named(new PictureBox(this), "Image1");
  Image1->setGeometry(0, 0, 560, 374);
  Image1->SetPicture(Picture(QStringLiteral("Image1")));
  Image1->OnMouseDown = [this](QPoint global) {
    const QPoint local = mapFromGlobal(global);
    // The strip across the top moves the dialog, its last row included.
    if (local.x() < -1 || local.x() > 559 || local.y() < 0 || local.y() > 65) return false;
    // windowHandle() is null until the dialog has a native window, so it is tested before the move
    // is requested.
    return windowHandle() && windowHandle()->startSystemMove();
  };

  static const char* const kTypeNames[4] = {"Contra o computador", "Dois jogadores", "On-line", "On-line por IP"};
  // The array counts from 0 and the types from 1: button i reports i + 1. The tops fall at 72,
  // 131, 190 and 249.
  for (int i = 0; i < 4; ++i) {
    auto* button = new PictureBox(this);
    button->setGeometry(21, 72 + 59 * i, 145, 52);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::TabFocus);
    button->setAccessibleName(QString::fromUtf8(kTypeNames[i]));
    button->setObjectName(QStringLiteral("img%1").arg(i + 1));
    button->OnClick = [this, i] { img1Click(i + 1); };
    img[i] = button;
  }
  // The selection marker is made after the four buttons and so covers the chosen one. It lets the
  // mouse through, otherwise it would swallow clicks meant for the button below.
  SB = Named(new QFrame(this), "SB");
  SB->setGeometry(12, 67, 168, 62);
  SB->setAttribute(Qt::WA_TransparentForMouseEvents);
  Image2 = Named(new PictureBox(SB), "Image2");
  Image2->setGeometry(0, 0, 168, 62);
  Image2->SetPicture(Picture(QStringLiteral("Image2")));
  Image3 = Named(new PictureBox(SB), "Image3");
  Image3->setGeometry(14, 11, 134, 42);

  // The click function is captured by copy, since the label keeps its handler long after this call
  // has returned. It runs inside main_.Guarded, so the actions passed in need no guard of their
  // own.
  const auto actionLabel = [this](const QString& text, QRect at, std::function<void()> click) {
    auto* label = new PictureBox(this);
    label->setScaledContents(false);
    label->setText(text);
    label->setGeometry(at);
    label->setAlignment(Qt::AlignCenter);
    label->setCursor(Qt::PointingHandCursor);
    label->setFocusPolicy(Qt::TabFocus);
    label->setAccessibleName(text);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(13);
    f.setWeight(QFont::Black);
    label->setFont(f);
    label->setStyleSheet(
        StyleSheet(QStringLiteral("QLabel { color: @silver; background: transparent; }"
                                  "QLabel:hover { color: @brassLight; }")));
    label->OnClick = [this, click] { main_.Guarded(click); };
    return label;
  };
  Label7 = Named(actionLabel(QStringLiteral("JOGAR"), {432, 336, 97, 18}, [this] { Label7Click(); }), "Label7");
  Label8 = Named(actionLabel(QStringLiteral("Sair"), {328, 335, 97, 16}, [this] { Label8Click(); }), "Label8");

  // A strip at the lower left edge, starting one pixel outside the dialog, with no picture and no
  // hand cursor. It reacts only to a double click, and Label15's dot then shows the state of the
  // switch.
  Image4 = Named(new PictureBox(this), "Image4");
  Image4->setGeometry(-1, 351, 7, 25);
  Image4->OnDblClick = [this] { Image4DblClick(); };
  Label15 = Named(TextLabel(this, QStringLiteral("."), {16, 352}), "Label15");
  Label15->hide();

  // Type 1: against the computer.
  SBn[0] = CreatePanel(1, QStringLiteral("Jogar contra o computador"));
  TextLabel(SBn[0], QStringLiteral("Seu nome:"), {24, 73});
  Edit3 = Named(Field(SBn[0], {144, 69, 169, 24}), "Edit3");
  TextLabel(SBn[0], QStringLiteral("Dificuldade:"), {24, 104});
  ComboBox4 = Named(DesignCombo(SBn[0], {144, 101, 169, 22}), "ComboBox4");
  LbAdversario = Named(TextLabel(SBn[0], QString(), {24, 136}), "LbAdversario");
  // It may carry the name an outside program gives itself.
  LbAdversario->setTextFormat(Qt::PlainText);
  // The label was sized for an empty text, so it gets a fixed box here, wide and high enough for
  // ShowLevels to put a wrapped name and path in it.
  LbAdversario->setGeometry(24, 134, 300, 34);
  LbAdversario->setWordWrap(true);
  LbAdversario->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // The box goes into SBn[0], so that panel must exist before this is called. The clicked signal,
  // unlike toggled, is not sent by setChecked, so filling the boxes in FormCreate does not run the
  // handler.
  const auto check = [this](const QString& text, QPoint at) {
    auto* box = new QCheckBox(text, SBn[0]);
    box->move(at);
    box->setFont(PixelFont(QStringLiteral("Liberation Sans"), 12));
    box->setStyleSheet(IvoryText());
    box->resize(310, 20);
    connect(box, &QCheckBox::clicked, this, [this] { ChkJogarcomasBrancasClick(); });
    return box;
  };
  ChkJogarcomasBrancas = Named(check(QStringLiteral("Jogar com as peças brancas"), {24, 176}), "ChkJogarcomasBrancas");
  ChkBrancasembaixo = Named(check(QStringLiteral("Peças brancas na parte de baixo"), {24, 201}), "ChkBrancasembaixo");

  // Type 2: two players at one machine.
  SBn[1] = CreatePanel(2, QStringLiteral("Jogador x Jogador (off-line)"));
  TextLabel(SBn[1], QStringLiteral("Jogar com as brancas:"), {24, 73});
  Edit1 = Named(Field(SBn[1], {174, 69, 139, 24}, 10), "Edit1");
  Edit1->setText(QStringLiteral("Jogador 1"));
  TextLabel(SBn[1], QStringLiteral("Jogar com as pretas:"), {24, 109});
  Edit2 = Named(Field(SBn[1], {174, 105, 139, 24}, 10), "Edit2");
  Edit2->setText(QStringLiteral("Jogador 2"));

  // Type 3: on-line through the server.
  SBn[2] = CreatePanel(3, QStringLiteral("Jogar on-line"));
  TextLabel(SBn[2], QStringLiteral("Informe seu Nick e clique em Jogar:"), {24, 73});
  EdNick2 = Named(Field(SBn[2], {24, 97, 201, 24}, 15), "EdNick2");
  Label14 = Named(TextLabel(SBn[2], QStringLiteral("Porta:"), {24, 176}), "Label14");
  TxtPorta = Named(Field(SBn[2], {142, 173, 73, 21}), "TxtPorta");
  Label14->hide();
  TxtPorta->hide();

  // Type 4: on-line by address.
  SBn[3] = CreatePanel(4, QStringLiteral("Jogar on-line por IP"));
  TextLabel(SBn[3], QStringLiteral("Seu Nick (Apelido):"), {24, 73});
  EdNick = Named(Field(SBn[3], {174, 69, 139, 24}, 10), "EdNick");
  // The two radio buttons exclude each other because they share a parent. One is always checked,
  // which is why Choice() needs to read only RB1.
  RB1 = Named(new QRadioButton(QStringLiteral("Criar jogo"), SBn[3]), "RB1");
  RB1->setGeometry(24, 116, 200, 20);
  RB1->setChecked(true);
  RB2 = Named(new QRadioButton(QStringLiteral("Entrar no jogo"), SBn[3]), "RB2");
  RB2->setGeometry(24, 142, 200, 20);
  // The same port switch as the lobby's: both sides of a game by IP type the same port.
  Label16 = Named(TextLabel(SBn[3], QStringLiteral("Porta:"), {24, 176}), "Label16");
  // Five characters are enough for the highest port, 65535, but letters can still be typed;
  // ChosenIpPort does the checking.
  TxtPortaIP = Named(Field(SBn[3], {174, 173, 73, 21}, 5), "TxtPortaIP");
  TxtPortaIP->setText(QString::number(kIpGamePort));
  Label16->hide();
  TxtPortaIP->hide();
  for (auto* rb : {RB1, RB2}) {
    rb->setFont(PixelFont(QStringLiteral("Liberation Sans"), 12));
    rb->setStyleSheet(IvoryText());
  }
  auto* help = new PictureBox(SBn[3]);
  help->setScaledContents(false);
  help->setText(QStringLiteral("Ajuda"));
  help->setFont(PixelFont(QStringLiteral("Liberation Sans"), 12, true));
  help->setStyleSheet(
      StyleSheet(QStringLiteral("color: @brassLight; background: transparent; text-decoration: underline;")));
  help->setCursor(Qt::PointingHandCursor);
  help->setGeometry(24, 200, 60, 18);
  help->OnClick = [this] { Label1Click(); };
  Label1 = Named(help, "Label1");
}

// Runs once, from the constructor, and needs all controls in place. It stops the main window's
// time bars; cancelling through Label8Click starts them again.
void TFrmNovoJogo::FormCreate() {
  main_.StopTimeBars();
  const SettingsStore& settings = main_.Settings();
  if (settings.ReadConfig("txtporta", "False") == "True") ShowPortFields(true);
  for (auto* panel : SBn) {
    panel->hide();
    panel->move(183, 70);
  }
  // A setting that is no number or lies outside 1 to 4, such as 7, becomes type 1. Without this,
  // img1Click would ignore the number and leave all four panels hidden.
  int type = 1;
  if (!TrySettingToInt(settings.ReadConfig("T_J", "1"), type) || type < 1 || type > 4) type = 1;
  img1Click(type);
  hide();
  // The dialog's own making finishes before the settings fill it.
  ProcessMessages();
  TxtPorta->setText(QString::number(settings.GetPortaLocal()));
  TxtPortaIP->setText(settings.ReadConfig("PortaIP", QString::number(kIpGamePort)));
  // The two colour settings overwrite the shared state first, and the check boxes are then set
  // from it, so both agree. Any value but the exact text "True" counts as false.
  state_.WhiteAtBottom = settings.ReadConfig("Brancasembaixo", "True") == "True";
  state_.PlayWhite = settings.ReadConfig("JogarComAsBrancas", "True") == "True";
  Edit3->setText(settings.ReadConfig("Edit3", "Jogador"));
  ChkJogarcomasBrancas->setChecked(state_.PlayWhite);
  ChkBrancasembaixo->setChecked(state_.WhiteAtBottom);
  ShowLevels();
  EdNick->setText(state_.IpNick);
  EdNick2->setText(state_.LobbyNick);
  Edit1->setText(state_.Player1Name);
  Edit2->setText(state_.Player2Name);
}

// The levels of the opponent chosen in the options: the built-in ones or an engine's.
void TFrmNovoJogo::ShowLevels() {
  // Runs at creation and again at each ShowModal, because the opponent may have been changed in
  // the options in between. The list is cleared first, or the names would pile up, and the
  // selection is taken afresh from the state.
  const LevelList levels = LevelListFor(state_);
  ComboBox4->clear();
  ComboBox4->addItems(levels.names);
  ComboBox4->setCurrentIndex(levels.selected);
  const OpponentRecord opponent = ChosenOpponent(state_);
  LbAdversario->setText(opponent.Engine()
                            ? QStringLiteral("Adversário: %1 (%2)")
                                  .arg(EngineDisplayName(opponent), QDir::toNativeSeparators(opponent.program))
                            : QStringLiteral("Adversário: Tabulim"));
  LbAdversario->setToolTip(LbAdversario->text());
}

void TFrmNovoJogo::ShowModal() {
  ShowLevels();
  // Centred over the main window.
  move(main_.Window().geometry().center() - QPoint(width() / 2, height() / 2));
  // Enter as the first key plays.
  Label7->setFocus();
  // Blocks until the dialog is finished by done() or hidden; hiding a dialog also ends its exec()
  // loop.
  exec();
}

void TFrmNovoJogo::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // The dialog is painted before the player's first key reaches it.
  ProcessMessages();
}

// The flag changes more than the caption: when it is set, Label8Click ends the program and Escape
// does nothing; otherwise both cancel. The accessible name is set too, so that a screen reader
// hears the same word.
void TFrmNovoJogo::SetLeaving(bool leaving) {
  leaving_ = leaving;
  const QString caption = leaving ? QStringLiteral("Sair") : QStringLiteral("Cancelar");
  Label8->setText(caption);
  Label8->setAccessibleName(caption);
}

// Numbers outside 1 to 4 change nothing. The marker is placed 5 pixels above the button: for type
// 3 the button's top is 190, so the marker goes to 185.
void TFrmNovoJogo::img1Click(int number) {
  if (number < 1 || number > 4) return;
  SB->move(12, img[number - 1]->y() - 5);
  Image3->SetPicture(Picture(QStringLiteral("imgbt%1").arg(number)));
  SBn[number - 1]->show();
  type_ = static_cast<NewGameChoice::Type>(number);
  // The chosen panel is painted before the others go.
  ProcessMessages();
  for (int i = 0; i < 4; ++i)
    if (i != number - 1) SBn[i]->hide();
}

// Fields of all four types are filled whatever type is chosen, so the reader must go by c.type.
// The level index is -1 if the list is empty.
NewGameChoice TFrmNovoJogo::Choice() const {
  NewGameChoice c;
  c.type = type_;
  c.playerName = Edit3->text();
  c.levelIndex = ComboBox4->currentIndex();
  c.playWhite = ChkJogarcomasBrancas->isChecked();
  c.whiteAtBottom = ChkBrancasembaixo->isChecked();
  c.player1 = Edit1->text();
  c.player2 = Edit2->text();
  c.lobbyNick = EdNick2->text();
  // With the field empty or switched off, lobbyPort keeps the default that NewGameChoice gives it.
  // The text is passed on unchecked.
  if (!TxtPorta->text().isEmpty() && portFieldsShown_) c.lobbyPort = TxtPorta->text();
  c.ipNick = EdNick->text();
  c.createGame = RB1->isChecked();
  c.ipPort = ChosenIpPort();
  return c;
}

void TFrmNovoJogo::Label7Click() {
  // The game on the board goes only with the player's word, and is set aside first.
  main_.ReplaceGame([this] { Play(); });
}

// The start's own steps close, hide and hand over from the dialog.
class TFrmNovoJogo::Chooser final : public GameChooser {
 public:
  explicit Chooser(TFrmNovoJogo& dialog) : dialog_(dialog) {}
  // If the start has already hidden the dialog, there is nothing left to finish, so done() is
  // skipped.
  void Close() override {
    if (dialog_.isVisible()) dialog_.done(QDialog::Accepted);
  }
  void Hide() override { dialog_.hide(); }
  // Every type but ByIp leads to the lobby window. The call returns once that window is closed, or
  // at once if the window does not exist.
  void FindPeer(NewGameChoice::Type type) override {
    const CompanionWindows& windows = dialog_.main_.Windows();
    QDialog* window = type == NewGameChoice::ByIp ? windows.ipWindow : windows.lobbyWindow;
    if (window) window->exec();
  }

 private:
  TFrmNovoJogo& dialog_;
};

// Choice() copies the fields before the start begins, so closing or hiding the dialog does not
// affect them. The chooser lives on this stack and must not be used after StartGame returns.
void TFrmNovoJogo::Play() {
  Chooser chooser(*this);
  main_.StartGame(Choice(), chooser);
}

void TFrmNovoJogo::Label8Click() {
  main_.PlayEffect(QStringLiteral("Click.wav"), SoundMode::Async);
  if (!leaving_) {
    main_.StartTimeBars();
    done(QDialog::Rejected);
  } else {
    main_.EndProgram(1);
    done(QDialog::Rejected);
  }
}

// The handled keys return without reaching QDialog, whose own handling would reject the dialog on
// Escape and press a default button on Enter.
void TFrmNovoJogo::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_F5) {
    const bool visible = !portFieldsShown_;
    ShowPortFields(visible);
    // The switch is saved at once because ChosenIpPort reads it from the settings; without the
    // write, a port typed for a game by IP would not count.
    main_.Guarded([&] { main_.Settings().WriteConfig("txtporta", visible ? "True" : "False"); });
    return;
  }
  if (e->key() == Qt::Key_Escape) {
    // Escape cancels like the button, but never ends the program by itself.
    if (!leaving_) main_.Guarded([this] { Label8Click(); });
    return;
  }
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    // A held key must not start the game again while the first press is starting it.
    if (!e->isAutoRepeat()) main_.Guarded([this] { Label7Click(); });
    return;
  }
  QDialog::keyPressEvent(e);
}

void TFrmNovoJogo::mousePressEvent(QMouseEvent* e) { QDialog::mousePressEvent(e); }

// Sets the fields of both on-line panels together. Those on a hidden panel appear only when
// img1Click shows that panel. The flag also decides whether Choice() takes the lobby port.
void TFrmNovoJogo::ShowPortFields(bool visible) {
  portFieldsShown_ = visible;
  for (QWidget* w : {static_cast<QWidget*>(Label14), static_cast<QWidget*>(TxtPorta), static_cast<QWidget*>(Label16),
                     static_cast<QWidget*>(TxtPortaIP)})
    w->setVisible(visible);
}

// A result of 0 means that no port was chosen. With the switch on, " 5000 " gives 5000, while
// "70000", "abc" and an empty field give 0.
int TFrmNovoJogo::ChosenIpPort() const {
  // The switch is the setting, not the field's visibility: the dialog may be hidden.
  if (main_.Settings().ReadConfig("txtporta", "False") != "True") return 0;
  bool number = false;
  const int port = TxtPortaIP->text().trimmed().toInt(&number);
  // Something that is no port leaves the game's own, which the other side expects.
  return number && port > 0 && port <= 65535 ? port : 0;
}

// Focus moves from the clicked box to its panel, so a space typed next does not toggle the box
// again.
void TFrmNovoJogo::ChkJogarcomasBrancasClick() {
  if (isVisible()) SBn[0]->setFocus();
}

// The switch lives in the shared state, not in the dialog, so it outlasts the dialog being closed.
void TFrmNovoJogo::Image4DblClick() {
  state_.AnnounceAddress = !state_.AnnounceAddress;
  Label15->setVisible(state_.AnnounceAddress);
}

void TFrmNovoJogo::Label1Click() {
  main_.PlayEffect(QStringLiteral("Click.wav"), SoundMode::Async);
  main_.OpenHelp();
}

}  // namespace tabulim
