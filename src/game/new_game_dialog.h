#pragma once
// The new game dialog: the game type and its parameters, "JOGAR" and "Sair"/"Cancelar".

#include "game/game_control_state.h"
#include "game/game_setup.h"
#include "game/game_start.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace tabulim {

class MainView;
class PictureBox;

class TFrmNovoJogo : public QDialog {
  Q_OBJECT
 public:
  explicit TFrmNovoJogo(MainView& main);

  // Shows the dialog modally (returns when it has closed).
  void ShowModal();
  // "Sair" ends the program, "Cancelar" goes back to the game on the board.
  void SetLeaving(bool leaving);

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  // --- Controls ---
  PictureBox* Image1 = nullptr;
  std::array<PictureBox*, 4> img{};  // img1 .. img4
  QFrame* SB = nullptr;
  PictureBox* Image2 = nullptr;
  PictureBox* Image3 = nullptr;
  QLabel* Label7 = nullptr;  // "JOGAR"
  QLabel* Label8 = nullptr;  // "Sair" / "Cancelar"
  PictureBox* Image4 = nullptr;
  QLabel* Label15 = nullptr;
  std::array<QFrame*, 4> SBn{};  // SB1 .. SB4
  QLineEdit* Edit3 = nullptr;
  QComboBox* ComboBox4 = nullptr;
  QLabel* LbAdversario = nullptr;  // who the level list is for
  QCheckBox* ChkJogarcomasBrancas = nullptr;
  QCheckBox* ChkBrancasembaixo = nullptr;
  QLineEdit* Edit1 = nullptr;
  QLineEdit* Edit2 = nullptr;
  QLineEdit* EdNick2 = nullptr;
  QLabel* Label14 = nullptr;
  QLineEdit* TxtPorta = nullptr;
  QLineEdit* EdNick = nullptr;
  QLabel* Label16 = nullptr;        // "Porta:" of play by IP
  QLineEdit* TxtPortaIP = nullptr;  // shown with TxtPorta (F5)
  QRadioButton* RB1 = nullptr;
  QRadioButton* RB2 = nullptr;
  QLabel* Label1 = nullptr;  // "Ajuda"

  // --- Handlers ---
  void img1Click(int number);
  void Label7Click();
  // Starts the chosen game.
  void Play();
  class Chooser;
  void Label8Click();
  void ChkJogarcomasBrancasClick();
  void Image4DblClick();
  void Label1Click();

  void FormCreate();
  void CreateControls();
  void ShowLevels();
  QFrame* CreatePanel(int number, const QString& title);
  // The choice as the fields hold it.
  NewGameChoice Choice() const;
  void ShowPortFields(bool visible);
  // Play by IP's port from its field when the port fields are on; 0 for the game's own.
  int ChosenIpPort() const;

  // The dialog's own state, never read back from its widgets.
  NewGameChoice::Type type_ = NewGameChoice::Computer;
  bool leaving_ = true;
  bool portFieldsShown_ = false;

  MainView& main_;
  GameControlState& state_;
};

}  // namespace tabulim
