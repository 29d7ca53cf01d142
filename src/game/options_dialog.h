#pragma once
// The options dialog: coordinates and lines, the animation speed, the sound and whether
// the computer thinks on the player's time. It works
// on the shared state and the main window's board; the main window writes the settings
// when it closes.

#include "game/design_dialog.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QSlider;

namespace tabulim {

class TFrmOpc : public DesignDialog {
  Q_OBJECT
 public:
  explicit TFrmOpc(TForm1& main);

  QGroupBox* GroupBox1 = nullptr;  // "Exibir: "
  QCheckBox* ChkCoordenadas = nullptr;
  QCheckBox* ChkLinhas = nullptr;
  QGroupBox* GroupBox2 = nullptr;  // "Animação: "
  QSlider* TrackBar1 = nullptr;
  QLabel* LbRapido = nullptr;
  QLabel* LbLento = nullptr;
  QGroupBox* GroupBox3 = nullptr;  // "Som: "
  QCheckBox* ChkSom = nullptr;
  QGroupBox* GroupBox4 = nullptr;  // "Computador: "
  QCheckBox* ChkPensar = nullptr;
  QPushButton* BtnOK = nullptr;

  void ChkCoordenadasClick();
  void ChkLinhasClick();
  void BtnOKClick();

 private:
  void FormCreate();
};

}  // namespace tabulim
