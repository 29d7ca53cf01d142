#pragma once
// The lobby window: shows what the search for an opponent (LobbySearch) reports, holds
// the sockets it uses, and forwards the player's commands. The main window's handshake
// sets `Online`, on which the window closes.

#include "game/game_control_state.h"
#include "online/lobby_requests.h"
#include "online/lobby_search.h"
#include "platform/clock.h"
#include "protocol/lobby_messages.h"

#include <QDialog>
#include <QTimer>

#include <memory>

class QLabel;
class QListWidget;
class QPushButton;
class QTcpSocket;

namespace tabulim {

class PictureBox;
class WindowHost;
class SharedState;
class Companions;
class ProgramFiles;
class OnlineHost;
class TInet;

class TFrmConnect : public QDialog, private LobbyView {
  Q_OBJECT
 public:
  TFrmConnect(WindowHost& host, SharedState& shared, Companions& companions, ProgramFiles& programFiles,
              OnlineHost& online);
  ~TFrmConnect() override;

  // The status text as given, with its carriage returns.
  const QString& StatusText() const { return statusText_; }
  // Abandons the search's request in flight: a peer connection exists.
  void AbandonRequest();

 signals:
  void statusShown(const QString& text);

 public slots:
  void done(int result) override;

 protected:
  void showEvent(QShowEvent* e) override;
  bool event(QEvent* e) override;

 private:
  // --- Controls (each named by its object name) ---
  PictureBox* Image1 = nullptr;  // background and drag strip
  QLabel* Label4 = nullptr;      // status
  QLabel* Label2 = nullptr;      // "Aguarde..."
  QPushButton* SpeedButton1 = nullptr;
  PictureBox* Label5 = nullptr;  // "Aguardar Minimizado"
  QListWidget* List1 = nullptr;  // candidates, outside the visible area
  TInet* Inet1 = nullptr;
  QTimer Timer3;
  int Timer3Count = 0;

  // --- Handlers ---
  void FormShow();
  void FormActivate();
  void SpeedButton1Click();
  void Timer3Timer();
  void Label5Click();
  void FormClose();

  // Listens for callers on "PortaLocal", or on one of the next ports when it is in use.
  void DeixaNaEspera();
  // Shows a status line.
  void status(const QString& text);
  // The address the update offer opens: setting "Download", by default the server's
  // base address followed by "/arquivos/jogos/tabulim.exe".
  QString DownloadAddress() const;

  // --- LobbyView ---
  lobby::Identity Identity() const override;
  void ShowStatus(const QString& text) override { status(text); }
  void ShowWaiting(bool shown) override;
  void ShowWaitMinimised(bool shown) override;
  void ShowFailure(const QString& status, const QString& message) override;
  void ShowCandidates(const QStringList& entries) override;
  void Inform(const QString& text) override;
  void Ask(const QString& text, std::function<void(bool yes)> answer) override;
  void Close() override { close(); }
  void OpenDownload() override;
  void EndProgram() override;
  void SetSuggestedPort(const QString& port) override;
  QString SuggestedPort() const override;
  void Listen() override { DeixaNaEspera(); }
  bool Listening() const override;
  int ListeningPort() const override;
  QString ListeningAddress() const override;
  void Call(const QString& host, const QString& port) override;
  bool CallFailed() const override;
  void CloseSocket(int which) override;
  void HandshakeAbandoned() override;
  void WatchServer(bool on) override;
  bool ServerGone() const override { return serverGone_; }
  void OpenServerWatch();

  void CreateControls();
  void SetTimer(QTimer& timer, int ms);
  void ToNormalState(QWidget* w);
  // Stops the search: the request in flight, the sockets it opened.
  void Abandon();

  // Real time, as every network time-out.
  static constexpr int kLeaveTimeoutMs = 6000;
  // How many ports after the chosen one the lobby tries when that one is in use.
  static constexpr int kSpareListeningPorts = 9;
  // How often the search looks at its waits, in the game clock's milliseconds.
  static constexpr int kTickMs = 100;

  WindowHost& host_;
  SharedState& shared_;
  Companions& companions_;
  ProgramFiles& programFiles_;
  OnlineHost& online_;
  GameControlState& state_;
  SystemClock networkClock_;
  std::unique_ptr<LobbySearch> search_;
  QTimer tick_;
  QString statusText_;
  bool started_ = false;  // the search runs once per showing
  bool open_ = false;     // between FormShow and FormClose
  int showing_ = 0;       // counts showings: a continuation of an earlier one does nothing
  // The connection that tells of a stopped server on the list. The server closes it when
  // idle; it is opened again at once, and a refusal then means the server stopped.
  QTcpSocket* serverWatch_ = nullptr;
  bool watchingServer_ = false;
  bool watchConnected_ = false;
  bool serverGone_ = false;
};

}  // namespace tabulim
