/*
 * Builds the options window by hand at fixed pixel positions and carries the player's choices into
 * the shared state. The opponent is held in working fields (program, name, Elo range) that
 * FormCreate loads from the state and BtnOKClick writes back, so a new choice stays in the dialog
 * until OK. FillOpponents rebuilds the list of programs and ShowOpponent the strength list and the
 * text below it; they run as a pair, in that order, whenever the opponent or a check changes.
 * Picking a program starts a short probe, and the working fields take that program only when the
 * probe reports Ready.
 */
#include "game/options_dialog.h"

#include "board/thinking/outside_engine.h"
#include "design/palette.h"
#include "design/style_sheet.h"
#include "design/named.h"
#include "game/main_view.h"
#include "game/opponent_levels.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include <algorithm>

namespace tabulim {

namespace {

// Each entry is x, y, width, height, and entry i places GroupBox i+1. The last group ends at 302 +
// 112 = 414, which leaves 12 pixels before the OK button at 426.
const QRect kGroups[5] = {
    {12, 12, 276, 72}, {12, 94, 276, 86}, {12, 190, 276, 46}, {12, 246, 276, 46}, {12, 302, 276, 112}};
const QRect kOkButton = {204, 426, 84, 28};
// The item of "Outro programa...".
const QString kOtherProgram = QStringLiteral("*");

// The frame is part of the background; the box holds the title and the controls.
QGroupBox* Group(QWidget* parent, const QString& title, QRect at) {
  auto* group = new QGroupBox(title, parent);
  group->setGeometry(at);
  group->setFont(PixelFont(QStringLiteral("DejaVu Serif"), 13, true));
  group->setStyleSheet(StyleSheet(QStringLiteral(
      "QGroupBox { border: none; background: transparent; margin: 0; padding: 0; }"
      "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; left: 10px; top: 4px;"
      " color: @brassLight; }")));
  return group;
}

// The font is set before adjustSize, because the size is computed from the text in the current
// font; the other way round, the label could be cut off.
QCheckBox* Check(QGroupBox* group, const QString& text, QPoint at) {
  auto* box = new QCheckBox(text, group);
  box->setFont(PixelFont(QStringLiteral("Liberation Sans"), 12));
  box->adjustSize();
  box->move(at);
  return box;
}

// The label is owned by its parent, so a caller may drop the returned pointer. It is returned so
// that a caller can replace the default style, as the opponent group does for its brighter
// captions.
QLabel* Caption(QWidget* parent, const QString& text, QRect at, Qt::Alignment align) {
  auto* label = new QLabel(text, parent);
  label->setFont(PixelFont(QStringLiteral("Liberation Sans"), 11));
  label->setStyleSheet(StyleSheet(QStringLiteral("color: @ivorySecondary; background: transparent;")));
  label->setAlignment(align);
  label->setGeometry(at);
  return label;
}

}  // namespace

TFrmOpc::TFrmOpc(WindowHost& host, SharedState& shared, ComputerSide& computer, BoardLook& look)
    : DesignDialog(host.Window(), QSize(300, 466), QStringLiteral(":/images/opcoes/background.png")),
      host_(host),
      shared_(shared),
      computer_(computer),
      look_(look),
      engineFolders_(DefaultEngineFolders()) {
  setWindowTitle(QStringLiteral("Opções"));

  GroupBox1 = Named(Group(this, QStringLiteral("Exibir: "), kGroups[0]), "GroupBox1");
  ChkCoordenadas = Named(Check(GroupBox1, QStringLiteral("Exibir Coordenadas"), {14, 24}), "ChkCoordenadas");
  ChkLinhas = Named(Check(GroupBox1, QStringLiteral("Exibir Linhas"), {14, 46}), "ChkLinhas");

  GroupBox2 = Named(Group(this, QStringLiteral("Animação: "), kGroups[1]), "GroupBox2");
  TrackBar1 = Named(new QSlider(Qt::Horizontal, GroupBox2), "TrackBar1");
  TrackBar1->setGeometry(14, 22, 248, 30);
  // FormCreate clamps the stored speed to the same 0 to 4, so the two ranges have to change
  // together.
  TrackBar1->setRange(0, 4);
  TrackBar1->setTickInterval(1);
  TrackBar1->setTickPosition(QSlider::TicksBelow);
  TrackBar1->setPageStep(1);
  QPalette pal = TrackBar1->palette();
  pal.setColor(QPalette::Button, palette::kBrass);
  pal.setColor(QPalette::Highlight, palette::kBrassDark);
  pal.setColor(QPalette::Window, palette::kInset);
  pal.setColor(QPalette::WindowText, palette::kIvorySecondary);
  pal.setColor(QPalette::Text, palette::kIvorySecondary);
  TrackBar1->setPalette(pal);
  TrackBar1->setAccessibleName(QStringLiteral("Velocidade da animação"));
  LbRapido = Named(Caption(GroupBox2, QStringLiteral("Rápido"), {10, 56, 80, 16}, Qt::AlignLeft | Qt::AlignVCenter),
                   "LbRapido");
  LbLento = Named(Caption(GroupBox2, QStringLiteral("Lento"), {186, 56, 80, 16}, Qt::AlignRight | Qt::AlignVCenter),
                  "LbLento");

  GroupBox3 = Named(Group(this, QStringLiteral("Som: "), kGroups[2]), "GroupBox3");
  ChkSom = Named(Check(GroupBox3, QStringLiteral("Tocar Som"), {14, 23}), "ChkSom");

  GroupBox4 = Named(Group(this, QStringLiteral("Computador: "), kGroups[3]), "GroupBox4");
  ChkPensar = Named(Check(GroupBox4, QStringLiteral("Pensar durante a vez do jogador"), {14, 23}), "ChkPensar");

  GroupBox5 = Named(Group(this, QStringLiteral("Adversário: "), kGroups[4]), "GroupBox5");
  Caption(GroupBox5, QStringLiteral("Jogar contra:"), {14, 28, 90, 18}, Qt::AlignLeft | Qt::AlignVCenter)
      ->setStyleSheet(StyleSheet(QStringLiteral("color: @ivory; background: transparent;")));
  CmbAdversario = Named(DesignCombo(GroupBox5, {108, 26, 154, 22}), "CmbAdversario");
  CmbAdversario->setAccessibleName(QStringLiteral("Adversário"));
  LbForca = Named(Caption(GroupBox5, QStringLiteral("Força:"), {14, 58, 90, 18}, Qt::AlignLeft | Qt::AlignVCenter),
                  "LbForca");
  LbForca->setStyleSheet(StyleSheet(QStringLiteral("color: @ivory; background: transparent;")));
  CmbForca = Named(DesignCombo(GroupBox5, {108, 56, 154, 22}), "CmbForca");
  CmbForca->setAccessibleName(QStringLiteral("Força do adversário"));
  LbAdversario = Named(Caption(GroupBox5, QString(), {14, 82, 250, 36}, Qt::AlignLeft | Qt::AlignTop), "LbAdversario");
  // It may carry the name an outside program gives itself.
  LbAdversario->setTextFormat(Qt::PlainText);
  LbAdversario->setWordWrap(true);
  LbAdversario->setTextInteractionFlags(Qt::TextSelectableByMouse);

  BtnOK = Named(DesignButton(this, QStringLiteral("OK"), kOkButton), "BtnOK");
  // This is only the default: the member is public, and a caller can replace it after construction
  // to supply a path without opening a file dialog.
  PickProgram = [this] {
    return QFileDialog::getOpenFileName(this, QStringLiteral("Escolha o programa do adversário"),
                                        QStringLiteral("/usr/games"));
  };

  // Only the player's own clicks act; setting the boxes below repeats the same values.
  connect(ChkCoordenadas, &QCheckBox::clicked, this, [this] { host_.Guarded([this] { ChkCoordenadasClick(); }); });
  connect(ChkLinhas, &QCheckBox::clicked, this, [this] { host_.Guarded([this] { ChkLinhasClick(); }); });
  connect(BtnOK, &QPushButton::clicked, this, [this] { host_.Guarded([this] { BtnOKClick(); }); });
  // The signal is activated, not currentIndexChanged: FillOpponents clears and refills this box
  // from code, and reacting to that would start a probe without any click. CmbForca has no
  // handler, since its row is read only at OK.
  connect(CmbAdversario, &QComboBox::activated, this, [this] { host_.Guarded([this] { CmbAdversarioChange(); }); });
  FormCreate();
}

TFrmOpc::~TFrmOpc() = default;

// Runs once, at the end of the constructor, because it needs all the widgets. The working fields
// must be loaded before the two calls at its end, which read them.
void TFrmOpc::FormCreate() {
  const GameControlState& state = shared_.State();
  // A stored speed outside the bar shows at its nearer end; the board keeps it until OK.
  TrackBar1->setValue(std::clamp(state.AnimationSetting, 0, 4));
  ChkCoordenadas->setChecked(state.CoordinatesOn);
  ChkSom->setChecked(state.SoundOn);
  ChkLinhas->setChecked(state.LinesOn);
  ChkPensar->setChecked(state.PonderOn);
  program_ = state.EngineProgram;
  name_ = state.EngineName;
  eloMin_ = state.EngineEloMin;
  eloMax_ = state.EngineEloMax;
  FillOpponents();
  ShowOpponent();
}

void TFrmOpc::showEvent(QShowEvent* e) {
  DesignDialog::showEvent(e);
  // An engine may have been installed since the last showing.
  if (!Probing()) FillOpponents();
  ShowOpponent();
}

void TFrmOpc::SetEngineFolders(const QStringList& folders) {
  engineFolders_ = folders;
  FillOpponents();
  ShowOpponent();
}

// The null test comes first because the probe object does not exist until a program is first
// chosen. A probe that is ready no longer counts as probing, even while it still runs.
bool TFrmOpc::Probing() const { return probe_ && probe_->Running() && !probe_->IsReady(); }

// The item data, not the visible text, identifies a row: an empty string for the built-in
// opponent, a full path for an engine, "*" for the file picker. With /usr/games/stockfish
// installed and /opt/abc chosen, the rows are Tabulim, stockfish, abc and the picker.
void TFrmOpc::FillOpponents() {
  CmbAdversario->clear();
  CmbAdversario->addItem(QStringLiteral("Tabulim"), QString());
  QStringList programs = FindInstalledEngines(engineFolders_);
  // While a program is checked, it is the one the choice shows.
  const QString shown = Probing() ? probe_->Setup().program : program_;
  // The chosen program and the one being checked may lie outside the searched folders, so both are
  // added. When they are the same path, the second pass finds it already in the list and adds
  // nothing.
  for (const QString& program : {program_, shown})
    if (!program.isEmpty() && !programs.contains(program)) programs << program;
  for (const QString& program : programs) CmbAdversario->addItem(QFileInfo(program).fileName(), program);
  CmbAdversario->addItem(QStringLiteral("Outro programa…"), kOtherProgram);
  // findData gives -1 for a path that is not listed; the bound turns that into row 0, the built-in
  // opponent.
  CmbAdversario->setCurrentIndex(std::max(0, CmbAdversario->findData(shown)));
}

// The strength list and the line under it follow the opponent shown.
void TFrmOpc::ShowOpponent() {
  const GameControlState& state = shared_.State();
  const bool engine = !program_.isEmpty();
  // Visibility follows the opponent already taken, not the one being checked: going from the
  // built-in levels to an engine keeps the strength row hidden until Ready.
  LbForca->setVisible(engine);
  CmbForca->setVisible(engine);
  // Returning here leaves the old strength rows in the disabled box, so they still belong to
  // program_ if the player presses OK during the check.
  if (Probing()) {
    CmbForca->setEnabled(false);
    LbAdversario->setText(QStringLiteral("Consultando o programa…"));
    return;
  }
  CmbForca->setEnabled(true);
  if (!engine) {
    LbAdversario->setText(FindInstalledEngines(engineFolders_).isEmpty()
                              ? QStringLiteral("Nenhum motor de xadrez instalado. Para jogar contra o Stockfish, "
                                               "instale-o com: apt install stockfish")
                              : QStringLiteral("Os seis níveis do Tabulim, escolhidos no novo jogo."));
    return;
  }
  // The list is computed from a copy carrying the working fields, so the shared state does not
  // change before OK.
  GameControlState shown = state;
  shown.EngineProgram = program_;
  shown.EngineEloMin = eloMin_;
  shown.EngineEloMax = eloMax_;
  const LevelList levels = LevelListFor(shown);
  CmbForca->clear();
  CmbForca->addItems(levels.names);
  CmbForca->setCurrentIndex(levels.selected);
  // An upper Elo of 0 means that the engine has no strength range, so the same box offers times
  // per move instead.
  LbForca->setText(eloMax_ > 0 ? QStringLiteral("Força:") : QStringLiteral("Tempo por lance:"));
  const QString name = name_.isEmpty() ? QFileInfo(program_).fileName() : name_;
  LbAdversario->setText(eloMax_ > 0 ? QStringLiteral("%1 joga do nível Iniciante à força máxima.").arg(name)
                                    : QStringLiteral("%1 joga com o tempo escolhido por lance.").arg(name));
}

// Handles three kinds of row: the picker, the built-in opponent and an engine. The activated
// signal also comes when the current row is picked again, so choosing the same engine repeats its
// probe.
void TFrmOpc::CmbAdversarioChange() {
  QString program = CmbAdversario->currentData().toString();
  if (program == kOtherProgram) {
    program = PickProgram ? PickProgram() : QString();
    if (program.isEmpty()) {  // cancelled: back to the opponent shown before
      FillOpponents();
      ShowOpponent();
      return;
    }
  }
  if (program.isEmpty()) {
    // A check still under way is stopped first, since its Ready handler would put an engine back
    // into the fields cleared below.
    if (probe_) probe_->Shutdown();
    program_.clear();
    name_.clear();
    eloMin_ = eloMax_ = 0;
    ShowOpponent();
    return;
  }
  ProbeEngine(program);
}

// The program is started once to learn whether it speaks UCI and how its strength is set.
// Its answers arrive as events within a short bound, so the dialog stays usable.
void TFrmOpc::ProbeEngine(const QString& program) {
  // The probe is created and connected once, then reused for later choices; connecting on each
  // call would run the handlers several times per answer.
  if (!probe_) {
    probe_ = std::make_unique<OutsideEngine>(*host_.Platform().clock);
    connect(probe_.get(), &OutsideEngine::Ready, this, [this] {
      // The answers are copied before Shutdown, so nothing here depends on what the probe keeps
      // afterwards. Without an Elo range both bounds become 0; an empty name makes ShowOpponent
      // fall back to the program's file name.
      program_ = probe_->Setup().program;
      name_ = probe_->Name();
      const auto range = probe_->EloRange();
      eloMin_ = range ? range->min : 0;
      eloMax_ = range ? range->max : 0;
      probe_->Shutdown();
      FillOpponents();
      ShowOpponent();
    });
    connect(probe_.get(), &OutsideEngine::Failed, this, [this] {
      FillOpponents();
      ShowOpponent();
      // Set last, because ShowOpponent writes its own text into this label. The working fields
      // were not touched, so the lists above are back at the previous opponent.
      LbAdversario->setText(
          QStringLiteral("Esse programa não respondeu como um motor de xadrez UCI; o adversário não mudou."));
    });
  }
  OutsideEngineSetup setup;
  setup.program = program;
  setup.handshakeMs = kProbeMs;
  probe_->Start(setup);
  FillOpponents();
  ShowOpponent();
}

// Takes effect on the board at once, without waiting for OK.
void TFrmOpc::ChkCoordenadasClick() {
  shared_.State().CoordinatesOn = ChkCoordenadas->isChecked();
  look_.ApplyCoordinates();
}

void TFrmOpc::ChkLinhasClick() { look_.ShowBoardLines(ChkLinhas->isChecked()); }

void TFrmOpc::BtnOKClick() {
  // A program still being checked is not taken: the opponent stays the one shown before.
  if (probe_) probe_->Shutdown();
  GameControlState& state = shared_.State();
  state.AnimationSetting = TrackBar1->value();
  state.CoordinatesOn = ChkCoordenadas->isChecked();
  state.LinesOn = ChkLinhas->isChecked();
  state.SoundOn = ChkSom->isChecked();
  state.PonderOn = ChkPensar->isChecked();
  look_.ApplyBoardOptions();
  // The engine fields go in before ChooseLevel, because the row index only makes sense for the
  // list built from these same values. The built-in opponent skips that call, its level being
  // chosen with a new game. The settings are written after both.
  state.EngineProgram = program_;
  state.EngineName = name_;
  state.EngineEloMin = eloMin_;
  state.EngineEloMax = eloMax_;
  if (!program_.isEmpty()) ChooseLevel(state, CmbForca->currentIndex());
  computer_.WriteOpponentSettings();
  accept();
}

}  // namespace tabulim
