// The search for an opponent: check-in, the server's mode, the relay or the waiting
// list, the calls to listed players, and the moment a connection exists. It runs on the
// GUI thread and lets events run in every wait, so after each wait it looks again at
// what the socket handlers and the cancel may have changed.

#include "game/main_window.h"
#include "game/picture_box.h"
#include "online/lobby_window.h"
#include "platform/event_wait.h"
#include "platform/inet.h"
#include "platform/winsock.h"
#include "storage/text_helpers.h"

#include <QDeadlineTimer>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QUrl>

#include <algorithm>
#include <cstdint>
#include <optional>

namespace tabulim {

namespace {

const QString kDelete = QLatin1String(lobby::kLeave);

}  // namespace

bool TFrmConnect::Stopping() const { return LobbyAction == kDelete || !open_; }

// Seconds of the flow's clock, measured as a tick difference: a wait across midnight
// (or across the tick's wrap) still lasts its full time.
TFrmConnect::Waited TFrmConnect::WaitSeconds(int seconds) {
  Clock& clock = *main_.Platform().clock;
  const std::uint32_t start = clock.TickMs();
  const auto limit = static_cast<std::uint32_t>(seconds) * 1000u;
  Waited result = Waited::Elapsed;
  WaitProcessingEvents([&] {
    if (state_.ConnectedSocket != 0) result = Waited::Connected;
    else if (Stopping()) result = Waited::Stopped;
    else return static_cast<std::uint32_t>(clock.TickMs() - start) >= limit;
    return true;
  });
  return result;
}

// A wait on the network (a connection being made): real time, which no test clock
// shortens, since a loaded machine makes connections no faster. It ends early when the
// connection is refused.
TFrmConnect::Waited TFrmConnect::WaitForConnection(TWinsock& socket, int seconds) {
  const QDeadlineTimer deadline(seconds * 1000);
  Waited result = Waited::Elapsed;
  WaitProcessingEvents([&] {
    if (state_.ConnectedSocket != 0) result = Waited::Connected;
    else if (Stopping()) result = Waited::Stopped;
    else return deadline.hasExpired() || socket.SocketState() == TWinsock::sckError;
    return true;
  });
  return result;
}

void TFrmConnect::Conectar(bool resume) {
  // Timer2 starts a new run only after the last one returned; a stray tick changes nothing.
  if (running_) return;
  running_ = true;
  const auto done = qScopeGuard([this] { running_ = false; });

  try {
    Next next = Next::ListCycle;
    if (!resume) {
      next = CheckIn();
      if (next == Next::ListCycle) next = AskMode();
    }
    if (next == Next::ListCycle) next = ListCycle();
    if (next == Next::Connected) Connected();
  } catch (const PortInUseError& e) {
    if (!Stopping()) Fail(PortInUseMessage(e.Port()));
  } catch (const std::exception& e) {
    // A request the player abandoned fails too, and tells him nothing.
    if (Stopping()) return;
    const QString error = QString::fromLocal8Bit(e.what());
    if (error == QLatin1String(kRequestTimedOut)) {
      Fail(QStringLiteral("O servidor não respondeu. Tente de novo mais tarde."));
    } else if (error == QLatin1String(kCannotConnect) || error == QLatin1String(kNameNotResolved)) {
      Fail(QStringLiteral("Não foi possível conectar ao servidor. Verifique sua conexão e tente de novo mais tarde."));
    } else {
      Fail(QStringLiteral("O servidor não atendeu o pedido. Tente de novo mais tarde."));
    }
  }
}

void TFrmConnect::Fail(const QString& message) {
  Inet1->CancelTransfer();
  Label2->hide();
  Label5->hide();  // nothing is left to wait for, minimised or not
  status(message);
  SpeedButton1->setText(QStringLiteral("Sair"));
  main_.Platform().boxes->Inform(message, QStringLiteral("Tabulim"));
}

TFrmConnect::Next TFrmConnect::CheckIn() {
  Timer2.stop();
  status(QStringLiteral("Conectando.."));
  repaint();
  Label2->show();
  main_.WaitMs(300);
  if (Stopping()) return Next::Stop;

  Inet1->SetRequestTimeout(12);
  const lobby::CheckInReply reply = lobby::CheckInReply::Read(Inet1->FetchUrl(lobby::CheckInUrl(Identity())));
  if (state_.ConnectionClosed || Stopping()) return Next::Stop;
  if (reply.missingData) {
    Label2->hide();
    Label5->hide();
    status(QStringLiteral("Conectando ao servidor"));
    main_.Platform().boxes->Inform(QStringLiteral("Erro n 23 : Não foi possível manter a conexão"),
                                   QStringLiteral("Tabulim"));
    SpeedButton1->setText(QStringLiteral("Sair"));
    return Next::Stop;
  }
  status(QStringLiteral("Autenticando e verificando atualizações"));
  main_.WaitMs(500);
  if (Stopping()) return Next::Stop;

  // The update offer.
  if (reply.newestVersion) {
    main_.WaitMs(400);
    if (Stopping()) return Next::Stop;
    const QString version = *reply.newestVersion;
    if (OfferedVersionNumber(version) >
        OwnVersionNumber(state_.VersionMajor, state_.VersionMinor, state_.VersionRelease)) {
      MessageBoxes& boxes = *main_.Platform().boxes;
      if (boxes.Confirm(QStringLiteral("Existe uma atualização para o Tabulim.\r\rDeseja fazer o download da versão ") +
                            version + QStringLiteral(" agora?"),
                        QStringLiteral("Tabulim"))) {
        boxes.Inform(QStringLiteral("O Download da cópia mais recente será iniciado automaticamente.\r\rO Tabulim "
                                    "será fechado para que você possa proceder o download e instalação da nova copia"),
                     QStringLiteral("Tabulim"));
        main_.Platform().shell->Open(QUrl(DownloadAddress()));
        main_.WaitMs(1000);
        main_.EndProcess(1);
        return Next::Stop;
      }
    }
  }

  // The suggested port.
  main_.Settings().WriteConfig(QStringLiteral("PortaSugerida"), reply.suggestedPort.isEmpty()
                                                                    ? QString::number(lobby::kDefaultPort)
                                                                    : reply.suggestedPort);

  // The server's notice: a blocking one every time, and it ends the search; another once a run.
  if (reply.notice) {
    status(QStringLiteral("Autenticando e verificando atualizações"));
    main_.WaitMs(500);
    if (Stopping()) return Next::Stop;
    const bool blocking = reply.noticeBlocking;
    if (!NoticeShown || blocking) {
      if (blocking) CloseSockets();
      main_.Platform().boxes->Inform(reply.NoticeText(), QStringLiteral("Tabulim"));
      NoticeShown = true;
      if (blocking) {
        close();
        return Next::Stop;
      }
    }
  }
  status(QStringLiteral("OK"));
  main_.WaitMs(500);
  return Stopping() ? Next::Stop : Next::ListCycle;
}

TFrmConnect::Next TFrmConnect::AskMode() {
  status(QStringLiteral("Conectando ao servidor..."));
  Inet1->SetRequestTimeout(12);
  const QString url = lobby::ModeUrl(Identity());
  LastReply = Inet1->FetchUrl(url);
  if (Stopping()) return Next::Stop;
  if (!lobby::ModeReply::Read(LastReply).relay) {
    LastReply = GetUrlContent(url);
    if (Stopping()) return Next::Stop;
  }

  const auto relay = lobby::ModeReply::Read(LastReply).relay;
  const bool relayOffered = relay.has_value();
  if (relayOffered) {
    state_.RelayConnecting = true;
    main_.WS2->Close();
    main_.WS2->Connect(relay->host, relay->port);
    ProcessMessages();
    // Only the relay's answer or the window's close end this wait.
    const QDeadlineTimer deadline(kRelayConnectMs);
    WaitProcessingEvents([&] {
      return state_.RelayMode || !open_ || deadline.hasExpired() || main_.WS2->SocketState() == TWinsock::sckError;
    });
    if (!open_) return Next::Stop;
    if (state_.RelayMode) {
      status(QStringLiteral("Conectado ao Servidor - Aguardando oponente"));
      Label2->show();
      Timer3.start();
      Timer1.start();
      return Next::Stop;  // Timer1 or the cancel ends the wait at the relay
    }
    status(QStringLiteral("Não foi possivel conectar ao Servidor"));
    Label2->hide();
    if (Stopping()) return Next::Stop;
  }

  InternalCode = relayOffered ? QString() : QStringLiteral("c");
  state_.RelayConnecting = false;
  Label2->hide();
  status(QStringLiteral("Verificando lista..."));
  if (Stopping()) return Next::Stop;
  LobbyAction = QLatin1String(lobby::kAdd);
  listed_ = true;
  DeixaNaEspera();
  return state_.ConnectedSocket != 0 ? Next::Connected : Next::ListCycle;
}

void TFrmConnect::DeixaNaEspera() {
  TWinsock& ws = *main_.WS;
  if (ws.SocketState() != TWinsock::sckClosed) ws.Close();
  const SettingsStore& settings = main_.Settings();
  const int chosen = settings.GetPortaLocal();
  // A port the player typed in the port field is his to choose (it may be the one his
  // router forwards). Otherwise a second copy on this machine waits on one of the next
  // ports; the list request hands the port on, so callers still find it.
  const bool typed = settings.ReadConfig(QStringLiteral("txtporta"), QStringLiteral("False")) == QStringLiteral("True");
  const int last = typed || chosen <= 0 ? chosen : std::min(chosen + kSpareListeningPorts, 65535);
  for (int port = chosen;; ++port) {
    ws.SetLocalPort(port);
    try {
      ws.StartListening();
      return;
    } catch (const PortInUseError&) {
      if (port >= last) throw PortInUseError(QString(), chosen);
    }
  }
}

TFrmConnect::Next TFrmConnect::ListCycle() {
  for (;;) {
    Timer1.start();
    ProcessMessages();
    status(QStringLiteral("Verificando lista..."));
    Inet1->SetRequestTimeout(12);
    const QString announced = state_.AnnounceAddress ? main_.WS->LocalAddress() : QString();
    const QString url = lobby::ListUrl(Identity(), LobbyAction, announced, main_.WS->LocalPort());
    LastReply = Inet1->FetchUrl(url);
    if (state_.ConnectedSocket != 0) return Next::Connected;
    if (state_.ConnectionClosed || Stopping()) return Next::Stop;

    using Kind = lobby::ListReply::Kind;
    const auto kind = [this] { return lobby::ListReply::Read(LastReply).kind; };
    if (kind() == Kind::Empty || kind() == Kind::Malformed) {
      LastReply = GetUrlContent(url);
      if (Stopping()) return Next::Stop;
    }

    if (kind() == Kind::TryAgain) {
      status(QStringLiteral("Nova tentativa"));
      const Waited w = WaitSeconds(4);
      if (w == Waited::Connected) return Next::Connected;
      if (w == Waited::Stopped) return Next::Stop;
      LobbyAction.clear();
      continue;
    }
    if (kind() == Kind::MissingData) {
      listed_ = false;  // the server refused the entry
      status(QStringLiteral("Conectando ao servidor"));
      main_.Platform().boxes->Inform(QStringLiteral("Erro n 23b : Não foi possível manter a conexão"),
                                     QStringLiteral("Tabulim"));
      SpeedButton1->setText(QStringLiteral("Sair"));
      return Next::Stop;
    }
    // Nothing more is asked; a caller can still reach the listening socket.
    if (kind() == Kind::Empty) return Next::Stop;
    if (kind() == Kind::Malformed) {
      Error22();
      return Next::Stop;
    }
    if (LobbyAction == QLatin1String(lobby::kAdd)) status(QStringLiteral("Verificando lista."));

    if (CarregaIpstoList(LastReply) == 0) {
      status(QStringLiteral("Os usuários que estão on-line já estão jogando.\r\rPor favor aguarde..."));
      const Waited w = WaitSeconds(main_.WS->SocketState() != TWinsock::sckClosed ? 60 : 20);
      if (w == Waited::Connected) return Next::Connected;
      if (w == Waited::Stopped) return Next::Stop;
      if (++WaitingCycles == 4) {
        LobbyAction = QLatin1String(lobby::kRefresh);
        WaitingCycles = 0;
      } else {
        LobbyAction.clear();
      }
      continue;
    }
    const Next next = TryCandidates();
    if (next != Next::ListCycle) return next;
  }
}

TFrmConnect::Next TFrmConnect::TryCandidates() {
  const auto connectedOrStopped = [this]() -> std::optional<Next> {
    if (state_.ConnectedSocket != 0) return Next::Connected;
    if (Stopping()) return Next::Stop;
    return std::nullopt;
  };
  for (int i = 0; i < List1->count(); ++i) {
    ProcessMessages();
    if (const auto n = connectedOrStopped()) return *n;
    const QString entry = List1->item(i)->text();
    const auto [host, port] = lobby::Candidate::Read(entry, QString::number(main_.Settings().GetPortaSugerida()));
    status(QStringLiteral("Conectar a: ") + Mascara(host) + QStringLiteral(":") + port);
    main_.WS2->Close();
    main_.WS2->Connect(host, port);
    ProcessMessages();
    const Waited w = WaitForConnection(*main_.WS2, kCandidateConnectSeconds);
    if (w == Waited::Connected) return Next::Connected;
    if (w == Waited::Stopped) return Next::Stop;
    status(QStringLiteral("Não foi possivel conectar a ") + Mascara(entry));
    if (const auto n = connectedOrStopped()) return *n;
    main_.WaitMs(500);
    if (const auto n = connectedOrStopped()) return *n;
  }
  status(QStringLiteral("Aguarde um momento..."));
  const Waited w = WaitSeconds(20);
  if (w == Waited::Connected) return Next::Connected;
  if (w == Waited::Stopped) return Next::Stop;
  if (++WaitingCycles == 4) {
    LobbyAction = QLatin1String(lobby::kRefresh);
    DeixaNaEspera();
    WaitingCycles = 0;
  } else {
    LobbyAction.clear();
  }
  return Next::ListCycle;
}

int TFrmConnect::CarregaIpstoList(const QString& reply) {
  const lobby::ListReply list = lobby::ListReply::Read(reply);
  List1->clear();
  FirstEntry = list.first;
  ProcessMessages();
  // A connection or the cancel meanwhile leaves no one to call.
  if (state_.ConnectedSocket != 0 || state_.ConnectionClosed || LobbyAction == kDelete) return 0;
  List1->addItems(list.Candidates(state_.LocalName));
  return List1->count();
}

void TFrmConnect::Connected() {
  // The handshake may already have closed the window; no timer may then restart the search.
  if (!open_) return;
  status(state_.ConnectedSocket == 1 ? QStringLiteral("Conectado.\r\rEstabelecendo parametros para iniciar o jogo")
                                     : QStringLiteral("Conectado.\r\rRecebendo parametros para iniciar o jogo"));
  ProcessMessages();
  TWinsock& lost = state_.ConnectedSocket == 1 ? *main_.WS2 : *main_.WS;
  lost.Close();
  Timer2.start();
  Label2->hide();
  Label5->hide();
  Timer1.start();
}

void TFrmConnect::Error22() {
  status(QStringLiteral("Codigo interno nº 22") + InternalCode);
  main_.Platform().boxes->Inform(
      QStringLiteral("Erro codigo interno nº 22") + InternalCode +
          QStringLiteral("\r\rNão foi possível conectar a outro jogador devido a uma falha no servidor ou configuração "
                         "da sua conexão.\r\rA mensagem recebida pelo servidor foi a seguinte: ") +
          LastReply + QStringLiteral("\r\rPor favor tente mais tarde."),
      QStringLiteral("Tabulim"));
  ToNormalState(this);
  SpeedButton1Click();
}

}  // namespace tabulim
