// On-line games: the two peer sockets, the messages between the two copies of the
// program, the chat, resignation, draw offers and leaving.

#include "game/main_window.h"
#include "game/picture_box.h"
#include "protocol/peer_message.h"
#include "platform/inet.h"
#include "platform/winsock.h"
#include "protocol/lobby_messages.h"
#include "storage/text_helpers.h"
#include "platform/event_wait.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTime>
#include <QUrl>

namespace tabulim {

namespace {

void CloseQuietly(TWinsock& socket) { socket.Close(); }

// Far beyond the longest message this program sends (a chat line of a full field): a
// read this long is no message of ours and is dropped.
constexpr int kLongestMessage = 65536;

}  // namespace

void TForm1::WireSockets() {
  WS->OnConnectionRequest = [this](TWinsock&, int id) { Guarded([&] { WSConnectionRequest(id); }); };
  WS2->OnConnectionRequest = [this](TWinsock&, int id) { Guarded([&] { WS2ConnectionRequest(id); }); };
  WS->OnConnect = [this](TWinsock&) { Guarded([&] { WSConnect(); }); };
  WS2->OnConnect = [this](TWinsock&) { Guarded([&] { WS2Connect(); }); };
  for (TWinsock* socket : {WS, WS2}) {
    socket->OnDataArrival = [this](TWinsock&, int bytes) { Guarded([&] { WSDataArrival(bytes); }); };
    socket->OnClose = [this](TWinsock& sender) { Guarded([&] { WSClose(&sender); }); };
  }
}

TWinsock& TForm1::ChosenSocket() { return (state_.RelayMode || state_.ActiveSocket == 2) ? *WS2 : *WS; }

void TForm1::EnviaMensagem(const QString& text) { ChosenSocket().SendText(text); }

Square TForm1::PegaCasa(int number) {
  return number >= 1 && number <= 64 ? static_cast<Square>(number) : Square::None;
}

QString TForm1::NickMessage(bool withMarker) const {
  return PeerMessage::Nick(state_.LocalName, state_.VersionMajor, withMarker);
}

void TForm1::WSConnectionRequest(int requestId) {
  if (state_.ConnectedSocket == 2) return;
  state_.ActiveSocket = 1;
  state_.Role = QStringLiteral("Servidor");
  state_.ConnectedSocket = 1;
  ProcessMessages();
  if (windows_.cancelLobbyTransfer) windows_.cancelLobbyTransfer();
  CloseQuietly(*WS2);
  CloseQuietly(*WS);
  WS->Accept(requestId);
}

void TForm1::WS2ConnectionRequest(int requestId) {
  if (state_.ConnectedSocket == 1) return;
  state_.ActiveSocket = 2;
  state_.Role = QStringLiteral("Servidor");
  state_.ConnectedSocket = 2;
  ProcessMessages();
  if (windows_.cancelLobbyTransfer) windows_.cancelLobbyTransfer();
  CloseQuietly(*WS);
  CloseQuietly(*WS2);
  WS2->Accept(requestId);
}

void TForm1::WSConnect() {
  if (state_.ConnectedSocket == 2) {
    CloseQuietly(*WS);
    return;
  }
  state_.ConnectedSocket = 1;
  if (windows_.cancelLobbyTransfer) windows_.cancelLobbyTransfer();
  state_.Role = QStringLiteral("Cliente");
  state_.ActiveSocket = 1;
  ProcessMessages();
  WS->SendText(NickMessage(true));
  CloseQuietly(*WS2);
}

void TForm1::WS2Connect() {
  if (state_.RelayConnecting) {
    WS2->SendText(NickMessage(false));
    state_.RelayMode = true;
    state_.Role = QStringLiteral("Servidor");
    state_.ActiveSocket = 1;
    CloseQuietly(*WS);
  } else if (state_.ConnectedSocket == 1) {
    CloseQuietly(*WS2);
  } else {
    state_.ConnectedSocket = 2;
    if (windows_.cancelLobbyTransfer) windows_.cancelLobbyTransfer();
    state_.Role = QStringLiteral("Cliente");
    state_.ActiveSocket = 2;
    ProcessMessages();
    WS2->SendText(NickMessage(true));
    CloseQuietly(*WS);
  }
}

void TForm1::WSDataArrival(int bytesTotal) {
  TWinsock& socket = ChosenSocket();
  if (socket.SocketState() != TWinsock::sckConnected) return;
  const QString message = socket.ReceiveText(bytesTotal);
  if (message.size() > kLongestMessage) return;
  HandleMessage(message);
}

void TForm1::HandleMessage(const QString& message) {
  const PeerMessage m = PeerMessage::Parse(message);
  // A box lets the peer's close end the series (and a new one begin) before it returns.
  const int series = series_;
  const auto seriesOver = [&] { return series != series_; };
  switch (m.kind) {
    case PeerMessage::Kind::AreYouWaiting:
      EnviaMensagem(PeerMessage::Text(PeerMessage::Kind::IAmWaiting));
      break;
    case PeerMessage::Kind::IAmWaiting:
      EnviaMensagem(NickMessage(true));
      break;
    case PeerMessage::Kind::Nick: {
      if (state_.RelayMode) {
        state_.Role = QStringLiteral("Cliente");
        state_.ActiveSocket = 2;
      }
      state_.OpponentName = m.name;
      ProcessMessages();
      state_.PeerNegotiatesColour = m.colourMarker;
      if (!m.versionValid) return;  // no reply: the handshake does not finish
      state_.LocalColour = Random(100) >= 50 ? 2 : 1;
      EnviaMensagem(PeerMessage::Config(state_.LocalName, state_.LocalColour, state_.VersionMajor));
      break;
    }
    case PeerMessage::Kind::Config:
      if (state_.RelayMode) {
        state_.Role = QStringLiteral("Servidor");
        state_.ActiveSocket = 2;
      }
      state_.PeerNegotiatesColour = m.colourMarker;
      state_.OpponentName = m.name;
      ProcessMessages();
      state_.LocalColour = m.colour == QStringLiteral("1") ? 2 : 1;
      if (!m.versionValid) return;
      SeriesStart(true);
      break;
    case PeerMessage::Kind::Begin:
      EnviaMensagem(PeerMessage::Text(PeerMessage::Kind::Start));
      ExibePlacar();
      break;
    case PeerMessage::Kind::Start:
      SeriesStart(true);
      break;
    case PeerMessage::Kind::Connected:
      SeriesStart(false);
      break;
    case PeerMessage::Kind::Chat:
      Memo1->appendPlainText(QString());
      Memo1->appendPlainText(state_.OpponentName + QStringLiteral(" diz: ") + m.text);
      TimerChat.setInterval(Platform().clock->RealInterval(300));
      TimerChat.start();
      break;
    case PeerMessage::Kind::Move:
      PeerMove(m);
      break;
    case PeerMessage::Kind::Resign:
      Platform().boxes->Inform(state_.OpponentName + QStringLiteral(" entregou o jogo."), QStringLiteral("Tabulim"));
      if (seriesOver()) return;
      ++state_.LocalScore;
      EnviaMensagem(PeerMessage::Text(PeerMessage::Kind::ResignOk));
      ExibePlacar();
      RestartKeepingColours(QStringLiteral("Jogo iniciado"), false);
      break;
    case PeerMessage::Kind::ResignOk:
      ++state_.OpponentScore;
      ExibePlacar();
      RestartKeepingColours(QStringLiteral("Jogo Iniciado"), true);
      break;
    case PeerMessage::Kind::DrawOffer: {
      const bool yes = Platform().boxes->Confirm(
          state_.OpponentName + QStringLiteral(" está sugerindo um empate.") + QStringLiteral("\r") +
              QStringLiteral("Você aceita um empate?"),
          QStringLiteral("Tabulim"));
      if (seriesOver()) return;
      EnviaMensagem(PeerMessage::Text(yes ? PeerMessage::Kind::DrawAccepted : PeerMessage::Kind::DrawDeclined));
      state_.SavedBoardEnabled = Panel1->isEnabled();
      HabilitaObj(false);
      break;
    }
    case PeerMessage::Kind::DrawAccepted:
      Platform().boxes->Inform(state_.OpponentName + QStringLiteral(" aceitou o empate"), QStringLiteral("Tabulim"));
      if (seriesOver()) return;
      EnviaMensagem(PeerMessage::Text(PeerMessage::Kind::DrawAgreed));
      RestartKeepingColours(QStringLiteral("Jogo Iniciado"), false);
      break;
    case PeerMessage::Kind::DrawAgreed:
      RestartKeepingColours(QStringLiteral("Jogo Iniciado"), true);
      break;
    case PeerMessage::Kind::DrawDeclined:
      Platform().boxes->Inform(state_.OpponentName + QStringLiteral(" não aceitou o empate"),
                               QStringLiteral("Tabulim"));
      if (seriesOver()) return;
      EnviaMensagem(PeerMessage::Text(PeerMessage::Kind::DrawRefusalSeen));
      HabilitaObj(state_.SavedBoardEnabled);
      break;
    case PeerMessage::Kind::DrawRefusalSeen:
      HabilitaObj(state_.SavedBoardEnabled);
      break;
    case PeerMessage::Kind::VersionQuery:
      EnviaMensagem(PeerMessage::VersionReply(state_.VersionMajor, state_.VersionMinor, state_.VersionRelease));
      break;
    case PeerMessage::Kind::Unknown:
      break;
  }
}

// The next game of a series after a resignation or an agreed draw: colours kept, the
// player with white to move first.
void TForm1::RestartKeepingColours(const QString& status, bool releaseComputer) {
  state_.GameStartTime = QTime::currentTime();
  HabilitaObj(!ChessBrd1->WhiteOnTop());
  if (releaseComputer) ReleaseComputerOnline();
  ChessBrd1->NewGame();
  Label1->setText(status);
  ListBox1->clear();
}

void TForm1::SeriesStart(bool reply) {
  ++series_;
  state_.Online = true;
  AjeitaForm();
  if (reply) EnviaMensagem(PeerMessage::Text(PeerMessage::Kind::Connected));
  state_.LocalScore = state_.OpponentScore = 0;
  ExibePlacar();
  if (windows_.lobbyWindow && windows_.lobbyWindow->isVisible() && windows_.cancelLobbyTransfer)
    windows_.cancelLobbyTransfer();
  Jogando_Online();
}

// Only a move of the peer's own pieces, on its turn, between two squares, that the board
// accepts is taken; anything else is dropped with the position and the turn as they were
// (a move taken outside a series would later be mistaken for the peer's).
void TForm1::PeerMove(const PeerMessage& move) {
  if (!state_.Online) return;
  const Square origin = PegaCasa(move.from);
  const Square destination = PegaCasa(move.to);
  const bool peersTurn = ChessBrd1->WhiteToMove() == ChessBrd1->WhiteOnTop();
  if (!move.numbersValid || origin == Square::None || destination == Square::None || !peersTurn) return;
  state_.MoveFromPeer = true;
  ChessBrd1->MakeMove(origin, destination);
  state_.MoveFromPeer = false;
}

void TForm1::SpeedButton9Click() {
  const QString text = Edit3->text();
  if (text.trimmed().isEmpty()) return;
  EnviaMensagem(PeerMessage::Chat(text));
  Memo1->appendPlainText(QString());
  Memo1->appendPlainText(state_.LocalName + QStringLiteral(" diz: ") + text);
  Edit3->clear();
  Edit3->setFocus();
}

void TForm1::TimerChatTimer() {
  const QString colour = ChatFlashTicks % 2 == 0 ? QStringLiteral("#800000") : QStringLiteral("black");
  Memo1->setStyleSheet(ChatMemoStyle(colour));
  Panel6->setStyleSheet(QStringLiteral("QFrame { background: %1; border: none; }").arg(colour));
  ++ChatFlashTicks;
  if (ChatFlashTicks == 3) {
    ChatFlashTicks = 0;
    TimerChat.stop();
    Memo1->setStyleSheet(ChatMemoStyle(QStringLiteral("black")));
    Panel6->setStyleSheet(QStringLiteral("QFrame { background: black; border: none; }"));
  }
}

void TForm1::Img_Menu_Online_1Click() {
  if (!Panel1->isEnabled()) return;
  PlayEffect(QStringLiteral("Click.wav"), SoundMode::Async);
  EnviaMensagem(PeerMessage::Text(PeerMessage::Kind::Resign));
  HabilitaObj(false);
}

void TForm1::Img_Menu_Online_2Click() {
  if (!Panel1->isEnabled()) return;
  EnviaMensagem(PeerMessage::Text(PeerMessage::Kind::DrawOffer));
  state_.SavedBoardEnabled = Panel1->isEnabled();
  HabilitaObj(false);
}

void TForm1::Img_Menu_Online_3Click() {
  PlayEffect(QStringLiteral("Click.wav"), SoundMode::Async);
  if (!Platform().boxes->Confirm(QStringLiteral("Deseja sair do jogo atual?"), QStringLiteral("Tabulim"))) return;
  state_.LeavingGame = true;
  ++series_;
  if (WS->SocketState() != TWinsock::sckClosed) WS->Close();
  if (WS2->SocketState() != TWinsock::sckClosed) WS2->Close();
  state_.Online = false;
  state_.OnlineRequested = false;
  state_.ConnectedSocket = 0;
  AjeitaForm();
  img_menu_1Click();
  state_.LeavingGame = false;
}

// The peer's close ends the series on a direct connection too: an on-line screen with
// nobody on the other side would only leave the player waiting for ever. Only the socket
// that carries the game ends it; a losing connection of a race closing late does not.
void TForm1::WSClose(const TWinsock* sender) {
  const bool gameSocket = sender == nullptr || sender == &ChosenSocket();
  if (state_.Online && gameSocket) EndSeriesAfterPeerClose();
  else state_.ConnectionClosed = true;
}

void TForm1::EndSeriesAfterPeerClose() {
  ++series_;
  state_.Online = false;
  state_.OnlineRequested = false;
  state_.ConnectedSocket = 0;
  if (WS->SocketState() != TWinsock::sckClosed) WS->Close();
  if (WS2->SocketState() != TWinsock::sckClosed) WS2->Close();
  // A close during the pause after a game finds the window disabled, and with it the
  // dialog that follows.
  setEnabled(true);
  if (!state_.LeavingGame)
    Platform().boxes->Inform(state_.OpponentName + QStringLiteral(" saiu do jogo."), QStringLiteral("Tabulim"));
  AjeitaForm();
  img_menu_1Click();
  state_.LeavingGame = false;
}

void TForm1::Image4Click() { state_.InfoArmed = true; }

void TForm1::Image5Click() {
  if (!state_.InfoArmed) return;
  EnviaMensagem(PeerMessage::Text(PeerMessage::Kind::VersionQuery));
  state_.InfoArmed = false;
}

void TForm1::Jogando_Online() {
  if (state_.RelayMode || !state_.LobbyGame) return;
  const QString player = state_.Role == QStringLiteral("Servidor") ? state_.OpponentName : QString();
  ProcessMessages();
  Inet1->SetRequestTimeout(6);
  Inet1->FetchUrl(lobby::PlayingUrl({ServerBaseAddress(), state_.LocalName, QString()}, player));
}

}  // namespace tabulim
