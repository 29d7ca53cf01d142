#pragma once
// The matchmaking script's requests and replies: every address the game asks and every
// reply text the server gives, each with one builder and one reader, shared by the game
// and the server. Replies the game cannot use are read as their own kinds, never as
// something else.

#include <QString>
#include <QStringList>

#include <optional>

namespace tabulim::lobby {

inline constexpr const char* kScript = "/html/listarusuarios.php";

// The actions of the key "Acao".
inline constexpr const char* kCheckIn = "ValidarX";
inline constexpr const char* kMode = "Server";
inline constexpr const char* kAdd = "Adicionar";
inline constexpr const char* kRefresh = "Atualizar";
inline constexpr const char* kLeave = "Deletar";
inline constexpr const char* kPlaying = "Deletar_Conectado";

// The reply texts the game matches exactly.
inline constexpr const char* kMissingData = "Faltam dados";
inline constexpr const char* kMissingCheckInData = "Faltam dadosXX";
inline constexpr const char* kTryAgain = "Tentar Novamente";
// The first entry of every list. A list must hold at least one "**!!" entry; an empty
// one repeats this text, which the game skips as equal to the first entry.
inline constexpr const char* kListHead = "Lista";
// The mode reply of a server without relay: any text but the relay's means list mode.
inline constexpr const char* kListMode = "LISTA";
// The port callers use when the server suggests none.
inline constexpr int kDefaultPort = 2001;

// What every request of one player carries: the server, the name and the version.
struct Identity {
  QString base;     // "http://host:port", no trailing slash
  QString name;     // the player's nick, as typed
  QString version;  // "5.9.1"
};

// A query value from the player or a peer: percent-encoded (a blank is "%20"), so that
// no name can add or change a key of the request.
QString QueryValue(const QString& text);

QString CheckInUrl(const Identity& who);
QString ModeUrl(const Identity& who);
// `announced` is this machine's address when the registration carries it, else empty.
QString ListUrl(const Identity& who, const QString& action, const QString& announced, int localPort);
QString LeaveUrl(const Identity& who);
// The notice that a lobby game has begun; `opponent` is empty on the calling side.
QString PlayingUrl(const Identity& who, const QString& opponent);
// Play by IP's question for this machine's address as the server sees it.
QString AddressQueryUrl(const QString& base);

struct CheckInReply {
  bool missingData = false;       // "Faltam dadosXX": the server refused the check-in
  std::optional<QString> notice;  // with ";" for each line break
  bool noticeBlocking = false;    // a blocking notice ends the search
  // The port the server suggests, as sent; empty when it suggests none.
  QString suggestedPort;
  // The newest version ("5.9.2") when the server offers one.
  std::optional<QString> newestVersion;

  static CheckInReply Read(const QString& reply);
  // The server's side; fields the game does not read are "-", never empty, so that no
  // "****" appears.
  QString Text() const;
  // The notice as the player reads it: each ";" a line break ("\r").
  QString NoticeText() const;
};

struct ModeReply {
  // The relay's host and port as sent; none means list mode.
  struct Relay {
    QString host;
    QString port;
    bool operator==(const Relay&) const = default;
  };
  std::optional<Relay> relay;
  // Other relays of the server's pool, as further host and port fields after the named
  // one: where a game goes when the named relay and its server are gone. A copy that
  // reads only the first three fields never sees them.
  QList<Relay> spares;
  static constexpr int kMostSpares = 8;

  static ModeReply Read(const QString& reply);
  QString Text() const;
};

struct ListReply {
  enum class Kind {
    TryAgain,     // "Tentar Novamente": ask again shortly
    MissingData,  // "Faltam dados": the server refused the request
    Empty,        // nothing at all: the server has no more to say
    Malformed,    // no "**!!" anywhere: no list
    List,
  };
  Kind kind = Kind::Malformed;
  QString first;        // field 1 of a list
  QStringList entries;  // every "!!" field after it, without the "!!", in order

  static ListReply Read(const QString& reply);
  // A list of waiting players ("host:port" each); an empty one still holds an entry.
  static QString ListText(const QStringList& waiting);
  // The players to call: the entries without the first entry, the player's own name and
  // a repeat of the entry before.
  QStringList Candidates(const QString& ownName) const;
};

// The reply to the address query: "I_P##" + address + "##".
struct AddressReply {
  static std::optional<QString> Read(const QString& reply);
  static QString Text(const QString& address);
};

// A candidate "host[:port]" cut into its host and its port, the suggested port when it
// names none.
struct Candidate {
  QString host;
  QString port;
  static Candidate Read(const QString& entry, const QString& suggestedPort);
};

}  // namespace tabulim::lobby
