#pragma once
// The open dialog: the saved names, a preview board, "&Abrir", "&Excluir" and "&Cancelar".

#include "board/model/pgn.h"
#include "design/design_dialog.h"
#include "storage/saved_games.h"

class QListWidget;

namespace tabulim {

class WindowHost;
class ProgramFiles;
class GameOpening;
class ComputerSide;
class TChessBrd;
class TFrmRecentes;

class TFrmAbrir : public DesignDialog {
  Q_OBJECT
 public:
  TFrmAbrir(WindowHost& host, ProgramFiles& programFiles, GameOpening& opening, ComputerSide& computer);
  // "Partidas recentes", opened from here.
  TFrmRecentes& Recent() { return *recent_; }

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  QListWidget* ListBox1 = nullptr;
  TChessBrd* ChessBrd1 = nullptr;  // the preview
  QPushButton* BtnAbrir = nullptr;
  QPushButton* BtnExcluir = nullptr;
  QPushButton* BtnCancelar = nullptr;
  QPushButton* BtnImportar = nullptr;  // "Importar PGN…"
  QPushButton* BtnRecentes = nullptr;  // "Partidas recentes…"
  TFrmRecentes* recent_ = nullptr;

  void FormShow();
  void ListBox1Click();
  void BtnAbrirClick();
  void BtnExcluirClick();
  void BtnImportarClick();
  void BtnRecentesClick();
  // Puts the slot's game on the board and closes the dialog.
  void OpenSlot(const QString& name);

  WindowHost& host_;
  ProgramFiles& programFiles_;
  GameOpening& opening_;
  ComputerSide& computer_;
  QString SelectedName() const;
  // The slot's whole game when it still belongs to this name and saved-game text.
  std::optional<PgnGame> RecordOf(const QString& name, const QString& text) const;

  SavedGamesStore store_;
};

}  // namespace tabulim
