#pragma once
// The text messages between two copies of the program (also what the relay reads of
// them): one builder and one parser for each. The texts are what every other copy
// sends and expects, byte for byte.

#include <QList>
#include <QString>

namespace tabulim {

struct PeerMessage {
  enum class Kind {
    Unknown,
    AreYouWaiting,
    IAmWaiting,
    Nick,
    Config,
    Begin,
    Start,
    Connected,
    Chat,
    Move,
    Resign,
    ResignOk,
    DrawOffer,
    DrawAccepted,
    DrawDeclined,
    DrawAgreed,
    DrawRefusalSeen,
    VersionQuery,
    // Resuming a game over a new connection; only between copies that agreed on it.
    ResumeOffer,     // the token of the series
    ResumeAccepted,  // the answer of a copy that knows the feature
    Resume,          // the first message of a new connection: the token
    ResumeOk,        // the token was right; the connection carries the game again
    ResumeState,     // where the sender's game stands
    ResumeMismatch,  // the two games cannot be made equal
    Leave,           // the sender leaves on purpose: no reconnection
    // The player's choice of a promoted pawn's piece; only between copies that agreed on it.
    PromotionOffer,     // the side that offers it
    PromotionAccepted,  // the answer of a copy that knows it
    PromotionPiece,     // the piece of the move that follows it
  };
  Kind kind = Kind::Unknown;
  QString name;               // Nick, Config: the peer's name
  QString colour;             // Config: the sender's colour field
  bool colourMarker = false;  // Nick, Config: the closing "A"
  bool versionValid = true;   // Nick, Config: the version field converts as a number
  QString text;               // Chat: the text; Begin: what follows the head
  int from = 0;               // Move: the two square numbers as sent (A8 = 1 ... H1 = 64)
  int to = 0;
  bool numbersValid = false;  // Move, PromotionPiece: both fields convert as integers
  // PromotionPiece: 'q', 'r', 'b' or 'n'; NUL when the letter is anything else.
  char piece = '\0';
  // ResumeOffer, Resume: the token, when it is exactly 32 lowercase hex digits.
  QString token;
  // ResumeState: the game of the series (from 1), the half-moves played in it, the
  // position's hash (PositionHash) and the sender's colour in that game.
  int game = 0;
  int plies = 0;
  QString hash;
  bool senderWhite = false;
  bool stateValid = false;

  // One whole message (the framing has cut it out of the stream).
  static PeerMessage Parse(const QString& message);

  // The message that is nothing but its text: every kind but Nick, Config, Begin,
  // Chat, Move and Unknown.
  static QString Text(Kind kind);
  // What every message of the kind begins with (for the whole ones, all of it).
  static QString Head(Kind kind);
  static QString Nick(const QString& name, int versionMajor, bool withMarker);
  static QString Config(const QString& name, int colour, int versionMajor);
  static QString Begin(const QString& text);
  static QString Chat(const QString& text);
  static QString Move(int from, int to);
  // The answer to the version query travels as a chat line.
  static QString VersionReply(int major, int minor, int release);
  // Sent right before the move it belongs to: "Promocao:1:Peca:<from>(/)<to>(/)<letter>".
  static QString PromotionPiece(int from, int to, char piece);
  static QString ResumeOffer(const QString& token);
  static QString Resume(const QString& token);
  static QString ResumeState(int game, int plies, const QString& hash, bool senderWhite);
  // The hash both sides compare: 16 hex digits of SHA-256 of the position's key (the
  // first four fields of its FEN: placement, side to move, castling rights, en passant).
  static QString PositionHash(const QString& positionKey);
  // 128 bits from the system's generator as 32 lowercase hex digits.
  static QString NewToken();
  static bool IsToken(QStringView text);
  // Compares two tokens in a time that does not depend on where they differ.
  static bool SameToken(const QString& a, const QString& b);
  // The longest resume message: a new connection that sent more without one is cut.
  static constexpr int kLongestResumeMessage = 80;
};

// How a message starts, as the framing needs to know it.
struct PeerHead {
  QString text;
  PeerMessage::Kind kind;
  enum class Shape { Whole, FreeText, Move } shape;
  Qt::CaseSensitivity caseSensitivity;
  // Found inside free text too: heads with their own field syntax, unlikely in a chat
  // line. The bare words ("Iniciar", "Desisto") only start a message where one is due.
  bool insideText;
};

// Every head, the longest first where one begins another.
const QList<PeerHead>& PeerHeads();

}  // namespace tabulim
