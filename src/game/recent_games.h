#pragma once
// How a game ended, as its PGN keeps it, and the player's recent games: every game that
// ended or was set aside, kept as a PGN file of its own so that it can be looked at or
// played on later. The count is bounded; the oldest go first.

#include "board/model/pgn.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace tabulim {

enum class GameEnding {
  Mate,
  Stalemate,
  Repetition,
  NoMaterial,
  Resignation,
  AgreedDraw,
  PeerLeft,  // the opponent left an on-line game, or the connection was lost for good
  SetAside,  // replaced by another game while unfinished
};

struct GameEnd {
  GameEnding how = GameEnding::SetAside;
  std::string result = "*";  // "1-0", "0-1", "1/2-1/2" or "*"
};

// The end in the player's words: "xeque-mate", "afogamento" ...
QString EndingText(GameEnding how);
// The game's result, the standard Termination tag, and our own tag with the reason.
void MarkEnded(PgnGame& game, const GameEnd& end);
// The end a game was marked with; none for a game in progress.
std::optional<GameEnd> EndOf(const PgnGame& game);
// Whether two records are the same game: the same start and the same moves.
bool SameGame(const PgnGame& a, const PgnGame& b);

class RecentGames {
 public:
  static constexpr int kKept = 50;
  // `folder` ends in "/"; it is made at the first write when its parent exists.
  explicit RecentGames(QString folder);

  // Raises TabulimError (as GameFiles::Write) when the game cannot be kept.
  void Add(const PgnGame& game, const QDateTime& when);

  struct Entry {
    QString path;
    QDateTime when;
    QString white, black;
    QString result;  // the PGN result
    std::optional<GameEnding> ending;
    int moves = 0;  // full moves
  };
  // Newest first; files that do not read are left out.
  std::vector<Entry> List() const;
  // The game of an entry; none when it no longer reads.
  static std::optional<PgnGame> Read(const QString& path);

 private:
  QStringList Files() const;
  QString folder_;
};

}  // namespace tabulim
