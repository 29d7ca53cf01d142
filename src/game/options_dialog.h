#pragma once
// The options dialog: coordinates and lines, the animation speed, the sound and whether
// the computer thinks on the player's time. It works
// on the shared state and the main window's board; the main window writes the settings
// when it closes.

#include "design/design_dialog.h"

#include <QStringList>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QSlider;

namespace tabulim {

class WindowHost;
class SharedState;
class ComputerSide;
class BoardLook;
class OutsideEngine;

class TFrmOpc : public DesignDialog {
  Q_OBJECT
 public:
  TFrmOpc(WindowHost& host, SharedState& shared, ComputerSide& computer, BoardLook& look);
  ~TFrmOpc() override;

  // Looks for the engines again in these folders (tests point it elsewhere).
  void SetEngineFolders(const QStringList& folders);
  // Asks for the program of "Outro programa..."; empty when the player cancels.
  std::function<QString()> PickProgram;
  // A chosen program is being checked; the dialog stays usable meanwhile.
  bool Probing() const;
  // How long a chosen program may take to show that it is a UCI engine.
  static constexpr int kProbeMs = 3000;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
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
  QGroupBox* GroupBox5 = nullptr;  // "Adversário: "
  QComboBox* CmbAdversario = nullptr;
  QLabel* LbForca = nullptr;
  QComboBox* CmbForca = nullptr;
  QLabel* LbAdversario = nullptr;
  QPushButton* BtnOK = nullptr;

  void ChkCoordenadasClick();
  void ChkLinhasClick();
  void BtnOKClick();
  void CmbAdversarioChange();

  WindowHost& host_;
  SharedState& shared_;
  ComputerSide& computer_;
  BoardLook& look_;
  void FormCreate();
  void FillOpponents();
  void ShowOpponent();
  void ProbeEngine(const QString& program);

  QStringList engineFolders_;
  // The opponent as this dialog shows it; the state takes it at OK.
  QString program_;
  QString name_;
  int eloMin_ = 0;
  int eloMax_ = 0;
  std::unique_ptr<OutsideEngine> probe_;
};

}  // namespace tabulim
