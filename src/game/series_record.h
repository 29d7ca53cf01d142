#pragma once
// What a series of games reads and writes of the shared record, apart from the
// connection: the two names, the scores, this program's version, and whether the board
// was open before a question locked it.

#include <QString>

namespace tabulim {

struct SeriesRecord {
  int VersionMajor = 0;
  int VersionMinor = 0;
  int VersionRelease = 0;
  QString LocalName;
  QString OpponentName;
  int LocalScore = 0;
  int OpponentScore = 0;
  bool SavedBoardEnabled = false;
};

}  // namespace tabulim
