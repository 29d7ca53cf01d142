// The matchmaking script's addresses and every kind of reply, the malformed ones
// included, read as the game reads them and written as the server writes them.

#include "protocol/lobby_messages.h"

#include <gtest/gtest.h>

namespace tabulim::lobby {
namespace {

TEST(LobbyUrls, EveryRequestWithTheNameEncoded) {
  // Left unencoded, this name would end at the & and add an Acao parameter of its own, turning
  // each request into a delete. Encoded, the & becomes %26 and the = becomes %3D.
  const Identity who{"http://h:1", "Ana Maria&Acao=Deletar", "5.9.1"};
  const QString head = "http://h:1/html/listarusuarios.php?NomeUsuario=Ana%20Maria%26Acao%3DDeletar&prog=Tabulim";
  EXPECT_EQ(CheckInUrl(who), head + "&Acao=ValidarX&versao=5.9.1&compatibilidade=4");
  EXPECT_EQ(ModeUrl(who), head + "&Acao=Server&versao=5.9.1&compatibilidade=4");
  // An empty action still writes "Acao=", whereas an empty address, as in the next check, leaves
  // out prt altogether. An empty wPlayer is written too.
  EXPECT_EQ(ListUrl(who, "", "10.1.2.3", 2001), head + "&Acao=&prt=10.1.2.3&versao=5.9.1&p=2001&compatibilidade=4");
  EXPECT_EQ(ListUrl(who, kAdd, "", 2345), head + "&Acao=Adicionar&versao=5.9.1&p=2345&compatibilidade=4");
  EXPECT_EQ(LeaveUrl(who), head + "&Acao=Deletar&versao=5.9.1");
  EXPECT_EQ(PlayingUrl(who, "Bia Luz"), head + "&Acao=Deletar_Conectado&wPlayer=Bia%20Luz");
  EXPECT_EQ(PlayingUrl(who, ""), head + "&Acao=Deletar_Conectado&wPlayer=");
  EXPECT_EQ(AddressQueryUrl("http://h:1"), "http://h:1/html/listarusuarios.php?getip=getip");
}

TEST(LobbyCheckInReply, EveryFormReadAndWritten) {
  struct Case {
    const char* name;
    QString reply;
    bool missingData;
    // No value means the reply has no notice; an empty string means the notice mark is there but
    // its text is not, as in "cut short".
    std::optional<QString> notice;
    bool blocking;
    QString port;
    std::optional<QString> newest;
  };
  // Fields are split at "**". In "everything", field 1 marks a notice, field 2 is its text, the
  // False in field 3 makes it blocking, field 4 gives port 2345 after "Porta:", and field 6 gives
  // 5.9.2 once the v is removed. A "-" stands for an absent value.
  const Case cases[] = {
      {"refused", "Faltam dadosXX", true, {}, false, "", {}},
      {"plain", "Tabulim**-**-**True**Porta:2001**-**-", false, {}, false, "2001", {}},
      {"everything", "Tabulim**Notificame:**Volte;logo**False**Porta:2345**-**v5.9.2", false, "Volte;logo", true,
       "2345", "5.9.2"},
      {"notice, not blocking", "x**Notificame:**Oi**True**Porta:1**-**-", false, "Oi", false, "1", {}},
      // Malformed: read as far as they go, never as another kind.
      {"empty", "", false, {}, false, "", {}},
      {"missing data with more", "Faltam dadosXX**", false, {}, false, "", {}},
      {"port without number", "a**-**-**True**Porta:**-**-", false, {}, false, "", {}},
      {"port of another name", "a**-**-**True**Port:2001**-**-", false, {}, false, "", {}},
      {"version without v", "a**-**-**True**Porta:2001**-**5.9.2", false, {}, false, "2001", {}},
      {"cut short", "a**Notificame:", false, "", false, "", {}},
      {"html", "<html><body>502</body></html>", false, {}, false, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CheckInReply r = CheckInReply::Read(c.reply);
    EXPECT_EQ(r.missingData, c.missingData);
    EXPECT_EQ(r.notice, c.notice);
    EXPECT_EQ(r.noticeBlocking, c.blocking);
    EXPECT_EQ(r.suggestedPort, c.port);
    EXPECT_EQ(r.newestVersion, c.newest);
    // What the server writes reads back the same.
    const CheckInReply again = CheckInReply::Read(r.Text());
    EXPECT_EQ(again.missingData, r.missingData);
    // The blocking flag has a meaning only beside a notice, so it is expected back only when there
    // is one.
    EXPECT_EQ(again.noticeBlocking, r.noticeBlocking && r.notice.has_value());
    EXPECT_EQ(again.suggestedPort, r.suggestedPort);
    EXPECT_EQ(again.newestVersion, r.newestVersion);
    // Two separators in a row would be an empty field; absent values have to be written as
    // something else to keep the later fields in place.
    EXPECT_FALSE(r.Text().contains("****"));
  }
  CheckInReply notice;
  notice.notice = "Servidor em manutenção;Volte mais tarde";
  // The server sends line breaks as ";", and NoticeText turns each into a carriage return for
  // display.
  EXPECT_EQ(notice.NoticeText(), "Servidor em manutenção\rVolte mais tarde");
}

TEST(LobbyModeReply, RelayOrList) {
  const ModeReply relay = ModeReply::Read("IPSERVER#10.0.0.5#8081");
  ASSERT_TRUE(relay.relay);
  EXPECT_EQ(relay.relay->host, "10.0.0.5");
  EXPECT_EQ(relay.relay->port, "8081");
  EXPECT_EQ(relay.Text(), "IPSERVER#10.0.0.5#8081");
  // Any other reply, a broken one included, is list mode.
  for (const QString& other : {QString("LISTA"), QString(), QString("IPSERVERX#h#1"), QString("ipserver#h#1"),
                               QString("Faltam dados"), QString("<html>")}) {
    SCOPED_TRACE(other.toStdString());
    // The mark has to match the whole first field, case included: "IPSERVERX" and "ipserver" both
    // fall back to list mode.
    EXPECT_FALSE(ModeReply::Read(other).relay);
  }
  EXPECT_EQ(ModeReply{}.Text(), "LISTA");
  // A relay reply cut short names an empty port, which no connection reaches.
  EXPECT_EQ(ModeReply::Read("IPSERVER#h").relay->port, "");
}

// Spare relays follow the named one as host and port pairs; a pair cut short ends them.
TEST(LobbyModeReply, SpareRelaysOfThePool) {
  using Relay = ModeReply::Relay;
  struct Case {
    const char* reply;
    QList<Relay> spares;
  };
  // A pair counts only when it is whole. "#c" without a port is dropped, and the empty host in
  // "##2" ends the list, so the complete pair c and 3 after it is not read either.
  const Case cases[] = {
      {"IPSERVER#a#1", {}},
      {"IPSERVER#a#1#b#2", {{"b", "2"}}},
      {"IPSERVER#a#1#b#2#c#3", {{"b", "2"}, {"c", "3"}}},
      {"IPSERVER#a#1#b#2#c", {{"b", "2"}}},
      {"IPSERVER#a#1##2#c#3", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    const ModeReply r = ModeReply::Read(c.reply);
    ASSERT_TRUE(r.relay);
    EXPECT_EQ(*r.relay, (Relay{"a", "1"}));
    EXPECT_EQ(r.spares, c.spares);
  }
  ModeReply many{Relay{"a", "1"}, {}};
  // Three more than the limit, each with its own port from 2 up, so the comparison shows that the
  // first ones are kept, in order, and the excess is dropped.
  for (int i = 0; i < ModeReply::kMostSpares + 3; ++i) many.spares << Relay{"h", QString::number(i + 2)};
  EXPECT_EQ(ModeReply::Read(many.Text()).spares, many.spares.first(ModeReply::kMostSpares));
  // The fields an older copy reads are the same.
  EXPECT_TRUE(many.Text().startsWith("IPSERVER#a#1#h#2"));
}

TEST(LobbyListReply, EveryKindAndTheCandidates) {
  using Kind = ListReply::Kind;
  struct Case {
    const char* name;
    QString reply;
    Kind kind;
    QStringList candidates;
  };
  const Case cases[] = {
      {"try again", "Tentar Novamente", Kind::TryAgain, {}},
      {"missing data", "Faltam dados", Kind::MissingData, {}},
      {"empty", "", Kind::Empty, {}},
      {"no entry mark", "Sem lista", Kind::Malformed, {}},
      {"try again with more", "Tentar Novamente**", Kind::Malformed, {}},
      {"empty list", "Lista**!!Lista", Kind::List, {}},
      // The first entry, the own name and a repeat of the entry before are no candidates;
      // "****" counts as "**".
      {"candidates",
       "Lista**!!10.0.0.1:2001**!!10.0.0.1:2001****!!Lista**!!Ana**x**!!10.0.0.2**!!10.0.0.1:2001",
       Kind::List,
       {"10.0.0.1:2001", "10.0.0.2", "10.0.0.1:2001"}},
      {"an empty field ends the list", "Lista**!!a******!!b", Kind::List, {"a"}},
      {"marked first entry", "!!a**!!b", Kind::List, {"a", "b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ListReply r = ListReply::Read(c.reply);
    EXPECT_EQ(r.kind, c.kind);
    // Asked for every kind, not just lists: a reply that is no list must yield no candidates.
    EXPECT_EQ(r.Candidates("Ana"), c.candidates);
  }
  // With nobody to list, the text still carries an entry mark, so it reads back as an empty list
  // and not as malformed.
  EXPECT_EQ(ListReply::ListText({}), "Lista**!!Lista");
  EXPECT_EQ(ListReply::ListText({"10.0.0.1:2001", "10.0.0.2:3"}), "Lista**!!10.0.0.1:2001**!!10.0.0.2:3");
  EXPECT_EQ(ListReply::Read(ListReply::ListText({"10.0.0.1:2001"})).Candidates("Ana"), QStringList{"10.0.0.1:2001"});
}

TEST(LobbyAddressReply, MarkedAddressOnly) {
  EXPECT_EQ(AddressReply::Text("10.0.0.9"), "I_P##10.0.0.9##");
  EXPECT_EQ(AddressReply::Read("I_P##10.0.0.9##"), "10.0.0.9");
  // The prefix has to be exact, and marks with nothing between them count as no address, so a
  // caller never gets an empty one.
  for (const QString& bad : {QString("IP##10.0.0.9##"), QString("I_P####"), QString(), QString("Faltam dados")}) {
    SCOPED_TRACE(bad.toStdString());
    EXPECT_FALSE(AddressReply::Read(bad));
  }
}

TEST(LobbyCandidate, HostAndPortOrTheSuggestedPort) {
  EXPECT_EQ(Candidate::Read("10.0.0.1:2345", "2001").host, "10.0.0.1");
  // A port in the entry wins over the suggested one. The suggested port steps in when the colon is
  // missing and also when nothing follows it.
  EXPECT_EQ(Candidate::Read("10.0.0.1:2345", "2001").port, "2345");
  EXPECT_EQ(Candidate::Read("10.0.0.1", "2001").port, "2001");
  EXPECT_EQ(Candidate::Read("10.0.0.1:", "2001").port, "2001");
}

}  // namespace
}  // namespace tabulim::lobby
