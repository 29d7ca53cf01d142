#include "game/open_dialog.h"

#include "board/view/chess_brd.h"
#include "game/game_archive.h"
#include "design/palette.h"
#include "game/main_view.h"
#include "game/recent_dialog.h"
#include "design/named.h"
#include "design/picture_box.h"
#include "storage/settings_store.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace tabulim {

TFrmAbrir::TFrmAbrir(WindowHost& host, ProgramFiles& programFiles, GameOpening& opening, ComputerSide& computer)
    : DesignDialog(host.Window(), QSize(560, 420), QStringLiteral(":/images/abrir/background.png"), 48),
      host_(host),
      programFiles_(programFiles),
      opening_(opening),
      computer_(computer),
      store_(programFiles.PlayerFolders()) {
  store_.SetCarriedOverHandler(
      [&programFiles](const QString& from, const QString& to) { programFiles.FilesCarriedOver(from, to); });
  setWindowTitle(QStringLiteral("Abrir jogo"));
  ListBox1 = Named(DesignList(this, {20, 62, 196, 256}), "ListBox1");
  // A row chosen by mouse or keyboard is previewed.
  connect(ListBox1, &QListWidget::itemSelectionChanged, this, [this] {
    if (!SelectedName().isNull()) host_.Guarded([this] { ListBox1Click(); });
  });
  connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] { host_.Guarded([this] { BtnAbrirClick(); }); });

  ChessBrd1 = Named(new TChessBrd(this), "ChessBrd1");
  ChessBrd1->SetLoading(true);
  ChessBrd1->setGeometry(244, 62, 296, 296);
  ChessBrd1->SetSizeOfSquare(31);
  ChessBrd1->SetSizeOfBorder(24);
  // The preview wears the table's brass and ivory, not the stock grey.
  ChessBrd1->SetSquareColorDark(palette::kBrassDark);
  ChessBrd1->SetSquareColorLight(palette::kIvorySecondary);
  ChessBrd1->SetBorderColor(palette::kInset);
  ChessBrd1->SetBoardLines(false);
  ChessBrd1->SetDisplayCoords({});
  ChessBrd1->SetWhiteOnTop(false);
  ChessBrd1->SetResizable(false);
  // The built-in pieces at the preview's square size, so that none overhangs its square.
  ChessBrd1->SetCustomPieceSet(QImage(QStringLiteral(":/pieces/SETTAVORN40.png"))
                                   .scaled(6 * 31, 4 * 31, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  ChessBrd1->SetLoading(false);
  // Only a picture of the saved position: its pieces are not for moving.
  ChessBrd1->setAttribute(Qt::WA_TransparentForMouseEvents);
  ChessBrd1->setAccessibleName(QStringLiteral("Prévia"));

  BtnAbrir = Named(DesignButton(this, QStringLiteral("&Abrir"), {244, 374, 92, 30}), "BtnAbrir");
  BtnAbrir->setEnabled(false);
  connect(BtnAbrir, &QPushButton::clicked, this, [this] { host_.Guarded([this] { BtnAbrirClick(); }); });
  BtnExcluir = Named(DesignButton(this, QStringLiteral("&Excluir"), {346, 374, 92, 30}), "BtnExcluir");
  connect(BtnExcluir, &QPushButton::clicked, this, [this] { host_.Guarded([this] { BtnExcluirClick(); }); });
  BtnCancelar = Named(DesignButton(this, QStringLiteral("&Cancelar"), {448, 374, 92, 30}), "BtnCancelar");
  connect(BtnCancelar, &QPushButton::clicked, this, &QDialog::reject);
  BtnImportar = Named(DesignButton(this, QStringLiteral("Importar PGN…"), {20, 374, 196, 30}), "BtnImportar");
  BtnImportar->setToolTip(QStringLiteral("Abrir uma partida de um arquivo PGN de outro programa de xadrez"));
  connect(BtnImportar, &QPushButton::clicked, this, [this] { host_.Guarded([this] { BtnImportarClick(); }); });
  BtnRecentes = Named(DesignButton(this, QStringLiteral("Partidas &recentes…"), {20, 328, 196, 30}), "BtnRecentes");
  BtnRecentes->setToolTip(QStringLiteral("As últimas partidas terminadas ou deixadas de lado"));
  connect(BtnRecentes, &QPushButton::clicked, this, [this] { host_.Guarded([this] { BtnRecentesClick(); }); });
  recent_ = new TFrmRecentes(host_, programFiles_, opening_);
  // In the order they are seen: the list, then the buttons under it, then the others.
  QWidget::setTabOrder(ListBox1, BtnRecentes);
  QWidget::setTabOrder(BtnRecentes, BtnImportar);
  QWidget::setTabOrder(BtnImportar, BtnAbrir);
}

void TFrmAbrir::showEvent(QShowEvent* e) {
  host_.Guarded([this] { FormShow(); });
  DesignDialog::showEvent(e);
}

QString TFrmAbrir::SelectedName() const {
  const int row = SelectedRow(*ListBox1);
  return row < 0 ? QString() : ListBox1->item(row)->text();
}

void TFrmAbrir::FormShow() {
  BtnAbrir->setEnabled(false);
  BtnExcluir->setEnabled(false);
  ListBox1->clear();
  // Empty slots leave no row, so rows are not slot numbers.
  for (int slot = 0; slot < SavedGamesStore::kSlots; ++slot) {
    const QString name = store_.SlotName(slot, {});
    if (!name.isEmpty()) ListBox1->addItem(name);
  }
}

void TFrmAbrir::ListBox1Click() {
  const QString text = store_.GameText(SelectedName());
  if (!text.isEmpty()) ChessBrd1->SetPosition(DecodeSavedGame(text).position);
  BtnAbrir->setEnabled(true);
  BtnExcluir->setEnabled(true);
}

void TFrmAbrir::BtnAbrirClick() {
  const QString name = SelectedName();
  if (name.isNull()) return;
  opening_.ReplaceGame([this, name] { OpenSlot(name); });
}

void TFrmAbrir::OpenSlot(const QString& name) {
  const QString text = store_.GameText(name);
  if (!text.isEmpty()) {
    opening_.OpenSnapshot(DecodeSavedGame(text), store_.NameLabel(name, 1), store_.NameLabel(name, 2));
    // The whole game, when this slot was last written by a copy that keeps records.
    if (const auto record = RecordOf(name, text)) {
      const auto context = ContextOf(*record);
      opening_.LoadWholeGame(*record, context ? context->shownPly : -1);
      // Played on against the opponent it was saved with.
      if (context && (context->computerPlaysWhite || context->computerPlaysBlack))
        computer_.PlayAgainst(context->opponent);
    }
  }
  accept();
  // The computer takes its turn at once when the opened game hands it the move.
  if (!text.isEmpty() && computer_.ComputerToMove()) computer_.StartComputer();
}

std::optional<PgnGame> TFrmAbrir::RecordOf(const QString& name, const QString& text) const {
  const int slot = store_.FindSlot(name);
  if (slot < 0) return std::nullopt;
  const auto bytes = GameFiles::Read(programFiles_.Files().RecordToRead(slot));
  if (!bytes) return std::nullopt;
  ArchiveReading read = ReadArchive(*bytes);
  if (!read.error.isEmpty() || read.games.size() != 1) return std::nullopt;
  PgnGame& game = read.games.front();
  if (game.Tag(kRecordNameTag) != name.toStdString() || game.Tag(kRecordSnapshotTag) != text.toStdString())
    return std::nullopt;
  // It must also replay to the very snapshot it was saved with, or the snapshot alone is opened.
  ChessModel replay;
  if (!LoadGame(replay, game)) return std::nullopt;
  const auto context = ContextOf(game);
  const int shown = context && context->shownPly >= 0 ? context->shownPly : static_cast<int>(game.moves.size());
  for (int ply = static_cast<int>(game.moves.size()); ply > shown; --ply) replay.TakeBackMove();
  const SavedGameReading saved = DecodeSavedGame(text);
  if (replay.Position() != saved.position || replay.WhiteToMove() != saved.whiteToMove) return std::nullopt;
  return std::move(game);
}

void TFrmAbrir::BtnImportarClick() {
  opening_.ImportPgn([this] { accept(); });
}

void TFrmAbrir::BtnRecentesClick() {
  if (recent_->exec() == QDialog::Accepted) accept();
}

void TFrmAbrir::BtnExcluirClick() {
  const QString name = SelectedName();
  if (name.isNull()) return;
  store_.Delete(store_.FindSlot(name), name);
  FormShow();
}

}  // namespace tabulim
