#pragma once
// Play by IP: the creating side shows this machine's addresses and waits on the game
// port; the joining side types the creator's address and connects. The main window's
// sockets carry the connection and its handshake; this window closes once the
// on-line game is agreed.

#include "game/game_control_state.h"

#include <QDialog>
#include <QTimer>

#include <cstdint>
#include <optional>

class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace tabulim {

class WindowHost;
class SharedState;
class OnlineHost;
class TInet;
struct GameControlState;

class TForm6 : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kGamePort = kIpGamePort;

  TForm6(WindowHost& host, SharedState& shared, OnlineHost& online);

  // The port both sides use: the new game dialog's choice, else the game port. Tests
  // choose their own (0 listens on any free port).
  int Port() const;
  void SetPort(int port) { port_ = port; }

  // The address query's bound, in real milliseconds.
  static constexpr int kAddressQueryMs = 6000;
  // How long a joiner's call may go unanswered before the player is told, in the
  // game's clock.
  static constexpr std::uint32_t kCallBoundMs = 10000;
  // Whether the creator's address query is still out.
  bool AskingAddress() const { return askingAddress_; }
  // What a joiner whose call found nobody is told.
  static QString CallFailedMessage(const QString& host, const QString& port);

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

  // The creating side's texts, list, spinner, help link and cancel button.
  void CreateInvitation();
  // The joining side's address field and connect button, over the invitation.
  void CreateJoinPanel();
  GameControlState& State();
  const GameControlState& State() const;
  // Listens on the port; false, with the player told, when that fails.
  bool Listen();
  // Asks the matchmaking server for this machine's address, without waiting; the list
  // gains it when it comes.
  void AskAddress();
  void ShowAddresses();
  // Tells the joiner, within the bound, that the call found nobody.
  void CheckCall();
  // Closes what this showing opened, unless the game has begun on it.
  void CloseSocket();

  WindowHost& host_;
  SharedState& shared_;
  OnlineHost& online_;
  std::optional<int> port_;
  bool firstActivation_ = false;
  bool listening_ = false;  // this showing created the game and waits for the joiner
  bool joining_ = false;    // this showing joins a game: the address field is shown
  QString internetAddress_;
  bool askingAddress_ = false;
  struct Call {
    QString host;
    QString port;
    std::uint32_t startMs = 0;
  };
  std::optional<Call> call_;  // the joiner's call until it connects
  // The spinner's turn shown, none once it is taken down.
  std::optional<int> spinnerTurn_;
};

}  // namespace tabulim
