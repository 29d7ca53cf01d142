#include "game/options_dialog.h"

#include "board/view/chess_brd.h"
#include "game/main_window.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include <algorithm>

namespace tabulim {

namespace {

const QRect kGroups[4] = {{12, 12, 276, 72}, {12, 94, 276, 86}, {12, 190, 276, 46}, {12, 246, 276, 46}};
const QRect kOkButton = {204, 302, 84, 28};

Backdrop OptionsBackdrop() {
  Backdrop b;
  b.picture = QStringLiteral(":/images/opcoes/background.png");
  b.edge = false;
  b.groups.assign(std::begin(kGroups), std::end(kGroups));
  b.seats = {kOkButton};
  return b;
}

// A brass-edged box, filled with brass when ticked: readable on the dark table.
const QString kCheckStyle = QStringLiteral(
    "QCheckBox { color: #f3ead7; background: transparent; spacing: 7px; }"
    "QCheckBox::indicator { width: 11px; height: 11px; border: 1px solid #c9a35b; border-radius: 2px;"
    " background: #120d0a; }"
    "QCheckBox::indicator:hover { border-color: #e6c987; }"
    "QCheckBox::indicator:checked { background: qradialgradient(cx:0.5, cy:0.5, radius:0.6, fx:0.4, fy:0.35,"
    " stop:0 #e6c987, stop:0.55 #c9a35b, stop:0.6 #120d0a, stop:1 #120d0a); }");

// The frame is part of the background; the box holds the title and the controls.
QGroupBox* Group(QWidget* parent, const QString& title, QRect at) {
  auto* group = new QGroupBox(title, parent);
  group->setGeometry(at);
  group->setFont(PixelFont(QStringLiteral("DejaVu Serif"), 13, true));
  group->setStyleSheet(QStringLiteral(
      "QGroupBox { border: none; background: transparent; margin: 0; padding: 0; }"
      "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; left: 10px; top: 4px;"
      " color: #e6c987; }"));
  return group;
}

QCheckBox* Check(QGroupBox* group, const QString& text, QPoint at) {
  auto* box = new QCheckBox(text, group);
  box->setFont(PixelFont(QStringLiteral("Liberation Sans"), 12));
  box->setStyleSheet(kCheckStyle);
  box->adjustSize();
  box->move(at);
  return box;
}

QLabel* Caption(QWidget* parent, const QString& text, QRect at, Qt::Alignment align) {
  auto* label = new QLabel(text, parent);
  label->setFont(PixelFont(QStringLiteral("Liberation Sans"), 11));
  label->setStyleSheet(QStringLiteral("color: #bfb29a; background: transparent;"));
  label->setAlignment(align);
  label->setGeometry(at);
  return label;
}

}  // namespace

TFrmOpc::TFrmOpc(TForm1& main) : DesignDialog(main, QSize(300, 340), OptionsBackdrop()) {
  setWindowTitle(QStringLiteral("Opções"));

  GroupBox1 = Group(this, QStringLiteral("Exibir: "), kGroups[0]);
  ChkCoordenadas = Check(GroupBox1, QStringLiteral("Exibir Coordenadas"), {14, 24});
  ChkLinhas = Check(GroupBox1, QStringLiteral("Exibir Linhas"), {14, 46});

  GroupBox2 = Group(this, QStringLiteral("Animação: "), kGroups[1]);
  TrackBar1 = new QSlider(Qt::Horizontal, GroupBox2);
  TrackBar1->setGeometry(14, 22, 248, 30);
  TrackBar1->setRange(0, 4);
  TrackBar1->setTickInterval(1);
  TrackBar1->setTickPosition(QSlider::TicksBelow);
  TrackBar1->setPageStep(1);
  QPalette pal = TrackBar1->palette();
  pal.setColor(QPalette::Button, QColor(0xc9, 0xa3, 0x5b));
  pal.setColor(QPalette::Highlight, QColor(0x8a, 0x6a, 0x32));
  pal.setColor(QPalette::Window, QColor(0x12, 0x0d, 0x0a));
  pal.setColor(QPalette::WindowText, QColor(0xbf, 0xb2, 0x9a));
  pal.setColor(QPalette::Text, QColor(0xbf, 0xb2, 0x9a));
  TrackBar1->setPalette(pal);
  TrackBar1->setAccessibleName(QStringLiteral("Velocidade da animação"));
  LbRapido = Caption(GroupBox2, QStringLiteral("Rápido"), {10, 56, 80, 16}, Qt::AlignLeft | Qt::AlignVCenter);
  LbLento = Caption(GroupBox2, QStringLiteral("Lento"), {186, 56, 80, 16}, Qt::AlignRight | Qt::AlignVCenter);

  GroupBox3 = Group(this, QStringLiteral("Som: "), kGroups[2]);
  ChkSom = Check(GroupBox3, QStringLiteral("Tocar Som"), {14, 23});

  GroupBox4 = Group(this, QStringLiteral("Computador: "), kGroups[3]);
  ChkPensar = Check(GroupBox4, QStringLiteral("Pensar durante a vez do jogador"), {14, 23});

  BtnOK = DesignButton(this, QStringLiteral("OK"), kOkButton);

  // Only the player's own clicks act; setting the boxes below repeats the same values.
  connect(ChkCoordenadas, &QCheckBox::clicked, this, [this] { main_.Guarded([this] { ChkCoordenadasClick(); }); });
  connect(ChkLinhas, &QCheckBox::clicked, this, [this] { main_.Guarded([this] { ChkLinhasClick(); }); });
  connect(BtnOK, &QPushButton::clicked, this, [this] { main_.Guarded([this] { BtnOKClick(); }); });
  FormCreate();
}

void TFrmOpc::FormCreate() {
  const GameControlState& state = main_.State();
  // A stored speed outside the bar shows at its nearer end; the board keeps it until OK.
  TrackBar1->setValue(std::clamp(state.AnimationSetting, 0, 4));
  ChkCoordenadas->setChecked(state.CoordinatesOn);
  ChkSom->setChecked(state.SoundOn);
  ChkLinhas->setChecked(state.LinesOn);
  ChkPensar->setChecked(state.PonderOn);
}

void TFrmOpc::ChkCoordenadasClick() {
  main_.State().CoordinatesOn = ChkCoordenadas->isChecked();
  main_.ApplyCoordinates();
}

void TFrmOpc::ChkLinhasClick() { main_.ChessBrd1->SetBoardLines(ChkLinhas->isChecked()); }

void TFrmOpc::BtnOKClick() {
  GameControlState& state = main_.State();
  state.AnimationSetting = TrackBar1->value();
  state.CoordinatesOn = ChkCoordenadas->isChecked();
  state.LinesOn = ChkLinhas->isChecked();
  state.SoundOn = ChkSom->isChecked();
  state.PonderOn = ChkPensar->isChecked();
  main_.ChessBrd1->Thinker().SetPonderingOn(state.PonderOn);
  main_.ChessBrd1->SetBoardLines(state.LinesOn);
  main_.ChessBrd1->SetAnimationDelay(state.AnimationSetting);
  main_.ApplyCoordinates();
  accept();
}

}  // namespace tabulim
