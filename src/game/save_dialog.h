#pragma once
// The save dialog: the 20 slots of the saved-games file, "Salvar" and "&Cancelar".

#include "design/design_dialog.h"
#include "storage/saved_games.h"

class QListWidget;

namespace tabulim {

class WindowHost;
class ProgramFiles;
class GameRecordView;

class TFrmSalvar : public DesignDialog {
  Q_OBJECT
 public:
  TFrmSalvar(WindowHost& host, ProgramFiles& programFiles, GameRecordView& record);

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  QListWidget* ListBox1 = nullptr;
  QPushButton* BtnSalvar = nullptr;
  QPushButton* BtnCancelar = nullptr;
  QPushButton* BtnExportar = nullptr;  // "Exportar PGN…"

  void FormShow();
  void BtnSalvarClick();
  void BtnExportarClick();

  WindowHost& host_;
  ProgramFiles& programFiles_;
  GameRecordView& record_;
  // Whether the name may go into `slot`: refused names and declined replacements keep
  // the dialog open.
  bool NameAccepted(int slot, const QString& name);
  // The whole game beside the slot's snapshot, for copies of the game that keep records.
  void SaveRecord(int slot, const QString& name, const QString& text);

  SavedGamesStore store_;
};

}  // namespace tabulim
