#pragma once
// The lobby window: finds an opponent through the matchmaking server. It checks in
// (update offer, suggested port, notice), asks for the server's mode and then either
// waits at the relay or puts the player on the waiting list, listens for callers and
// calls the listed players in turn, until a peer connection exists. The main window's
// handshake sets `Online`, on which the window closes.

#include "game/game_control_state.h"
#include "online/lobby_requests.h"
#include "protocol/lobby_messages.h"

#include <QDialog>
#include <QTimer>

class QLabel;
class QListWidget;
class QPushButton;

namespace tabulim {

class PictureBox;
class TForm1;
class TInet;
class TWinsock;

class TFrmConnect : public QDialog {
  Q_OBJECT
 public:
  explicit TFrmConnect(TForm1& main);
  ~TFrmConnect() override;

  // The search: from the check-in, or with `resume` from the list cycle.
  void Conectar(bool resume);
  // Fills `List1` from a list reply; the number of candidates.
  int CarregaIpstoList(const QString& reply);
  // Listens for callers on "PortaLocal", or on one of the next ports when it is in use.
  void DeixaNaEspera();
  // Shows a status line (unless the player is leaving) and lets pending events run.
  void status(const QString& text);

  // --- Controls ---
  PictureBox* Image1 = nullptr;  // background and drag strip
  QLabel* Label4 = nullptr;      // status
  QLabel* Label2 = nullptr;      // "Aguarde..."
  QPushButton* SpeedButton1 = nullptr;
  PictureBox* Label5 = nullptr;  // "Aguardar Minimizado"
  QListWidget* List1 = nullptr;  // candidates, outside the visible area
  TInet* Inet1 = nullptr;
  QTimer Timer1;
  QTimer Timer2;
  QTimer Timer3;
  QTimer TimerSair;

  // --- The window's own state ---
  QString LastReply;
  QString FirstEntry;
  QString LobbyAction;
  bool NoticeShown = false;
  QString InternalCode;   // "c" when the server offered no relay
  int WaitingCycles = 0;  // k
  int Timer3Count = 0;
  // The status text as given, with its carriage returns.
  const QString& StatusText() const { return statusText_; }

  // --- Handlers ---
  void FormShow();
  void FormActivate();
  void SpeedButton1Click();
  void Timer1Timer();
  void Timer2Timer();
  void Timer3Timer();
  void TimerSairTimer();
  void Label5Click();
  void FormClose();

  // The address the update offer opens: setting "Download", by default the server's
  // base address followed by "/arquivos/jogos/tabulim.exe".
  QString DownloadAddress() const;

 signals:
  void statusShown(const QString& text);

 public slots:
  void done(int result) override;

 protected:
  void showEvent(QShowEvent* e) override;
  bool event(QEvent* e) override;

 private:
  enum class Waited { Elapsed, Connected, Stopped };
  // The outcome of a step of the flow.
  enum class Next { Stop, ListCycle, Connected };

  void CreateControls();
  lobby::Identity Identity() const;
  void SetTimer(QTimer& timer, int ms);
  // Whether the flow must end: the player cancelled or the window has closed.
  bool Stopping() const;
  // Waits `seconds` of the flow's clock; ends early at a connection or a stop.
  Waited WaitSeconds(int seconds);
  // Waits up to `seconds` of real time for a connection on `socket`; ends early at a
  // connection, a stop or a refusal.
  Waited WaitForConnection(TWinsock& socket, int seconds);
  Next CheckIn();
  Next AskMode();
  Next ListCycle();
  Next TryCandidates();
  void Connected();
  void Error22();
  void ToNormalState(QWidget* w);
  void CloseSockets();
  // Stops the search: the request in flight, the timers and the sockets it opened.
  void Abandon();
  // Ends the search after a failure: the message, in the status line and a box, and the
  // button that closes the window.
  void Fail(const QString& message);

  // Real time, as every network time-out.
  static constexpr int kLeaveTimeoutMs = 6000;
  // The time-outs of connections and of the handshake, in real time as well.
  static constexpr int kRelayConnectMs = 8000;
  static constexpr int kCandidateConnectSeconds = 6;
  static constexpr int kHandshakeMs = 30000;
  // How many ports after the chosen one the lobby tries when that one is in use.
  static constexpr int kSpareListeningPorts = 9;

  TForm1& main_;
  GameControlState& state_;
  QString statusText_;
  bool started_ = false;  // the flow runs once per showing
  bool open_ = false;     // between FormShow and FormClose
  bool running_ = false;  // a run of Conectar is on the stack
  bool listed_ = false;   // the server may list the player: the close tells it he leaves
};

}  // namespace tabulim
