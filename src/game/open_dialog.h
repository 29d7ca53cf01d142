#pragma once
// The open dialog: the saved names, a preview board, "&Abrir", "&Excluir" and "&Cancelar".

#include "game/design_dialog.h"
#include "storage/saved_games.h"

class QListWidget;

namespace tabulim {

class TChessBrd;

class TFrmAbrir : public DesignDialog {
  Q_OBJECT
 public:
  explicit TFrmAbrir(TForm1& main);

  QListWidget* ListBox1 = nullptr;
  TChessBrd* ChessBrd1 = nullptr;  // the preview
  QPushButton* BtnAbrir = nullptr;
  QPushButton* BtnExcluir = nullptr;
  QPushButton* BtnCancelar = nullptr;

  void FormShow();
  void ListBox1Click();
  void BtnAbrirClick();
  void BtnExcluirClick();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  QString SelectedName() const;

  SavedGamesStore store_;
};

}  // namespace tabulim
