/*
 * Puts the current game into one of the save slots under a name the player gives. BtnSalvarClick
 * asks for the name, lets NameAccepted judge it, and then writes twice: the snapshot text into the
 * store, and the whole game as a PGN file through SaveRecord. A row of the list is its slot number
 * throughout, so the rows must stay unsorted and complete. Exporting bypasses the slots and leaves
 * the work to the record view.
 */
#include "game/save_dialog.h"

#include "design/named.h"
#include "game/main_view.h"
#include "platform/message_boxes.h"
#include "platform/tabulim_error.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace tabulim {

namespace {

const QString kCaption = QStringLiteral("Salvar");
const QString kEmpty = QStringLiteral("Vazio");

}  // namespace

TFrmSalvar::TFrmSalvar(WindowHost& host, ProgramFiles& programFiles, GameRecordView& record)
    : DesignDialog(host.Window(), QSize(340, 460), QStringLiteral(":/images/salvar/background.png"), 48),
      host_(host),
      programFiles_(programFiles),
      record_(record),
      store_(programFiles.PlayerFolders()) {
  setWindowTitle(QStringLiteral("Salvar jogo"));
  // These handlers stay in the store after the constructor returns and refer to the caller's
  // ProgramFiles, which must therefore outlive this dialog.
  store_.SetWriteFailureHandler([&programFiles](const QString& path) { programFiles.DataNotKept(path); });
  store_.SetCarriedOverHandler(
      [&programFiles](const QString& from, const QString& to) { programFiles.FilesCarriedOver(from, to); });
  ListBox1 = Named(DesignList(this, {20, 62, 300, 340}), "ListBox1");
  ListBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] { host_.Guarded([this] { BtnSalvarClick(); }); });

  BtnSalvar = Named(DesignButton(this, QStringLiteral("Salvar"), {120, 414, 96, 30}), "BtnSalvar");
  connect(BtnSalvar, &QPushButton::clicked, this, [this] { host_.Guarded([this] { BtnSalvarClick(); }); });
  BtnCancelar = Named(DesignButton(this, QStringLiteral("&Cancelar"), {224, 414, 96, 30}), "BtnCancelar");
  connect(BtnCancelar, &QPushButton::clicked, this, &QDialog::reject);
  BtnExportar = Named(DesignButton(this, QStringLiteral("Exportar PGN…"), {20, 414, 92, 30}), "BtnExportar");
  BtnExportar->setFont(PixelFont(QStringLiteral("Liberation Sans"), 11, true));
  BtnExportar->setToolTip(QStringLiteral("Gravar a partida num arquivo PGN, que outros programas de xadrez leem"));
  connect(BtnExportar, &QPushButton::clicked, this, [this] { host_.Guarded([this] { BtnExportarClick(); }); });
}

void TFrmSalvar::showEvent(QShowEvent* e) {
  host_.Guarded([this] { FormShow(); });
  DesignDialog::showEvent(e);
}

void TFrmSalvar::FormShow() {
  ListBox1->clear();
  // Every slot gets a row, vacant ones showing kEmpty; BtnSalvarClick compares with that text to
  // recognise them.
  for (int slot = 0; slot < SavedGamesStore::kSlots; ++slot) ListBox1->addItem(store_.SlotName(slot, kEmpty));
}

void TFrmSalvar::BtnSalvarClick() {
  const int slot = SelectedRow(*ListBox1);
  if (slot < 0) return;
  QString proposed = ListBox1->item(slot)->text();
  // Slots count from 0 and the proposed names from 1: the vacant third row, slot 2, is offered as
  // "Game3".
  if (proposed == kEmpty) proposed = QStringLiteral("Game%1").arg(slot + 1);
  const auto name = host_.Platform().boxes->Input(kCaption, QStringLiteral("Informe um nome descritivo:"), proposed);
  // Taken after the name box has closed, so the text holds the game as it stands then, not as it
  // was when the dialog opened.
  const SavedGame game = record_.Snapshot();
  const QString text = EncodeSavedGame(game);
  // A cancelled box gives no name, so that is tested before the name is dereferenced. Either
  // refusal returns before anything is written.
  if (!name || !NameAccepted(slot, *name)) return;
  const GameContext shown = record_.CurrentContext();
  store_.Save(slot, *name, text, shown.nameUp, shown.nameDown);
  SaveRecord(slot, *name, text);
  accept();
}

// Stores the slot's name and the very text given to the store as tags of the PGN, so the file
// holds the moves and the snapshot together. A TabulimError from the write ends here, so
// BtnSalvarClick still goes on to close the dialog.
void TFrmSalvar::SaveRecord(int slot, const QString& name, const QString& text) {
  PgnGame game = record_.CurrentGame();
  game.SetTag(kRecordNameTag, name.toStdString());
  game.SetTag(kRecordSnapshotTag, text.toStdString());
  const QString path = programFiles_.Files().RecordPath(slot);
  try {
    GameFiles::Write(path, PgnBytes(game));
  } catch (const TabulimError&) {
    // As for the slot table: the player has been told once that nothing is kept.
    programFiles_.DataNotKept(path);
  }
}

void TFrmSalvar::BtnExportarClick() {
  // When ExportPgn returns false the dialog stays open, and the player can still save to a slot or
  // try again.
  if (record_.ExportPgn()) accept();
}

// Refusals come before the question. A bad name or a label clash with any other slot ends the
// check at once, while an equal name is only remembered in taken: a later slot may still clash,
// and the player should not confirm a replacement that is then refused.
bool TFrmSalvar::NameAccepted(int slot, const QString& name) {
  MessageBoxes& boxes = *host_.Platform().boxes;
  if (const QString problem = SavedGamesStore::NameProblem(name); !problem.isEmpty()) {
    boxes.Inform(problem, kCaption);
    return false;
  }
  bool taken = false;
  for (int other = 0; other < SavedGamesStore::kSlots; ++other) {
    // The chosen slot is no rival to itself, so saving again under its present name asks nothing.
    if (other == slot) continue;
    const QString held = store_.SlotName(other, {});
    if (held.isEmpty()) continue;
    // The labels of a game are stored under its name followed by N1 and N2.
    if (SavedGamesStore::LabelKeyClash(name, held)) {
      boxes.Inform(QStringLiteral("Este nome se confunde com o do jogo salvo \"%1\". Escolha outro nome.").arg(held),
                   kCaption);
      return false;
    }
    taken = taken || SavedGamesStore::SameKey(name, held);
  }
  // The games are stored by name: another slot's game of this name would be replaced.
  return !taken || boxes.Confirm(QStringLiteral("Já existe um jogo salvo com este nome. Substituir?"), kCaption);
}

}  // namespace tabulim
