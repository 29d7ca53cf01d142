// The server's plain logic without sockets: query reading, request heads, the
// in-memory waiting list on a driven clock, the lobby's answers and the command line.

#include "http_request_head.h"
#include "lobby_query.h"
#include "lobby_service.h"
#include "memory_waiting_list.h"
#include "server_options.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tabulim::server {
namespace {

// Names reach the server percent-encoded, as raw UTF-8 or in Windows-1252, and all three must give
// the same player name, since the waiting list is keyed by it.
TEST(LobbyQuery, ReadsValuesEncodedOrRaw) {
  struct Case {
    QByteArray query;
    const char16_t* key;
    // nullopt means the key is absent. A key without a value, as Acao or Acao=, gives an empty
    // string, and the service treats the two differently.
    std::optional<QString> value;
  };
  // Only the first = splits key from value, the first of two equal keys wins, and keys are
  // case-sensitive. A + stays a plus, so a%2Bb+c gives a+b+c. Broken escapes such as %zz are kept
  // as they are, and decoding happens once: 100%25 becomes 100%.
  const Case cases[] = {
      {"NomeUsuario=Ana%20Maria&prog=Tabulim", u"NomeUsuario", QStringLiteral("Ana Maria")},
      {"NomeUsuario=Ana Maria", u"NomeUsuario", QStringLiteral("Ana Maria")},
      {"NomeUsuario=Jos%C3%A9", u"NomeUsuario", QStringLiteral("José")},
      {"NomeUsuario=Jos\xc3\xa9", u"NomeUsuario", QStringLiteral("José")},
      {"NomeUsuario=Jos\xe9", u"NomeUsuario", QStringLiteral("José")},  // Windows-1252 bytes
      {"NomeUsuario=Jos%E9", u"NomeUsuario", QStringLiteral("José")},
      {"NomeUsuario=a%2Bb+c", u"NomeUsuario", QStringLiteral("a+b+c")},
      {"x=1&Acao=&y=2", u"Acao", QString()},
      {"Acao", u"Acao", QString()},
      {"Acao=a=b", u"Acao", QStringLiteral("a=b")},
      {"Acao=first&Acao=second", u"Acao", QStringLiteral("first")},
      {"acao=lower", u"Acao", std::nullopt},
      {"bad=%zz%4", u"bad", QStringLiteral("%zz%4")},
      {"p=100%25", u"p", QStringLiteral("100%")},
      {"", u"Acao", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LobbyQuery::Parse(c.query).Value(c.key), c.value) << c.query.constData();
  }
}

TEST(RequestHead, ParsesWithinBounds) {
  // The rows bear out the order: 256 bytes for the head, 100 for the target, 4 header lines. The
  // small numbers let short inputs cross each bound.
  const HttpHeadLimits limits{256, 100, 4};
  struct Case {
    QByteArray bytes;
    HeadStatus status;
  };
  // The whole head is 5 + 150 + 13 = 168 bytes, under 256, so only its target of 151 characters is
  // over a limit.
  const QByteArray longTarget = "GET /" + QByteArray(150, 'a') + " HTTP/1.1\r\n\r\n";
  // Incomplete asks for more bytes, while the other failures are final. A line without its end
  // gets some slack: the first 120 bytes of the long request, already 116 characters of target,
  // are Incomplete, but 200 bytes without a space are TargetTooLong. The head limit is likewise
  // enforced before the blank line arrives. Bare line feeds, a blank line in front and a raw space
  // in the target are accepted; two spaces before the target are not.
  const Case cases[] = {
      {"GET /x?a=1 HTTP/1.1\r\nHost: h\r\n\r\n", HeadStatus::Complete},
      {"GET /x HTTP/1.1\nHost: h\n\n", HeadStatus::Complete},
      {"GET /x?n=Ana Maria HTTP/1.1\r\n\r\n", HeadStatus::Complete},
      {"\r\nGET /x HTTP/1.1\r\n\r\n", HeadStatus::Complete},
      {"GET /x HTTP/1.1\r\nHost: h\r\n", HeadStatus::Incomplete},
      {"GET /x HT", HeadStatus::Incomplete},
      {longTarget, HeadStatus::TargetTooLong},
      {longTarget.left(120), HeadStatus::Incomplete},
      {QByteArray(200, 'G'), HeadStatus::TargetTooLong},
      {"GET /x HTTP/1.1\r\nA: " + QByteArray(300, 'a') + "\r\n\r\n", HeadStatus::HeadTooLarge},
      {"GET /x HTTP/1.1\r\nA: " + QByteArray(300, 'a'), HeadStatus::HeadTooLarge},
      {"GET /x HTTP/1.1\r\nA: 1\r\nB: 1\r\nC: 1\r\nD: 1\r\nE: 1\r\n\r\n", HeadStatus::HeadTooLarge},
      {"GET /x HTTP/2.0\r\n\r\n", HeadStatus::Malformed},
      {"GET x HTTP/1.1\r\n\r\n", HeadStatus::Malformed},
      {"GET  /x HTTP/1.1\r\n\r\n", HeadStatus::Malformed},
      {"\x16\x03\x01\x02\x05\x01\x7f\x01\xfc\x03\x03\n\n", HeadStatus::Malformed},
      {"GET /x HTTP/1.1\r\nno colon here\r\n\r\n", HeadStatus::Malformed},
      {"GET /x HTTP/1.1\r\nContent-Length: -1\r\n\r\n", HeadStatus::Malformed},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseRequestHead(c.bytes, limits).status, c.status) << c.bytes.left(60).constData();
  }
}

TEST(RequestHead, ReadsTargetConnectionAndBodyAndStopsAtTheHeadEnd) {
  // Close with a capital C checks that the header value is compared without regard to case, and
  // #frag that a fragment never reaches the query.
  const QByteArray first = "GET /html/s.php?a=1&b=%20#frag HTTP/1.1\r\nConnection: Close\r\n\r\n";
  // A second request follows in the same buffer. It must be neither read nor counted, because the
  // caller drops consumed bytes and then parses what is left as the next request.
  const HeadParse p = ParseRequestHead(first + "GET / HTTP/1.1\r\n\r\n", {});
  ASSERT_EQ(p.status, HeadStatus::Complete);
  EXPECT_EQ(p.head.method, "GET");
  EXPECT_EQ(p.head.path, "/html/s.php");
  // The query keeps its escapes; LobbyQuery decodes them later. Decoding here as well would turn
  // %2526 into & instead of %26.
  EXPECT_EQ(p.head.query, "a=1&b=%20");
  EXPECT_FALSE(p.head.keepAlive);
  EXPECT_EQ(p.consumed, first.size());

  struct Case {
    QByteArray head;
    bool keepAlive;
    bool hasBody;
  };
  // HTTP/1.1 keeps the connection unless told otherwise, and HTTP/1.0 closes it unless asked to
  // keep it. A Content-Length of 0 counts as no body, while chunked encoding counts as one
  // whatever its size.
  const Case cases[] = {
      {"GET / HTTP/1.1\r\n\r\n", true, false},
      {"GET / HTTP/1.0\r\n\r\n", false, false},
      {"GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", true, false},
      {"GET / HTTP/1.1\r\nContent-Length: 0\r\n\r\n", true, false},
      {"GET / HTTP/1.1\r\nContent-Length: 5\r\n\r\n", true, true},
      {"GET / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", true, true},
  };
  for (const Case& c : cases) {
    const HeadParse q = ParseRequestHead(c.head, {});
    ASSERT_EQ(q.status, HeadStatus::Complete) << c.head.constData();
    EXPECT_EQ(q.head.keepAlive, c.keepAlive) << c.head.constData();
    EXPECT_EQ(q.head.hasBody, c.hasBody) << c.head.constData();
  }
}

// The list reads its clock from now, in milliseconds, so a test lets time pass by adding to it.
// Entries live 10000 ms.
class MemoryList : public ::testing::Test {
 protected:
  // Declared before the list so that it has its value by the time the list's clock can first be
  // called.
  std::int64_t now = 1000;
  MemoryWaitingList list{10000, [this] { return now; }};

  // Turns the callback into a return value, which works only because the memory list calls back
  // before Others returns. A nullopt answer would look like an empty list here.
  std::vector<WaitingPlayer> Others(const QString& name, int limit = 50) {
    std::vector<WaitingPlayer> found;
    list.Others(name, limit, [&](auto listed) {
      if (listed) found = std::move(*listed);
    });
    // The list promises no order, so the result is sorted by port to be compared with fixed
    // values.
    std::sort(found.begin(), found.end(), [](auto& a, auto& b) { return a.port < b.port; });
    return found;
  }
};

// Both entries are put at 1000. Ana is touched at 7000, so at 13000 she is 6000 ms old while Bia
// is 12000 ms old and gone.
TEST_F(MemoryList, EntriesLiveFromTheirLastPutOrTouchAndTouchDoesNotRevive) {
  list.Put("ana", {"10.0.0.1", 2001}, {});
  list.Put("bia", {"10.0.0.2", 2002}, {});
  now += 6000;
  list.Touch("ana", {});
  now += 6000;  // bia's 10 s are over, ana's touched entry lives on
  EXPECT_EQ(Others("caio"), (std::vector<WaitingPlayer>{{"10.0.0.1", 2001}}));
  list.Touch("bia", {});
  EXPECT_EQ(Others("caio").size(), 1u) << "an expired entry is not brought back by a touch";
  // Expired entries are already hidden from Others, but they stay in memory until Maintain drops
  // them; Size is therefore read after it.
  list.Maintain();
  EXPECT_EQ(list.Size(), 1);
  // At 23000 Ana's last touch is 16000 ms back.
  now += 10000;
  list.Maintain();
  EXPECT_EQ(list.Size(), 0);
}

TEST_F(MemoryList, PutReplacesRemoveForgetsAndOthersLeavesOutTheAskerAndKeepsToTheLimit) {
  // Port 3000 + i makes the sorted position equal to the player's number, as long as no lower
  // number is missing.
  for (int i = 0; i < 20; ++i) list.Put(QString::number(i), {"10.0.0.1", quint16(3000 + i)}, {});
  list.Put("5", {"10.0.0.9", 3005}, {});
  list.Remove("6");
  // Removing a name that is not listed must do nothing.
  list.Remove("nobody");
  const auto all = Others("7");
  // Of 20 players, 6 was removed and 7 is asking, which leaves 18; the second put of 5 added none.
  ASSERT_EQ(all.size(), 18u);
  EXPECT_EQ(all[5], (WaitingPlayer{"10.0.0.9", 3005}));
  EXPECT_TRUE(std::none_of(all.begin(), all.end(), [](auto& p) { return p.port == 3006 || p.port == 3007; }));
  EXPECT_EQ(Others("7", 4).size(), 4u);
  // Removal moves the last slot into the gap; the moved entry must stay findable.
  list.Remove("19");
  // Players 19 and 0 bring the 19 entries down to 17.
  list.Remove("0");
  EXPECT_EQ(Others("none").size(), 17u);
  list.Touch("18", {});
  // With slots filled in put order, removing 6 moved 19 into its slot and removing 19 moved 18
  // there. If the name's index were not updated on each move, this would miss 18 or drop another
  // player, and the count would not be 16.
  list.Remove("18");
  EXPECT_EQ(Others("none").size(), 16u);
}

// Each test gets a fresh list with a life of 60000 ms and builds its own LobbyService on it, so
// one list can serve services with different settings.
class Lobby : public ::testing::Test {
 protected:
  std::int64_t now = 0;
  MemoryWaitingList list{60000, [this] { return now; }};
  // An IPv4 address in its IPv6-mapped form, as a dual-stack socket reports it. Replies must show
  // it as plain 203.0.113.7.
  const QHostAddress caller{QStringLiteral("::ffff:203.0.113.7")};

  // The memory list answers at once, and so does the service.
  QByteArray Ask(LobbyService& s, const QByteArray& query, const QHostAddress& from) {
    // Stays empty if the callback never runs, which tells no answer apart from an empty one. The
    // lambda writes to this local, so the answer must come before Answer returns.
    std::optional<QByteArray> body;
    s.Answer(LobbyQuery::Parse(query), from, [&](const LobbyAnswer& a) { body = a.body; });
    EXPECT_TRUE(body) << "no answer at once to " << query.constData();
    // The fallback text makes the caller's comparison fail instead of reading an empty optional.
    return body.value_or("(none)");
  }
  QByteArray Ask(LobbyService& s, const QByteArray& query) { return Ask(s, query, caller); }
  // An empty action still writes Acao=, which asks for the list without joining it. Without prt
  // the player is listed at the address the request came from.
  static QByteArray ListQuery(const QByteArray& action, const QByteArray& name, int port, const QByteArray& prt = {}) {
    return "NomeUsuario=" + name + "&prog=Tabulim&Acao=" + action + (prt.isEmpty() ? "" : "&prt=" + prt) +
           "&versao=5.9.1&p=" + QByteArray::number(port) + "&compatibilidade=4";
  }
};

TEST_F(Lobby, CheckInModeAndAddressReplies) {
  const QByteArray checkIn = "NomeUsuario=Ana&prog=Tabulim&Acao=ValidarX&versao=5.9.1&compatibilidade=4";
  const QByteArray mode = "NomeUsuario=Ana&prog=Tabulim&Acao=Server&versao=5.9.1&compatibilidade=4";
  // Default settings: relay mode on, port 2001 suggested, no notice and no newer version.
  LobbyService plain({}, list);
  EXPECT_EQ(Ask(plain, checkIn), "Tabulim**-**-**True**Porta:2001**-**-");
  EXPECT_EQ(Ask(plain, mode), "IPSERVER#127.0.0.1#8081");
  EXPECT_EQ(Ask(plain, "getip=getip"), "I_P##203.0.113.7##");
  // A real IPv6 address has no IPv4 form and is returned as it is.
  EXPECT_EQ(Ask(plain, "getip=getip", QHostAddress(QStringLiteral("2001:db8::1"))), "I_P##2001:db8::1##");

  LobbySettings s;
  s.relayMode = false;
  s.suggestedPort = 2345;
  s.newestVersion = QStringLiteral("5.10.0");
  // The semicolon is part of the text and reaches the reply unchanged.
  s.notice = QStringLiteral("Manutenção;amanhã");
  s.noticeBlocking = true;
  LobbyService custom(s, list);
  // The reply is in a single-byte encoding: ç is e7 and ã is e3, one byte each instead of two in
  // UTF-8. The newest version gets a v in front.
  EXPECT_EQ(Ask(custom, checkIn),
            QByteArray("Tabulim**Notificame:**Manuten\xe7\xe3o;amanh\xe3**False**Porta:2345**-**v5.10.0"));
  // Only the first field is checked: without relay mode it must not be the word that sends a
  // player to a relay.
  EXPECT_NE(Ask(custom, mode).split('#').first(), "IPSERVER");
}

TEST_F(Lobby, ListsOthersAtTheirSeenOrAnnouncedAddressAndNeverTheAsker) {
  LobbyService s({}, list);
  // Ana is now listed, but she is the asker, so her own reply is the empty list.
  EXPECT_EQ(Ask(s, ListQuery("Adicionar", "Ana", 2001)), "Lista**!!Lista");
  EXPECT_EQ(Ask(s, ListQuery("Adicionar", "Ana", 2001)), "Lista**!!Lista") << "a second add replaces, not doubles";
  // Bia announces an address of her own. Her reply shows Ana at the address seen by the server,
  // and the next request shows Bia at the announced one.
  EXPECT_EQ(Ask(s, ListQuery("Adicionar", "Bia", 2002, "192.168.1.20")), "Lista**!!203.0.113.7:2001");
  EXPECT_EQ(Ask(s, ListQuery("", "Ana", 2001)), "Lista**!!192.168.1.20:2002");
  // Only asking does not put a player on the list.
  EXPECT_EQ(Ask(s, ListQuery("", "Caio", 2003)).count("**!!"), 2);
  // A caller that cannot be listed (IPv6) still gets the list.
  EXPECT_EQ(Ask(s, ListQuery("Adicionar", "Duda", 2004), QHostAddress(QStringLiteral("2001:db8::1"))).count("**!!"), 2);
  // Still 2: neither Caio, who only asked, nor Duda was added.
  EXPECT_EQ(Ask(s, ListQuery("", "Caio", 2003)).count("**!!"), 2);

  // The game's in-game notice takes both players of a game off the list.
  EXPECT_EQ(Ask(s, "NomeUsuario=Bia&prog=Tabulim&Acao=Deletar_Conectado&wPlayer=Ana"), "OK");
  EXPECT_EQ(Ask(s, ListQuery("", "Caio", 2003)), "Lista**!!Lista");
  Ask(s, ListQuery("Adicionar", "Ana", 2001));
  // Leaving takes one name and needs the version, which the notice above does without.
  EXPECT_EQ(Ask(s, "NomeUsuario=Ana&prog=Tabulim&Acao=Deletar&versao=5.9.1"), "OK");
  EXPECT_EQ(Ask(s, ListQuery("", "Caio", 2003)), "Lista**!!Lista");
}

// Entries live 60 s. Both join at 0 and Ana asks at 40 s. At 80 s Bia's entry is over, but
// Atualizar carries her port and so can list her again. At 120 s Bia is 40 s old and Ana's last
// request is 80 s back, so only Bia is left.
TEST_F(Lobby, ListRequestsRefreshTheAskersEntry) {
  LobbyService s({}, list);
  Ask(s, ListQuery("Adicionar", "Ana", 2001));
  Ask(s, ListQuery("Adicionar", "Bia", 2002));
  now += 40000;
  Ask(s, ListQuery("", "Ana", 2001));
  now += 40000;
  Ask(s, ListQuery("Atualizar", "Bia", 2002));  // Bia had expired: refreshing puts her back
  now += 40000;
  EXPECT_EQ(Ask(s, ListQuery("", "Caio", 2003)), "Lista**!!203.0.113.7:2002");
}

// Each changed query starts from a valid one and alters a single part, so the refusal can come
// only from that part.
TEST_F(Lobby, MissingOrMalformedKeys) {
  LobbyService s({}, list);
  const QByteArray checkIn = "NomeUsuario=Ana&prog=Tabulim&Acao=ValidarX&versao=5.9.1&compatibilidade=4";
  const QByteArray add = ListQuery("Adicionar", "Ana", 2001);
  struct Case {
    QByteArray query;
    const char* reply;
  };
  // The query is taken by value, so checkIn and add stay intact for the other rows. The
  // replacement hits every occurrence, so the part given must be unique in the query.
  auto without = [](QByteArray q, const QByteArray& part) { return q.replace(part, ""); };
  auto with = [](QByteArray q, const QByteArray& from, const QByteArray& to) { return q.replace(from, to); };
  // A refused check-in has its own reply; the rest share kMissingData. Ports outside 1 to 65535 or
  // with anything but ASCII digits are refused, and prt must be a full dotted IPv4 address, so
  // 10.0.0, a host name and ::1 fail. Leaving out Acao is an error here, though an empty Acao asks
  // for the list.
  const Case cases[] = {
      {without(checkIn, "NomeUsuario=Ana&"), kMissingCheckInData},
      {without(checkIn, "&versao=5.9.1"), kMissingCheckInData},
      {with(checkIn, "versao=5.9.1", "versao=cinco"), kMissingCheckInData},
      {without(checkIn, "&compatibilidade=4"), kMissingCheckInData},
      {without(checkIn, "&prog=Tabulim"), kMissingCheckInData},
      {with(checkIn, "NomeUsuario=Ana", "NomeUsuario=" + QByteArray(65, 'a')), kMissingCheckInData},
      {with(checkIn, "NomeUsuario=Ana", "NomeUsuario=A%0Dna"), kMissingCheckInData},
      {without(with(checkIn, "ValidarX", "Server"), "&compatibilidade=4"), kMissingData},
      {without(add, "&p=2001"), kMissingData},
      {with(add, "p=2001", "p=0"), kMissingData},
      {with(add, "p=2001", "p=65536"), kMissingData},
      {with(add, "p=2001", "p=20a1"), kMissingData},
      {with(add, "p=2001", "p=%D9%A1"), kMissingData},
      {with(add, "&versao", "&prt=10.0.0&versao"), kMissingData},
      {with(add, "&versao", "&prt=evil.example&versao"), kMissingData},
      {with(add, "&versao", "&prt=::1&versao"), kMissingData},
      {with(add, "Adicionar", "Apagar"), kMissingData},
      {without(add, "&Acao=Adicionar"), kMissingData},
      {"NomeUsuario=Ana&prog=Tabulim&Acao=Deletar", kMissingData},
      {"NomeUsuario=Ana&prog=Tabulim&Acao=Deletar_Conectado", kMissingData},
      {"getip=1", kMissingData},
      {"", kMissingData},
  };
  for (const Case& c : cases) EXPECT_EQ(Ask(s, c.query), c.reply) << c.query.constData();
  // Some of the refused requests are adds, so this shows that the checks run before the list is
  // touched.
  EXPECT_EQ(list.Size(), 0) << "a refused request changes nothing";
}

TEST(ServerOptions, DefaultsAndEveryOption) {
  const ParsedOptions d = ParseServerOptions({});
  // Stops the test before the optional is read. A failed parse leaves options empty.
  ASSERT_TRUE(d.options);
  EXPECT_EQ(d.options->listenAddress, QHostAddress(QHostAddress::LocalHost));
  EXPECT_EQ(d.options->listenPort, 8080);
  EXPECT_EQ(d.options->relayPort, 8081);
  EXPECT_TRUE(d.options->relayMode);
  EXPECT_FALSE(d.options->redis);

  // Values may follow as the next argument or after =, as --relay-listen shows. An IPv6 address
  // needs brackets so that its port can be told from its own colons.
  const ParsedOptions all = ParseServerOptions({"--listen",
                                                "0.0.0.0:80",
                                                "--relay-listen=[::]:9000",
                                                "--mode",
                                                "list",
                                                "--relay-public",
                                                "relay.example:9000",
                                                "--suggested-port",
                                                "2002",
                                                "--newest-version",
                                                "5.9.2",
                                                "--notice",
                                                "a\nb",
                                                "--notice-blocking",
                                                "--entry-ttl",
                                                "30",
                                                "--store",
                                                "redis://localhost:6379",
                                                "--request-timeout",
                                                "3",
                                                "--relay-idle",
                                                "60",
                                                "--relay-probe",
                                                "0",
                                                "--relay-resume-wait",
                                                "45"});
  ASSERT_TRUE(all.options) << all.error.toStdString();
  const ServerOptions& o = *all.options;
  EXPECT_EQ(o.listenAddress, QHostAddress(QHostAddress::AnyIPv4));
  EXPECT_EQ(o.relayAddress, QHostAddress(QHostAddress::AnyIPv6));
  EXPECT_EQ(o.relayPort, 9000);
  EXPECT_FALSE(o.relayMode);
  EXPECT_EQ(o.relayPublic->host, "relay.example");
  EXPECT_EQ(o.suggestedPort, 2002);
  EXPECT_EQ(o.newestVersion, "5.9.2");
  // The line break given on the command line becomes a semicolon, the form in which the check-in
  // reply carries a notice of several lines.
  EXPECT_EQ(o.notice, "a;b");
  EXPECT_TRUE(o.noticeBlocking);
  EXPECT_EQ(o.entryTtlSeconds, 30);
  EXPECT_EQ(o.redis->host, "localhost");
  EXPECT_EQ(o.redis->port, 6379);
  // 0 is a valid value for the probe, whereas the entry life and the resume wait must be at least
  // 1.
  EXPECT_EQ(o.relayProbeSeconds, 0);
  EXPECT_EQ(o.relayResumeWaitSeconds, 45);
}

TEST(ServerOptions, RefusesBadArguments) {
  // Some values are refused because of where they end up: ** separates the fields of the check-in
  // reply and # those of the mode reply, so a notice or a host holding them would shift the fields
  // after it. A blocking flag needs a notice to go with it, and a version needs all three numbers
  // without a v.
  const QStringList bad[] = {
      {"--listen", "127.0.0.1"},
      {"--listen", "localhost:80"},
      {"--listen", "127.0.0.1:70000"},
      {"--relay-listen", "1.2.3.4:-1"},
      {"--mode", "both"},
      {"--relay-public", "a#b:1"},
      {"--relay-public", "host:0"},
      {"--suggested-port", "0"},
      {"--newest-version", "5.9"},
      {"--newest-version", "v5.9.2"},
      {"--notice", "a**b"},
      {"--notice-blocking"},
      {"--entry-ttl", "0"},
      {"--entry-ttl", "ten"},
      {"--relay-resume-wait", "0"},
      {"--store", "redis://nohost"},
      {"--store", "disk"},
      {"--unknown"},
      {"stray"},
      {"--relay-listen", "0.0.0.0:8081"},  // players could not dial it
  };
  for (const QStringList& args : bad) {
    const ParsedOptions p = ParseServerOptions(args);
    EXPECT_FALSE(p.options) << args.join(' ').toStdString();
    // Without options there must be a message, as it is all the operator gets to see.
    EXPECT_FALSE(p.error.isEmpty());
  }
}

}  // namespace
}  // namespace tabulim::server
