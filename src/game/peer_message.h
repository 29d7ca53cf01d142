#pragma once
// The text messages between two copies of the program: what a received text means, and
// the handshake messages this side sends.

#include <QString>

namespace tabulim {

struct PeerMessage {
  enum class Kind {
    Unknown, AreYouWaiting, IAmWaiting, Nick, Config, Begin, Start, Connected, Chat, Move,
    Resign, ResignOk, DrawOffer, DrawAccepted, DrawDeclined, DrawAgreed, DrawRefusalSeen, VersionQuery,
  };
  Kind kind = Kind::Unknown;
  QString name;               // Nick, Config: the peer's name
  QString colour;             // Config: the sender's colour field
  bool colourMarker = false;  // Nick, Config: the closing "A"
  bool versionValid = true;   // Nick, Config: the version field converts as a number
  QString text;               // Chat: the text; Move: the two square fields

  // One received text, matched whole: two messages in one read match nothing.
  static PeerMessage Parse(const QString& message);

  static QString Nick(const QString& name, int versionMajor, bool withMarker);
  static QString Config(const QString& name, int colour, int versionMajor);
};

}  // namespace tabulim
