// On-line games: the two peer sockets, the messages between the two copies of the
// program, the chat, resignation, draw offers and leaving.

#include "game/main_window.h"
#include "board/model/fen.h"
#include "design/picture_box.h"
#include "design/style_sheet.h"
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
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTime>
#include <QUrl>

namespace tabulim {

namespace {

void CloseQuietly(TWinsock& socket) { socket.Close(); }

// "EsperaReconexao": how many seconds a lost on-line game waits for its connection.
constexpr int kDefaultResumeWaitSeconds = 60;

std::uint32_t ResumeWaitMs(const SettingsStore& settings) {
  int seconds = kDefaultResumeWaitSeconds;
  if (!TrySettingToInt(settings.ReadConfig(QStringLiteral("EsperaReconexao"), QString()), seconds) || seconds < 1 ||
      seconds > 3600)
    seconds = kDefaultResumeWaitSeconds;
  return static_cast<std::uint32_t>(seconds) * 1000u;
}

// The mode request of a reconnection gets less than the retries' longest spacing, so
// that an unanswered one is not abandoned by the next attempt before its time.
constexpr int kRelayQueryMs = 4000;

}  // namespace

// One of the window's two sockets as the session's transport.
class TForm1::SocketTransport final : public PeerTransport {
 public:
  explicit SocketTransport(TWinsock*& socket) : socket_(socket) {}
  void Send(const QString& message) override { socket_->SendText(message); }
  void Close() override {
    if (socket_->SocketState() != TWinsock::sckClosed) socket_->Close();
  }

 private:
  TWinsock*& socket_;
};

void TForm1::WireSockets() {
  links_[0] = std::make_unique<SocketTransport>(WS);
  links_[1] = std::make_unique<SocketTransport>(WS2);
  session_ = std::make_unique<PeerSession>(state_.Link, state_, static_cast<PeerView&>(*this), *Platform().clock,
                                           *links_[0], *links_[1]);
  session_->Random = [this](int n) { return Random(n); };
  connect(&sessionTimer_, &QTimer::timeout, this, [this] { Guarded([this] { session_->Tick(); }); });
  sessionTimer_.start(Platform().clock->RealInterval(250));
  sessionWake_.setSingleShot(true);
  connect(&sessionWake_, &QTimer::timeout, this, [this] { Guarded([this] { session_->Tick(); }); });
  session_->Wake = [this](int ms) {
    if (!sessionWake_.isActive() || sessionWake_.remainingTime() > ms) sessionWake_.start(ms);
  };
  session_->SetMoveCheck([this](int from, int to) {
    return ChessBrd1->WhiteToMove() == ChessBrd1->WhiteOnTop() && ChessBrd1->IsLegalMove(PegaCasa(from), PegaCasa(to));
  });

  WS->OnConnectionRequest = [this](TWinsock&, int id) { Guarded([&] { WSConnectionRequest(id); }); };
  WS2->OnConnectionRequest = [this](TWinsock&, int id) { Guarded([&] { WS2ConnectionRequest(id); }); };
  WS->OnConnect = [this](TWinsock&) { Guarded([&] { WSConnect(); }); };
  WS2->OnConnect = [this](TWinsock&) { Guarded([&] { WS2Connect(); }); };
  for (TWinsock* socket : {WS, WS2}) {
    socket->OnDataArrival = [this](TWinsock&, int bytes) { Guarded([&] { WSDataArrival(bytes); }); };
    socket->OnClose = [this](TWinsock& sender) { Guarded([&] { WSClose(&sender); }); };
  }
}

TWinsock& TForm1::ChosenSocket() { return PeerSocket(session_->GameLink()); }

void TForm1::EnviaMensagem(const QString& text) { session_->Send(text); }

Square TForm1::PegaCasa(int number) { return number >= 1 && number <= 64 ? static_cast<Square>(number) : Square::None; }

void TForm1::WSConnectionRequest(int requestId) { AcceptCaller(1, requestId); }

void TForm1::WS2ConnectionRequest(int requestId) { AcceptCaller(2, requestId); }

// A caller is only taken while this side asked for an on-line game and has none, or
// while a lost game waits for its caller to come back (it must then show the token).
// The other socket's connection, if one raced this one, is given up.
void TForm1::AcceptCaller(int link, int requestId) {
  TWinsock& own = PeerSocket(link);
  if (AcceptReturningCaller(own, link, requestId)) return;
  if (!state_.Link.Accepted(link)) return;
  ProcessMessages();
  if (windows_.cancelLobbyTransfer) windows_.cancelLobbyTransfer();
  CloseQuietly(PeerSocket(3 - link));
  CloseQuietly(own);
  own.Accept(requestId);
}

bool TForm1::AcceptReturningCaller(TWinsock& socket, int link, int requestId) {
  if (!state_.Link.Online() || !session_->Reconnecting() || session_->CallsAgain() || session_->GameLink() != link)
    return false;
  socket.Close();
  socket.Accept(requestId);
  session_->AttemptConnected(link);
  return true;
}

void TForm1::WSConnect() {
  if (state_.Link.Online() && session_->Reconnecting()) return session_->AttemptConnected(1);
  if (!state_.Link.Called(1)) {
    CloseQuietly(*WS);
    return;
  }
  CallAnswered(1);
}

// Our call was answered first: this connection carries the game, the other is given up.
void TForm1::CallAnswered(int link) {
  if (windows_.cancelLobbyTransfer) windows_.cancelLobbyTransfer();
  ProcessMessages();
  session_->SendNick(link, true);
  CloseQuietly(PeerSocket(3 - link));
}

void TForm1::WS2Connect() {
  if (state_.Link.Online() && session_->Reconnecting()) {
    relayCallUnanswered_ = false;
    if (state_.Link.RelayMode()) gameRelay_ = {WS2->RemoteHost(), WS2->RemotePort()};
    return session_->AttemptConnected(2);
  }
  if (state_.Link.RelayConnecting()) {
    session_->SendNick(2, false);
    state_.Link.Relayed();
    CloseQuietly(*WS);
  } else if (!state_.Link.Called(2)) {
    CloseQuietly(*WS2);
  } else {
    CallAnswered(2);
  }
}

// The socket's handler only reads; the session runs after it has returned, so that
// nothing the session does (a wait, a closed connection) happens under the socket's
// own event.
void TForm1::WSDataArrival(int bytesTotal) {
  TWinsock& socket = ChosenSocket();
  if (socket.SocketState() != TWinsock::sckConnected) return;
  const int link = session_->GameLink();
  const QString text = socket.ReceiveText(bytesTotal);
  QTimer::singleShot(0, this, [this, link, text] { Guarded([&] { session_->Received(link, text); }); });
}

void TForm1::HandleMessage(const QString& message) { session_->Handle(message); }

// Only the socket that carries the game ends it; a losing connection of a race closing
// late does not.
void TForm1::WSClose(const TWinsock* sender) {
  const int link = sender == WS ? 1 : sender == WS2 ? 2 : session_->GameLink();
  const bool broke = sender != nullptr && sender->ConnectionBroke();
  QTimer::singleShot(0, this, [this, link, broke] { Guarded([&] { session_->Closed(link, broke); }); });
}

void TForm1::OnlineGameBegins() { session_->GameBegins(!ChessBrd1->WhiteOnTop()); }

void TForm1::OnlineGameOver() { session_->GameOver(); }

void TForm1::OnlineMoveMade(Square from, Square to) {
  // Told before the board promotes: the pawn stands on the last rank, and the piece in
  // force is the one it becomes.
  const char moved = ChessBrd1->PieceAt(to);
  const bool promotes = (moved == 'P' && RankOf(to) == 8) || (moved == 'p' && RankOf(to) == 1);
  session_->LocalMoved(int(from), int(to), promotes ? PromotionLetter(ChessBrd1->PromotionPiece()) : '\0');
}

void TForm1::OfferPromotion(PromotionOffer& offer) const {
  // An older copy makes every promotion a queen: the player gets nothing else.
  if (!state_.Link.Online() || session_->PromotionAgreed()) return;
  offer.pieces.assign(1, 'q');
  offer.note = QStringLiteral("O jogo do adversário é de uma versão antiga: só aceita a promoção a dama.");
}

// --- What the session shows ---

void TForm1::SeriesStarted() {
  ++series_;
  relayCallUnanswered_ = false;
  spareTurn_ = 0;
  gameRelay_ = state_.Link.RelayMode() ? lobby::ModeReply::Relay{WS2->RemoteHost(), WS2->RemotePort()}
                                       : lobby::ModeReply::Relay{};
  session_->resumption.countdownMs = ResumeWaitMs(settings_);
  AjeitaForm();
  ExibePlacar();
  if (windows_.lobbyWindow && windows_.lobbyWindow->isVisible() && windows_.cancelLobbyTransfer)
    windows_.cancelLobbyTransfer();
  QTimer::singleShot(0, this, [this] { Guarded([this] { Jogando_Online(); }); });
}

void TForm1::ScoreChanged() { ExibePlacar(); }

void TForm1::ChatReceived(const QString& line) {
  Memo1->appendPlainText(QString());
  Memo1->appendPlainText(line);
  lastPeerLine_ = line;
  TimerChat->setInterval(Platform().clock->RealInterval(300));
  TimerChat->start();
}

// The line is found from the end: the player may have said something since.
void TForm1::ChatAmended(const QString& line) {
  for (QTextBlock block = Memo1->document()->lastBlock(); block.isValid(); block = block.previous()) {
    if (block.text() != lastPeerLine_) continue;
    QTextCursor cursor(block);
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.insertText(line);
    lastPeerLine_ = line;
    return;
  }
  ChatReceived(line);
}

bool TForm1::PlayPeerMove(int from, int to, char promotion) {
  // The board's own turn must agree: the peer moves the pieces at the top.
  if (ChessBrd1->WhiteToMove() != ChessBrd1->WhiteOnTop()) return false;
  state_.MoveFromPeer = true;
  if (promotion != '\0') ChessBrd1->MakeMove(PegaCasa(from), PegaCasa(to), promotion);
  else ChessBrd1->MakeMove(PegaCasa(from), PegaCasa(to));
  const bool taken = !state_.MoveFromPeer;  // the move handler clears it
  state_.MoveFromPeer = false;
  return taken;
}

void TForm1::SetBoardEnabled(bool enabled) { HabilitaObj(enabled); }

QString TForm1::PositionKey() const {
  return QString::fromStdString(ToFen(*ChessBrd1)).section(QLatin1Char(' '), 0, 3);
}

// One attempt: the side that called calls the same address again (the relay's, through
// the relay), the side that listened listens on the same port again. A relay that did
// not answer the attempt before is replaced by the one the matchmaking server names now.
void TForm1::Reconnect() {
  TWinsock& socket = ChosenSocket();
  if (session_->CallsAgain()) {
    if (socket.SocketState() == TWinsock::sckError) {
      // Through the relay, a call that fails away from our own network failed at the server.
      const QString host = QUrl(ServerBaseAddress()).host();
      const QString server = !state_.Link.RelayMode() ? QString() : host.isEmpty() ? ServerBaseAddress() : host;
      session_->AttemptFailed(socket.FailedOnOwnNetwork(), server);
    }
    const bool relayGone = state_.Link.RelayMode() && relayCallUnanswered_ && !socket.FailedOnOwnNetwork();
    relayCallUnanswered_ = state_.Link.RelayMode();
    if (relayGone) return CallRelayNamedByServer(socket);
    socket.Connect(socket.RemoteHost(), socket.RemotePort());
    return;
  }
  if (socket.SocketState() == TWinsock::sckListening) return;
  try {
    socket.StartListening();
  } catch (const TabulimError&) {
    session_->AttemptFailed(false);  // the port is taken for now: the next attempt tries again
  }
}

// The lobby's own mode request: in a pool of relays any live one will do, since the pool
// brings the two holders of the token together wherever each arrives. When the server
// names none (it may have gone with the relay), the pool's other relays that it named
// before are called in turn with the one used before; without them, that one alone.
void TForm1::CallRelayNamedByServer(TWinsock& socket) {
  const int series = series_;
  const lobby::ModeReply::Relay used =
      gameRelay_.host.isEmpty() ? lobby::ModeReply::Relay{socket.RemoteHost(), socket.RemotePort()} : gameRelay_;
  Inet1->Get(lobby::ModeUrl(LobbyIdentity()), kRelayQueryMs, [this, &socket, series, used](const HttpReply& r) {
    if (series != series_ || !state_.Link.Online() || !session_->Reconnecting()) return;
    if (socket.SocketState() == TWinsock::sckConnected) return;
    const lobby::ModeReply mode =
        r.outcome == HttpReply::Outcome::Body ? lobby::ModeReply::Read(r.body) : lobby::ModeReply{};
    if (mode.relay) {
      state_.Link.SparesKnown(mode.spares);
      socket.Connect(mode.relay->host, mode.relay->port);
      return;
    }
    QList<lobby::ModeReply::Relay> turns = state_.Link.RelaySpares();
    if (!turns.contains(used)) turns << used;
    const lobby::ModeReply::Relay next = turns[spareTurn_++ % turns.size()];
    socket.Connect(next.host, next.port);
  });
}

void TForm1::RestartGame(bool localPlaysWhite, const QString& status) {
  ChessBrd1->SetWhiteOnTop(!localPlaysWhite);
  NextGameKeepingColours(status, false);
}

void TForm1::ShowStatus(const QString& text) {
  // The countdown of a lost connection does not fit the status box: it goes over the
  // board, which it also shows to be locked, and the box says the short form.
  const bool away = session_ && state_.Link.Online() && session_->Reconnecting();
  ShowOverBoard(away ? text : QString());
  Label1->setText(away ? QStringLiteral("Reconectando…") : text);
}

void TForm1::ShowOverBoard(const QString& text) {
  if (text.isEmpty()) {
    if (overBoard_) overBoard_->hide();
    return;
  }
  if (!overBoard_) {
    overBoard_ = new QLabel(this);
    overBoard_->setObjectName(QStringLiteral("AvisoSobreTabuleiro"));
    overBoard_->setAlignment(Qt::AlignCenter);
    overBoard_->setTextFormat(Qt::PlainText);
    overBoard_->setFont(PixelFont(QStringLiteral("Liberation Sans"), 14, true));
    overBoard_->setStyleSheet(StyleSheet(
        QStringLiteral("color: @ivory; background: @inset; border: 1px solid @brassDark; border-radius: 4px;")));
    overBoard_->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  overBoard_->setText(text);
  QRect at(0, 0, 380, 48);
  at.moveCenter(Panel1->geometry().center());
  overBoard_->setGeometry(at);
  overBoard_->show();
  overBoard_->raise();
}

void TForm1::Inform(const QString& text) {
  const int series = series_;
  QTimer::singleShot(0, this, [this, text, series] {
    Guarded([&] {
      if (series != series_) return;  // the series it was about ended first
      peerNotices_ << text;
      Platform().boxes->Inform(text, QStringLiteral("Tabulim"));
      peerNotices_.removeOne(text);
    });
  });
}

void TForm1::Ask(const QString& text, std::function<void(bool yes)> answer) {
  QTimer::singleShot(0, this, [this, text, answer] {
    Guarded([&] {
      peerQuestions_ << text;
      const bool yes = Platform().boxes->Confirm(text, QStringLiteral("Tabulim"));
      peerQuestions_.removeOne(text);
      answer(yes);
    });
  });
}

// A question of the peer's that no longer stands (its game or series is over) must not
// stay open over what follows, e.g. the next opponent's game.
void TForm1::WithdrawPeerQuestions() {
  for (const QString& text : QStringList(peerQuestions_)) Platform().boxes->Withdraw(text);
}

void TForm1::GameDecided(Decision decision) {
  const bool localWhite = !ChessBrd1->WhiteOnTop();
  const bool localWins = decision == Decision::PeerResigned;
  if (decision == Decision::DrawAgreed) return KeepGame({GameEnding::AgreedDraw, "1/2-1/2"}, true);
  KeepGame({GameEnding::Resignation, localWins == localWhite ? "1-0" : "0-1"}, true);
}

void TForm1::SeriesEnded(SeriesEnd why, const QString& notice) {
  ++series_;
  // The game the series was playing stays on the board until the next one: kept now.
  if (const PgnGame game = CurrentGame(); !game.moves.empty() && !BoardGameKept(game))
    KeepGame({why == SeriesEnd::WeLeft ? GameEnding::SetAside : GameEnding::PeerLeft, "*"}, true);
  ShowOverBoard(QString());
  Label1->clear();  // no "Reconectando…" over the series that ended
  WithdrawPeerQuestions();
  for (const QString& text : QStringList(peerNotices_)) Platform().boxes->Withdraw(text);
  if (why == SeriesEnd::WeLeft) return;  // the leave command goes on from here itself
  QTimer::singleShot(0, this, [this, notice] {
    Guarded([&] {
      // A close during the pause after a game finds the window disabled, and with it the
      // dialog that follows.
      setEnabled(true);
      if (!notice.isEmpty()) Platform().boxes->Inform(notice, QStringLiteral("Tabulim"));
      if (state_.Link.Online()) return;  // a new series began meanwhile
      AjeitaForm();
      img_menu_1Click();
      state_.Link.Left();
    });
  });
}

// The next game of a series after a resignation or an agreed draw: colours kept, the
// player with white to move first.
void TForm1::NextGameKeepingColours(const QString& status, bool releaseComputer) {
  WithdrawPeerQuestions();
  Starter().NextInSeries(GameStart::Colours::Keep, status, releaseComputer);
}

void TForm1::SpeedButton9Click() {
  const QString text = Edit3->text();
  if (text.trimmed().isEmpty()) return;
  session_->SendChat(text);
  Memo1->appendPlainText(QString());
  Memo1->appendPlainText(state_.LocalName + QStringLiteral(" diz: ") + text);
  Edit3->clear();
  Edit3->setFocus();
}

void TForm1::TimerChatTimer() {
  const QColor& colour = chatFlashTicks_ % 2 == 0 ? palette::kChatFlash : palette::kPanelBlack;
  Memo1->setStyleSheet(ChatMemoStyle(colour));
  Panel6->setStyleSheet(ChatPanelStyle(colour));
  ++chatFlashTicks_;
  if (chatFlashTicks_ == 3) {
    chatFlashTicks_ = 0;
    TimerChat->stop();
    Memo1->setStyleSheet(ChatMemoStyle(palette::kPanelBlack));
    Panel6->setStyleSheet(ChatPanelStyle(palette::kPanelBlack));
  }
}

void TForm1::Img_Menu_Online_1Click() {
  if (!session_->MayAct()) return;
  PlayEffect(QStringLiteral("Click.wav"), SoundMode::Async);
  session_->Resign();
}

void TForm1::Img_Menu_Online_2Click() { session_->OfferDraw(); }

void TForm1::Img_Menu_Online_3Click() {
  PlayEffect(QStringLiteral("Click.wav"), SoundMode::Async);
  if (!Platform().boxes->Confirm(QStringLiteral("Deseja sair do jogo atual?"), QStringLiteral("Tabulim"))) return;
  session_->Leave();
  AjeitaForm();
  img_menu_1Click();
  state_.Link.Left();
}

void TForm1::Image4Click() { state_.InfoArmed = true; }

void TForm1::Image5Click() {
  if (!state_.InfoArmed) return;
  session_->AskVersion();
  state_.InfoArmed = false;
}

void TForm1::Jogando_Online() {
  if (state_.Link.RelayMode() || !state_.LobbyGame) return;
  const QString player = state_.Link.IsServer() ? state_.OpponentName : QString();
  ProcessMessages();
  Inet1->SetRequestTimeout(6);
  // Nobody needs the answer: the game goes on at once, and a server that is down or
  // slow costs the players nothing, neither a wait nor a box.
  Inet1->Get(lobby::PlayingUrl({ServerBaseAddress(), state_.LocalName, QString()}, player),
             Inet1->RequestTimeout() * 1000, [](const HttpReply&) {});
}

}  // namespace tabulim
