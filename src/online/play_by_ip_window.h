#pragma once
// Play by IP: the creating side shows this machine's addresses and waits on the game
// port; the joining side types the creator's address and connects. The main window's
// sockets carry the connection and its handshake; this window closes once the
// on-line game is agreed.

#include "game/game_control_state.h"

#include <QDialog>
#include <QTimer>

#include <optional>

class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace tabulim {

class MainView;
class TInet;
struct GameControlState;

class TForm6 : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kGamePort = kIpGamePort;

  explicit TForm6(MainView& main);

  // The port both sides use: the new game dialog's choice, else the game port. Tests
  // choose their own (0 listens on any free port).
  int Port() const;
  void SetPort(int port) { port_ = port; }

  // This machine's address as the matchmaking server sees it, or empty text.
  QString GetIP();

  void done(int result) override;

 protected:
  void showEvent(QShowEvent* e) override;
  void changeEvent(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  // --- Controls (named as in the window's design) ---
  QLabel* Label1 = nullptr;  // the invitation texts
  QLabel* Label2 = nullptr;
  QListWidget* ListBox1 = nullptr;
  QLabel* Label3 = nullptr;  // "Convide um amigo e aguarde..."
  QLabel* lblStatus = nullptr;
  QLabel* Label7 = nullptr;        // "Ajuda"
  QPushButton* Button1 = nullptr;  // "Cancelar"
  QFrame* PanelCliente = nullptr;
  QLabel* Label4 = nullptr;
  QLineEdit* Edit2 = nullptr;
  QPushButton* Button2 = nullptr;  // "&Conectar"
  TInet* Inet1 = nullptr;
  QTimer* Timer1 = nullptr;
  QTimer* Timer2 = nullptr;

  // --- Handlers ---
  void FormShow();
  void FormActivate();
  void Button2Click();
  void Button1Click();
  void Timer1Timer();
  void Timer2Timer();
  void FormClose();
  void Label7Click();

  GameControlState& State();
  const GameControlState& State() const;
  // Listens on the port; false, with the player told, when the port is in use.
  bool Listen();
  // Closes what this showing opened, unless the game has begun on it.
  void CloseSocket();

  MainView& main_;
  std::optional<int> port_;
  bool firstActivation_ = false;
  bool listening_ = false;  // this showing created the game and waits for the joiner
};

}  // namespace tabulim
