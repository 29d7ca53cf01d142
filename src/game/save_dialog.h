#pragma once
// The save dialog: the 20 slots of the saved-games file, "Salvar" and "&Cancelar".

#include "game/design_dialog.h"
#include "storage/saved_games.h"

class QListWidget;

namespace tabulim {

class TFrmSalvar : public DesignDialog {
  Q_OBJECT
 public:
  explicit TFrmSalvar(TForm1& main);

  QListWidget* ListBox1 = nullptr;
  QPushButton* BtnSalvar = nullptr;
  QPushButton* BtnCancelar = nullptr;

  void FormShow();
  void BtnSalvarClick();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  // Whether the name may go into `slot`: refused names and declined replacements keep
  // the dialog open.
  bool NameAccepted(int slot, const QString& name);

  SavedGamesStore store_;
};

}  // namespace tabulim
