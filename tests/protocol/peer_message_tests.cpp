/*
 * Checks the text protocol two players exchange by building messages with PeerMessage's static
 * functions and reading them back with its Parse. Parse gives one PeerMessage whose kind tells
 * which of its other fields matter, and bad input shows up as an Unknown kind, an empty token or a
 * false validity flag. The first test fixes the exact wire texts, the next two go through the
 * fields of resume, handshake, move, promotion and chat messages, and the last feeds in near
 * misses. The tests share no state, so they can run in any order.
 */
#include "protocol/peer_message.h"

#include <gtest/gtest.h>

#include <tuple>

namespace tabulim {
namespace {

using K = PeerMessage::Kind;

// Comparing with literal text as well as parsing back matters: if builder and parser changed
// together, a round trip alone would still pass while a peer with the old texts no longer
// understood them.
TEST(PeerMessage, EveryBuiltMessageIsExactAndParsesBack) {
  struct Case {
    QString wire;
    K kind;
  };
  // Row order must follow the list of expected texts below, since the two are matched by index.
  // Kinds without data come from Text; the others have a builder of their own.
  const Case cases[] = {
      {PeerMessage::Text(K::AreYouWaiting), K::AreYouWaiting},
      {PeerMessage::Text(K::IAmWaiting), K::IAmWaiting},
      {PeerMessage::Nick(QStringLiteral("Ana"), 5, true), K::Nick},
      {PeerMessage::Config(QStringLiteral("Zé"), 1, 5), K::Config},
      {PeerMessage::Begin(QStringLiteral("x")), K::Begin},
      {PeerMessage::Text(K::Start), K::Start},
      {PeerMessage::Text(K::Connected), K::Connected},
      {PeerMessage::Chat(QStringLiteral("Olá")), K::Chat},
      {PeerMessage::Move(53, 37), K::Move},
      {PeerMessage::Text(K::Resign), K::Resign},
      {PeerMessage::Text(K::ResignOk), K::ResignOk},
      {PeerMessage::Text(K::DrawOffer), K::DrawOffer},
      {PeerMessage::Text(K::DrawAccepted), K::DrawAccepted},
      {PeerMessage::Text(K::DrawDeclined), K::DrawDeclined},
      {PeerMessage::Text(K::DrawAgreed), K::DrawAgreed},
      {PeerMessage::Text(K::DrawRefusalSeen), K::DrawRefusalSeen},
      {PeerMessage::Text(K::VersionQuery), K::VersionQuery},
      {PeerMessage::Text(K::PromotionOffer), K::PromotionOffer},
      {PeerMessage::Text(K::PromotionAccepted), K::PromotionAccepted},
      {PeerMessage::PromotionPiece(10, 2, 'n'), K::PromotionPiece},
  };
  // Separators differ by message: ||| in Nick, (#!) in Config and (/) between squares.
  // Config("Zé", 1, 5) also writes a 4 that is no argument of the call, between the colour and the
  // version.
  const QStringList expected = {"Na espera?",
                                "To na espera",
                                "Nick:Ana|||5|||A",
                                "Config:Zé(#!)1(#!)4(#!)5(#!)A",
                                "Comeca:x",
                                "Iniciar",
                                "Conectado",
                                "mensagem:Olá",
                                "Jogada:>:>:53(/)37",
                                "Desisto",
                                "Desiste:OK",
                                "PedirEmpate",
                                "Empate:sim",
                                "Empate:nao",
                                "Empate:Terminate:Sim",
                                "Empate:Terminate:Nao",
                                "Informacao",
                                "Promocao:1:Oferta",
                                "Promocao:1:OK",
                                "Promocao:1:Peca:10(/)2(/)n"};
  // A row added to only one of the two lists must stop the test here, before expected[i] runs past
  // its end.
  ASSERT_EQ(std::size(cases), size_t(expected.size()));
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(cases[i].wire, expected[i]);
    EXPECT_EQ(PeerMessage::Parse(cases[i].wire).kind, cases[i].kind) << cases[i].wire.toStdString();
  }
  // With false the closing |||A is left out; Parse reports that marker as colourMarker.
  EXPECT_EQ(PeerMessage::Nick(QStringLiteral("Ana"), 5, false), "Nick:Ana|||5");
  // The version reply travels under the chat prefix, so it has no kind of its own to check in the
  // table.
  EXPECT_EQ(PeerMessage::VersionReply(5, 9, 1), "mensagem:5.9.1");
}

TEST(PeerMessage, ResumeMessagesRoundTripAndMalformedOnesCarryNothing) {
  const QString token = PeerMessage::NewToken();
  ASSERT_TRUE(PeerMessage::IsToken(token)) << token.toStdString();
  // Two calls must give different tokens, or two games could not be told apart when one is
  // resumed.
  EXPECT_NE(token, PeerMessage::NewToken());
  EXPECT_EQ(PeerMessage::Parse(PeerMessage::ResumeOffer(token)).token, token);
  EXPECT_EQ(PeerMessage::Parse(PeerMessage::Resume(token)).token, token);
  // This reply starts like an offer, Retomada:1: plus a token, so OK has to be recognised as its
  // own kind and not taken for a malformed token.
  EXPECT_EQ(PeerMessage::Parse(QStringLiteral("Retomada:1:OK")).kind, K::ResumeAccepted);
  EXPECT_EQ(PeerMessage::Parse(QStringLiteral("Retomar:OK")).kind, K::ResumeOk);
  EXPECT_EQ(PeerMessage::Parse(QStringLiteral("Retomada:Diferente")).kind, K::ResumeMismatch);
  EXPECT_EQ(PeerMessage::Parse(QStringLiteral("Retomada:Sair")).kind, K::Leave);

  // The two positions differ only in the side to move, w or b, so the hash must cover more than
  // the placement of the pieces.
  const QString hash = PeerMessage::PositionHash(QStringLiteral("8/8/8/8/8/8/8/K6k w - -"));
  EXPECT_EQ(hash.size(), 16);
  EXPECT_NE(hash, PeerMessage::PositionHash(QStringLiteral("8/8/8/8/8/8/8/K6k b - -")));
  // The fields are the game 3, the plies 41, the 16-digit hash and the sender's side, where false
  // is written as P.
  const QString state = PeerMessage::ResumeState(3, 41, hash, false);
  EXPECT_EQ(state, QStringLiteral("Retomada:Estado:3:41:") + hash + QStringLiteral(":P"));
  const PeerMessage m = PeerMessage::Parse(state);
  EXPECT_TRUE(m.stateValid);
  EXPECT_EQ(std::tuple(m.kind, m.game, m.plies, m.hash, m.senderWhite), std::tuple(K::ResumeState, 3, 41, hash, false));

  // Each value is one step from a good token: uppercase, 31 characters, 33 characters, a g in
  // place of the first digit, and nothing at all. The builders don't refuse them, so the parser is
  // what keeps a bad token out.
  for (const QString& bad :
       {token.toUpper(), token.left(31), token + QStringLiteral("0"), QStringLiteral("g") + token.mid(1), QString()}) {
    EXPECT_TRUE(PeerMessage::Parse(PeerMessage::Resume(bad)).token.isEmpty()) << bad.toStdString();
    EXPECT_TRUE(PeerMessage::Parse(PeerMessage::ResumeOffer(bad)).token.isEmpty()) << bad.toStdString();
  }
  // One field is wrong in each full text: game 0, plies -1, side X, an uppercase hash, a hash of 4
  // digits, game 99999, or an extra field at the end. The last text has no fields after its head.
  for (const char* bad : {"Retomada:Estado:0:1:0123456789abcdef:B", "Retomada:Estado:1:-1:0123456789abcdef:B",
                          "Retomada:Estado:1:1:0123456789abcdef:X", "Retomada:Estado:1:1:0123456789ABCDEF:B",
                          "Retomada:Estado:1:1:0123:B", "Retomada:Estado:99999:1:0123456789abcdef:B",
                          "Retomada:Estado:1:1:0123456789abcdef:B:9", "Retomada:Estado:"})
    EXPECT_FALSE(PeerMessage::Parse(QString::fromLatin1(bad)).stateValid) << bad;

  EXPECT_TRUE(PeerMessage::SameToken(token, token));
  // The difference sits in the last character, so a comparison that stopped early would miss it;
  // the next check does the same for a token that is only a prefix.
  EXPECT_FALSE(PeerMessage::SameToken(token, token.left(31) + QStringLiteral("x")));
  EXPECT_FALSE(PeerMessage::SameToken(token, token.left(31)));
}

TEST(PeerMessage, FieldsOfTheHandshakeMovesAndChat) {
  const PeerMessage nick = PeerMessage::Parse(QStringLiteral("Nick:Ana Maria|||5|||A"));
  EXPECT_EQ(nick.name, "Ana Maria");
  EXPECT_TRUE(nick.colourMarker);
  EXPECT_TRUE(nick.versionValid);
  EXPECT_FALSE(PeerMessage::Parse(QStringLiteral("Nick:Ana|||5")).colourMarker);
  EXPECT_TRUE(PeerMessage::Parse(QStringLiteral("Nick:Ana")).versionValid);  // an empty version passes
  // A version that is present must be a number, though a missing one passes.
  EXPECT_FALSE(PeerMessage::Parse(QStringLiteral("Nick:Ana|||cinco|||A")).versionValid);

  // Spaces around the version are accepted here, but an empty version is refused, unlike in Nick.
  const PeerMessage config = PeerMessage::Parse(QStringLiteral("Config:Bia(#!)2(#!)4(#!) 5 (#!)A"));
  EXPECT_EQ(config.name, "Bia");
  EXPECT_EQ(config.colour, "2");
  EXPECT_TRUE(config.colourMarker);
  EXPECT_TRUE(config.versionValid);
  EXPECT_FALSE(PeerMessage::Parse(QStringLiteral("Config:Bia(#!)2(#!)4(#!)(#!)A")).versionValid);

  const PeerMessage move = PeerMessage::Parse(QStringLiteral("Jogada:>:>:53(/)37"));
  EXPECT_EQ(move.from, 53);
  EXPECT_EQ(move.to, 37);
  EXPECT_TRUE(move.numbersValid);
  // One flag covers both squares: an unreadable or missing second number makes it false even
  // though 53 is fine.
  EXPECT_FALSE(PeerMessage::Parse(QStringLiteral("Jogada:>:>:53(/)x")).numbersValid);
  EXPECT_FALSE(PeerMessage::Parse(QStringLiteral("Jogada:>:>:53")).numbersValid);

  // The promotion piece: two square numbers and one of four letters, nothing more.
  struct Piece {
    const char* wire;
    bool numbersValid;
    char piece;
  };
  // The squares and the letter are judged apart. A king, an uppercase N, nn or a trailing (/)
  // gives piece '\0' with the numbers still valid, while x(/)63(/)b keeps its b with the numbers
  // invalid. The kind stays PromotionPiece throughout, so a receiver has to look at both fields.
  for (const Piece& p :
       {Piece{"Promocao:1:Peca:10(/)2(/)n", true, 'n'}, Piece{"Promocao:1:Peca:55(/)63(/)q", true, 'q'},
        Piece{"Promocao:1:Peca:55(/)63(/)k", true, '\0'}, Piece{"Promocao:1:Peca:55(/)63(/)N", true, '\0'},
        Piece{"Promocao:1:Peca:55(/)63(/)nn", true, '\0'}, Piece{"Promocao:1:Peca:55(/)63(/)n(/)", true, '\0'},
        Piece{"Promocao:1:Peca:55(/)63", true, '\0'}, Piece{"Promocao:1:Peca:x(/)63(/)b", false, 'b'}}) {
    const PeerMessage m = PeerMessage::Parse(QString::fromLatin1(p.wire));
    EXPECT_EQ(std::tuple(m.kind, m.numbersValid, m.piece), std::tuple(K::PromotionPiece, p.numbersValid, p.piece))
        << p.wire;
  }
  EXPECT_EQ(PeerMessage::Parse(QStringLiteral("Promocao:1:Peca:55(/)63(/)b")).to, 63);

  // The chat head is read in any of these letter cases, whereas desisto in lowercase is not read
  // as Desisto.
  for (const char* chat : {"mensagem:oi", "Mensagem:oi", "MENSAGEM:oi"}) {
    const PeerMessage m = PeerMessage::Parse(QString::fromUtf8(chat));
    EXPECT_EQ(m.kind, K::Chat) << chat;
    EXPECT_EQ(m.text, "oi");
  }
}

TEST(PeerMessage, AnythingElseIsUnknown) {
  // Most of these are a real message with a small change: a trailing space, another letter case,
  // an added mark or one >: too few. Parse must not trim or guess.
  for (const char* text : {"", "Desisto ", "desisto", "Conectado!", "Empate:SIM", "Jogada:>:53(/)37", "<b>Nick:</b>",
                           "Na espera", "\x01\x02"})
    EXPECT_EQ(PeerMessage::Parse(QString::fromLatin1(text)).kind, K::Unknown) << text;
}

}  // namespace
}  // namespace tabulim
