// The search for an opponent without sockets or widgets: a fetch that the test answers,
// a scripted clock, and a view that records what the player would see.

#include "online/lobby_requests.h"
#include "online/lobby_search.h"
#include "platform/winsock.h"
#include "support/qt_test_app.h"

#include <gtest/gtest.h>

#include <optional>

namespace tabulim {
namespace {

using Outcome = HttpReply::Outcome;

struct FakeFetch final : HttpFetch {
  struct Request {
    QString url;
    int timeoutMs;
    std::function<void(const HttpReply&)> done;
  };
  void Get(const QString& url, int timeoutMs, std::function<void(const HttpReply&)> done) override {
    EXPECT_FALSE(pending) << "a request while another is in flight: " << url.toStdString();
    pending = Request{url, timeoutMs, std::move(done)};
    asked << url;
  }
  void Abort() override {
    if (pending) ++aborted;
    pending.reset();
  }
  // Answers the request in flight; false when there is none.
  bool Answer(const HttpReply& reply) {
    if (!pending) return false;
    Request r = std::move(*pending);
    pending.reset();
    r.done(reply);
    return true;
  }
  std::optional<Request> pending;
  QStringList asked;
  int aborted = 0;
};

struct FakeView final : LobbyView {
  lobby::Identity Identity() const override {
    return {QStringLiteral("http://lobby.test"), QStringLiteral("Ana"), QStringLiteral("5.9.1")};
  }
  void ShowStatus(const QString& text) override { statuses << text; }
  void ShowWaiting(bool shown) override { waiting = shown; }
  void ShowWaitMinimised(bool shown) override { minimisable = shown; }
  void ShowFailure(const QString& status, const QString& message) override {
    statuses << status;
    boxes << message;
    failed = true;
    waiting = minimisable = false;
  }
  void ShowCandidates(const QStringList& entries) override { candidates = entries; }
  void Inform(const QString& text) override { boxes << text; }
  void Ask(const QString& text, std::function<void(bool)> answer) override {
    boxes << QStringLiteral("question: ") + text;
    question = std::move(answer);
  }
  // As the window: its close cancels the search.
  void Close() override {
    ++closes;
    if (search) search->Cancel();
  }
  void OpenDownload() override { downloads++; }
  void EndProgram() override { ended = true; }
  void SetSuggestedPort(const QString& port) override { suggestedPort = port; }
  QString SuggestedPort() const override { return suggestedPort; }
  void Listen() override {
    if (portBusy) throw PortInUseError(QString(), 2001);
    if (!listenFailure.isEmpty()) throw TabulimError(listenFailure);
    ++listens;
    listening = true;
  }
  bool Listening() const override { return listening; }
  int ListeningPort() const override { return 2003; }
  QString ListeningAddress() const override { return QStringLiteral("192.0.2.7"); }
  void Call(const QString& host, const QString& port) override { calls << host + QLatin1Char(':') + port; }
  bool CallFailed() const override { return callFailed; }
  void CloseSocket(int which) override { closedSockets << which; }
  void HandshakeAbandoned() override { ++handshakesAbandoned; }
  void WatchServer(bool on) override {
    watchingServer = on;
    serverGone = false;
  }
  bool ServerGone() const override { return serverGone; }

  LobbySearch* search = nullptr;
  QString listenFailure;
  QStringList statuses;
  QStringList boxes;
  QStringList candidates;
  QStringList calls;
  QList<int> closedSockets;
  std::function<void(bool)> question;
  QString suggestedPort = QStringLiteral("2001");
  bool waiting = false;
  bool minimisable = true;
  bool failed = false;
  bool ended = false;
  bool listening = false;
  bool portBusy = false;
  bool callFailed = false;
  bool watchingServer = false;
  bool serverGone = false;
  int closes = 0;
  int downloads = 0;
  int listens = 0;
  int handshakesAbandoned = 0;
};

const QString kListMode = QLatin1String(lobby::kListMode);
const QString kUnreachable =
    QStringLiteral("Não foi possível conectar ao servidor. Verifique sua conexão e tente de novo mais tarde.");
const QString kNoAnswer = QStringLiteral("O servidor não respondeu. Tente de novo mais tarde.");

HttpReply Body(const QString& text) { return {Outcome::Body, text}; }

QString EmptyList() { return lobby::ListReply::ListText({}); }

QString CheckInText(const QString& newest = {}, const QString& notice = {}, bool blocking = false) {
  lobby::CheckInReply r;
  r.suggestedPort = QStringLiteral("2001");
  if (!newest.isEmpty()) r.newestVersion = newest;
  if (!notice.isEmpty()) r.notice = notice;
  r.noticeBlocking = blocking;
  return r.Text();
}

// One search with its fakes; the table tests build one for each case.
struct Rig {
  Rig() {
    link.Requested();
    view.search = &search;
  }

  // Lets `ms` of both clocks pass in ticks of 100 ms.
  void Pass(int ms) {
    for (int t = 0; t < ms; t += 100) {
      now += 100;
      search.Tick();
    }
  }
  // Ticks until a request is in flight; fails naming `what` after a minute of the clock.
  ::testing::AssertionResult AwaitRequest(const char* what) {
    for (int t = 0; t < 600 && !fetch.pending; ++t) {
      now += 100;
      search.Tick();
    }
    if (fetch.pending) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no request for " << what << " within 60 s (last status \""
                                         << view.statuses.value(view.statuses.size() - 1).toStdString() << "\")";
  }
  // Answers the next request, awaited as `what`.
  ::testing::AssertionResult Reply(const char* what, const HttpReply& reply) {
    auto awaited = AwaitRequest(what);
    if (!awaited) return awaited;
    fetch.Answer(reply);
    return ::testing::AssertionSuccess();
  }
  // Check-in and mode in list mode, up to the first list request in flight.
  void ToTheList() {
    search.Start(player);
    ASSERT_TRUE(Reply("the check-in", Body(CheckInText())));
    ASSERT_TRUE(Reply("the mode", Body(kListMode)));
    ASSERT_TRUE(Reply("the mode's second try", Body(kListMode)));
    ASSERT_TRUE(AwaitRequest("the list"));
  }
  // Up to the wait at the relay.
  void ToTheRelay() {
    search.Start(player);
    ASSERT_TRUE(Reply("the check-in", Body(CheckInText())));
    ASSERT_TRUE(Reply("the mode", Body(lobby::ModeReply{lobby::ModeReply::Relay{"192.0.2.9", "4000"}, {}}.Text())));
    Pass(100);
    link.Relayed();  // the main window's handler, on the relay's connection
    Pass(100);
    ASSERT_EQ(view.statuses.last(), "Conectado ao Servidor - Aguardando oponente");
  }
  // Nothing happens any more: no request, status, box or call for two minutes.
  void ExpectQuiet() {
    const auto asked = fetch.asked.size();
    const auto statuses = view.statuses.size();
    const auto boxes = view.boxes.size();
    const auto calls = view.calls.size();
    Pass(120000);
    EXPECT_FALSE(fetch.pending);
    EXPECT_EQ(fetch.asked.size(), asked) << fetch.asked.join('\n').toStdString();
    EXPECT_EQ(view.statuses.size(), statuses) << view.statuses.join('|').toStdString();
    EXPECT_EQ(view.boxes.size(), boxes) << view.boxes.join('|').toStdString();
    EXPECT_EQ(view.calls.size(), calls);
    EXPECT_FALSE(search.Running());
  }

  LinkState link;
  const LobbySearch::Player player{QStringLiteral("Ana"), 5, 9, 1};
  FakeView view;
  FakeFetch fetch;
  // Starts near the tick's wrap, so that every wait crosses it.
  std::uint32_t now = 0xFFFFF000u;
  ScriptedClock clock{[this] { return now; }};
  LobbySearch search{link, view, fetch, clock, clock};
};

class LobbySearchFlow : public ::testing::Test, public Rig {};

// Server trouble at every step: a message that says what happened and what to do, in
// the status line and a box, the window left to its button, and nothing afterwards.
TEST_F(LobbySearchFlow, EveryServerFailureIsToldOnceAndEndsTheSearch) {
  struct Case {
    const char* name;
    std::function<void(Rig&)> script;
    QString message;
  };
  const Case cases[] = {
      {"closed port",
       [](Rig& s) {
         s.search.Start(s.player);
         ASSERT_TRUE(s.Reply("the check-in", {Outcome::Unreachable, {}}));
       },
       kUnreachable},
      {"a server that never answers",
       [](Rig& s) {
         s.search.Start(s.player);
         ASSERT_TRUE(s.AwaitRequest("the check-in"));
         EXPECT_EQ(s.fetch.pending->timeoutMs, LobbySearch::kRequestMs);
         s.fetch.Answer({Outcome::TimedOut, {}});
       },
       kNoAnswer},
      {"server stopped during the list wait",
       [](Rig& s) {
         s.ToTheList();
         s.fetch.Answer(Body(EmptyList()));
         ASSERT_EQ(s.view.statuses.last(), "Os usuários que estão on-line já estão jogando.\r\rPor favor aguarde...");
         ASSERT_TRUE(s.Reply("the next list", {Outcome::Unreachable, {}}));
       },
       kUnreachable},
      {"an HTTP error",
       [](Rig& s) {
         s.search.Start(s.player);
         ASSERT_TRUE(s.Reply("the check-in", Body(CheckInText())));
         ASSERT_TRUE(s.Reply("the mode", {Outcome::Failed, {}}));
       },
       QStringLiteral("O servidor não atendeu o pedido. Tente de novo mais tarde.")},
      {"the mode's second try never answered",
       [](Rig& s) {
         s.search.Start(s.player);
         ASSERT_TRUE(s.Reply("the check-in", Body(CheckInText())));
         ASSERT_TRUE(s.Reply("the mode", Body(kListMode)));
         ASSERT_TRUE(s.AwaitRequest("the mode's second try"));
         EXPECT_EQ(s.fetch.pending->timeoutMs, LobbySearch::kSecondRequestMs);
         s.fetch.Answer({Outcome::TimedOut, {}});
       },
       kNoAnswer},
      {"the port in use",
       [](Rig& s) {
         s.view.portBusy = true;
         s.search.Start(s.player);
         ASSERT_TRUE(s.Reply("the check-in", Body(CheckInText())));
         ASSERT_TRUE(s.Reply("the mode", Body(kListMode)));
         ASSERT_TRUE(s.Reply("the mode's second try", Body(kListMode)));
       },
       PortInUseMessage(2001)},
      {"any other failure to listen, in the socket's own words",
       [](Rig& s) {
         s.view.listenFailure = ListenFailureMessage(80, QAbstractSocket::SocketAccessError);
         s.search.Start(s.player);
         ASSERT_TRUE(s.Reply("the check-in", Body(CheckInText())));
         ASSERT_TRUE(s.Reply("the mode", Body(kListMode)));
         ASSERT_TRUE(s.Reply("the mode's second try", Body(kListMode)));
       },
       ListenFailureMessage(80, QAbstractSocket::SocketAccessError) + "\r\rTente de novo mais tarde."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig s;
    c.script(s);
    EXPECT_TRUE(s.view.failed);
    EXPECT_EQ(s.view.statuses.last(), c.message);
    EXPECT_EQ(s.view.boxes, QStringList{c.message});
    EXPECT_FALSE(s.view.waiting);
    EXPECT_FALSE(s.view.minimisable);
    EXPECT_EQ(s.view.closes, 0);  // the button closes it
    s.ExpectQuiet();
  }
}

// The server stopped while the player waits at the relay or on the list: he is told at
// once (at the relay by its connection, on the list by the watch's), and the window closes.
TEST_F(LobbySearchFlow, AServerThatGoesDownIsToldAtOnceAndClosesTheWindow) {
  struct Case {
    const char* name;
    std::function<void(Rig&)> reach;
    std::function<void(Rig&)> stop;
  };
  const Case cases[] = {
      {"at the relay",
       [](Rig& s) {
         s.ToTheRelay();
         EXPECT_EQ(s.view.calls, QStringList{"192.0.2.9:4000"});
         EXPECT_FALSE(s.search.Listed());
         EXPECT_FALSE(s.view.watchingServer) << "the relay's connection is watch enough";
       },
       [](Rig& s) { s.link.Closed(); }},  // the main window's handler, on the relay's close
      {"on the list",
       [](Rig& s) {
         s.ToTheList();
         s.fetch.Answer(Body(EmptyList()));
         EXPECT_TRUE(s.view.watchingServer);
       },
       [](Rig& s) { s.view.serverGone = true; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig s;
    ASSERT_NO_FATAL_FAILURE(c.reach(s));
    s.Pass(50000);  // the waits have no end, or a long one, of their own
    EXPECT_EQ(s.view.closes, 0);
    EXPECT_TRUE(s.view.boxes.isEmpty());
    c.stop(s);
    s.Pass(100);
    EXPECT_EQ(s.view.boxes, QStringList{"A conexão com o servidor caiu. Tente de novo mais tarde."});
    EXPECT_EQ(s.view.closes, 1);
    EXPECT_FALSE(s.link.OnlineRequested());
    EXPECT_FALSE(s.view.watchingServer);
    s.ExpectQuiet();
  }
}

// The cancel during any request abandons it; a late answer and the clock then change nothing.
TEST_F(LobbySearchFlow, ACancelDuringARequestAbandonsItAndNothingFollows) {
  struct Case {
    const char* name;
    std::function<void(Rig&)> toRequest;
  };
  const Case cases[] = {
      {"check-in", [](Rig& s) { s.search.Start(s.player); }},
      {"mode",
       [](Rig& s) {
         s.search.Start(s.player);
         ASSERT_TRUE(s.Reply("the check-in", Body(CheckInText())));
       }},
      {"mode's second try",
       [](Rig& s) {
         s.search.Start(s.player);
         ASSERT_TRUE(s.Reply("the check-in", Body(CheckInText())));
         ASSERT_TRUE(s.Reply("the mode", Body(kListMode)));
       }},
      {"list", [](Rig& s) { s.ToTheList(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig s;
    c.toRequest(s);
    ASSERT_TRUE(s.AwaitRequest(c.name));
    std::function<void(const HttpReply&)> late = s.fetch.pending->done;
    s.search.Cancel();
    EXPECT_EQ(s.fetch.aborted, 1);
    EXPECT_FALSE(s.fetch.pending);
    const auto boxes = s.view.boxes.size();
    // A fetch that answers all the same, as a failure or with a body.
    late({Outcome::TimedOut, {}});
    late(Body(EmptyList()));
    EXPECT_EQ(s.view.boxes.size(), boxes);
    s.ExpectQuiet();
    EXPECT_TRUE(s.view.boxes.isEmpty());
  }
}

// Replies the real server never gives.
TEST_F(LobbySearchFlow, MalformedRepliesAreToldOrRetried) {
  const QString error22 = QStringLiteral(
      "Erro codigo interno nº 22c\r\rNão foi possível conectar a outro jogador devido a uma falha no servidor ou "
      "configuração da sua conexão.\r\rA mensagem recebida pelo servidor foi a seguinte: Sem lista\r\rPor favor "
      "tente mais tarde.");
  struct Case {
    const char* name;
    QString checkIn;
    QStringList lists;  // answers to the list requests, in order
    QStringList boxes;
    QString status;  // the last status line
    bool listed;
    int closes;
  };
  const Case cases[] = {
      {"check-in refused",
       QLatin1String(lobby::kMissingCheckInData),
       {},
       {"Erro n 23 : Não foi possível manter a conexão"},
       "Conectando ao servidor",
       false,
       0},
      {"list refused",
       CheckInText(),
       {"Faltam dados"},
       {"Erro n 23b : Não foi possível manter a conexão"},
       "Conectando ao servidor",
       false,
       0},
      {"no list, twice", CheckInText(), {"Sem lista", "Sem lista"}, {error22}, "Codigo interno nº 22c", true, 1},
      {"no list, then a list",
       CheckInText(),
       {"Sem lista", EmptyList()},
       {},
       "Os usuários que estão on-line já estão jogando.\r\rPor favor aguarde...",
       true,
       0},
      {"a version that is no number",
       CheckInText(QStringLiteral("5.x")),
       {EmptyList()},
       {},
       "Os usuários que estão on-line já estão jogando.\r\rPor favor aguarde...",
       true,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig s;
    s.search.Start(s.player);
    ASSERT_TRUE(s.Reply("the check-in", Body(c.checkIn)));
    if (!c.lists.isEmpty()) {
      ASSERT_TRUE(s.Reply("the mode", Body(kListMode)));
      ASSERT_TRUE(s.Reply("the mode's second try", Body(kListMode)));
      for (const QString& list : c.lists) ASSERT_TRUE(s.Reply("a list", Body(list)));
    }
    EXPECT_EQ(s.view.boxes, c.boxes);
    EXPECT_EQ(s.view.statuses.last(), c.status);
    EXPECT_EQ(s.search.Listed(), c.listed);
    EXPECT_EQ(s.view.closes, c.closes);
  }
}

TEST_F(LobbySearchFlow, TryAgainAsksOnceMoreAfterFourSeconds) {
  ToTheList();
  EXPECT_TRUE(fetch.pending->url.contains("&Acao=Adicionar&"));
  fetch.Answer(Body(QLatin1String(lobby::kTryAgain)));
  EXPECT_EQ(view.statuses.last(), "Nova tentativa");
  Pass(3900);
  EXPECT_FALSE(fetch.pending);
  Pass(200);
  ASSERT_TRUE(fetch.pending);
  EXPECT_TRUE(fetch.pending->url.contains("&Acao=&")) << fetch.pending->url.toStdString();
}

// The normal list path: every candidate is called in turn; a refused one and one that
// never answers are passed over; the one that answers begins the handshake.
TEST_F(LobbySearchFlow, TheListedPlayersAreCalledInTurnUntilOneAnswers) {
  ToTheList();
  EXPECT_EQ(view.listens, 1);
  EXPECT_TRUE(fetch.pending->url.contains("&p=2003")) << fetch.pending->url.toStdString();
  fetch.Answer(Body(lobby::ListReply::ListText({"10.0.0.1:2001", "Ana", "10.0.0.2", "10.0.0.3:2005"})));
  EXPECT_EQ(view.candidates, QStringList({"10.0.0.1:2001", "10.0.0.2", "10.0.0.3:2005"}));
  EXPECT_EQ(search.FirstEntry(), "Lista");
  EXPECT_EQ(view.calls, QStringList{"10.0.0.1:2001"});
  EXPECT_EQ(view.statuses.last(), "Conectar a: ??.?.?.?:2001");

  view.callFailed = true;  // refused at once
  Pass(100);
  EXPECT_EQ(view.statuses.last(), "Não foi possivel conectar a ??.?.?.?:????");
  view.callFailed = false;
  Pass(500);
  EXPECT_EQ(view.calls.last(), "10.0.0.2:2001");  // the suggested port
  Pass(LobbySearch::kCandidateConnectMs - 200);
  EXPECT_EQ(view.calls.size(), 2);  // still waiting for that one
  Pass(800);
  EXPECT_EQ(view.calls.last(), "10.0.0.3:2005");

  ASSERT_TRUE(link.Called(2));  // the main window's handler: our call got through
  Pass(100);
  EXPECT_EQ(view.statuses.last(), "Conectado.\r\rRecebendo parametros para iniciar o jogo");
  EXPECT_EQ(view.closedSockets.last(), 1);  // the listening one lost the race
  EXPECT_FALSE(view.minimisable);
  link.Started();  // the handshake is done
  Pass(100);
  EXPECT_EQ(view.closes, 1);
  EXPECT_TRUE(link.OnlineRequested());
  EXPECT_TRUE(view.boxes.isEmpty());
  ExpectQuiet();
}

// A caller reaches the listening socket while a list request is in flight.
TEST_F(LobbySearchFlow, ACallerDuringARequestEndsTheRequest) {
  ToTheList();
  ASSERT_TRUE(link.Accepted(1));
  Pass(100);
  EXPECT_EQ(fetch.aborted, 1);
  EXPECT_EQ(view.statuses.last(), "Conectado.\r\rEstabelecendo parametros para iniciar o jogo");
  EXPECT_EQ(view.closedSockets.last(), 2);
}

// A peer that never finishes the handshake is dropped, and the search goes on.
TEST_F(LobbySearchFlow, AHandshakeThatNeverEndsIsDroppedAndTheSearchGoesOn) {
  ToTheList();
  fetch.Answer(Body(EmptyList()));
  ASSERT_TRUE(link.Accepted(1));
  Pass(100);
  Pass(LobbySearch::kHandshakeMs - 200);
  EXPECT_FALSE(fetch.pending);
  Pass(200);
  EXPECT_EQ(view.handshakesAbandoned, 1);
  EXPECT_EQ(view.closedSockets.last(), 0);
  EXPECT_EQ(link.ConnectedSocket(), 0);
  ASSERT_TRUE(fetch.pending) << "the list asked again";
  EXPECT_EQ(view.statuses.last(), "Verificando lista...");
}

// The no-candidate wait: 60 s while listening, and every fourth list refreshes the entry.
TEST_F(LobbySearchFlow, WaitingCyclesRefreshTheEntryEveryFourthTime) {
  ToTheList();
  QStringList actions;
  for (int cycle = 0; cycle < 5; ++cycle) {
    const QString url = fetch.pending->url;
    actions << url.section(QStringLiteral("&Acao="), 1).section(QLatin1Char('&'), 0, 0);
    fetch.Answer(Body(EmptyList()));
    Pass(LobbySearch::kNoCandidateListeningMs - 200);
    ASSERT_FALSE(fetch.pending) << "asked before the minute was over";
    ASSERT_TRUE(AwaitRequest("the next list"));
  }
  EXPECT_EQ(actions, QStringList({"Adicionar", "", "", "", "Atualizar"}));
}

TEST_F(LobbySearchFlow, TheRelayRefusedOrSilentLeadsToTheList) {
  for (const bool refused : {true, false}) {
    SCOPED_TRACE(refused ? "refused" : "silent");
    Rig s;
    s.search.Start(s.player);
    ASSERT_TRUE(s.Reply("the check-in", Body(CheckInText())));
    ASSERT_TRUE(s.Reply("the mode", Body(lobby::ModeReply{lobby::ModeReply::Relay{"192.0.2.9", "4000"}, {}}.Text())));
    EXPECT_TRUE(s.link.RelayConnecting());
    s.view.callFailed = refused;
    s.Pass(refused ? 100 : LobbySearch::kRelayConnectMs + 100);
    EXPECT_TRUE(s.view.statuses.contains("Não foi possivel conectar ao Servidor"));
    EXPECT_FALSE(s.link.RelayConnecting());
    ASSERT_TRUE(s.AwaitRequest("the list"));
    EXPECT_TRUE(s.search.Listed());
    // Without the "c" of a server that offered no relay.
    s.fetch.Answer(Body(QStringLiteral("Sem lista")));
    s.fetch.Answer(Body(QStringLiteral("Sem lista")));
    EXPECT_TRUE(s.view.boxes.value(0).startsWith("Erro codigo interno nº 22\r\r"))
        << s.view.boxes.join('|').toStdString();
  }
}

// What the check-in offers: the update (taken or not) and the server's notices.
TEST_F(LobbySearchFlow, TheCheckInsOffersAndNotices) {
  {
    SCOPED_TRACE("update taken");
    Rig s;
    s.search.Start(s.player);
    ASSERT_TRUE(s.Reply("the check-in", Body(CheckInText(QStringLiteral("5.10.0")))));
    s.Pass(1000);
    ASSERT_TRUE(s.view.question);
    s.view.question(true);
    EXPECT_EQ(s.view.downloads, 1);
    EXPECT_FALSE(s.view.ended);
    s.Pass(1100);
    EXPECT_TRUE(s.view.ended);
    s.ExpectQuiet();
  }
  {
    SCOPED_TRACE("update refused, notice once a run, blocking notice always");
    Rig s;
    s.search.Start(s.player);
    ASSERT_TRUE(s.Reply("the check-in", Body(CheckInText(QStringLiteral("5.9.2"), QStringLiteral("Oi;Bem-vindo")))));
    s.Pass(1000);
    ASSERT_TRUE(s.view.question);
    s.view.question(false);
    ASSERT_TRUE(s.AwaitRequest("the mode"));
    s.search.Cancel();
    s.search.Start(s.player);
    ASSERT_TRUE(s.Reply("the check-in", Body(CheckInText({}, QStringLiteral("Oi;Bem-vindo")))));
    ASSERT_TRUE(s.AwaitRequest("the mode"));
    EXPECT_EQ(s.view.boxes.filter("Oi\rBem-vindo").size(), 1);
    s.search.Cancel();
    s.search.Start(s.player);
    ASSERT_TRUE(s.Reply("the check-in", Body(CheckInText({}, QStringLiteral("Fechado")))));
    s.Pass(1000);
    EXPECT_FALSE(s.view.boxes.contains("Fechado"));
    s.search.Cancel();
    s.search.Start(s.player);
    ASSERT_TRUE(s.Reply("the check-in", Body(CheckInText({}, QStringLiteral("Fechado"), true))));
    s.Pass(1000);
    EXPECT_TRUE(s.view.boxes.contains("Fechado"));
    EXPECT_EQ(s.view.closes, 1);
    EXPECT_EQ(s.view.closedSockets.last(), 0);
    s.ExpectQuiet();
  }
}

}  // namespace
}  // namespace tabulim
