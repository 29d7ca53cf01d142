#pragma once
// The first message of a relay connection, read as it arrives: a nick message, a resume
// message, still partial, or refused. No socket here, so that every reading of it can be
// tried on its own.

#include <QByteArrayView>

namespace tabulim::server {

enum class FirstMessage {
  Partial,  // can still become a nick or a resume message
  Nick,     // the nick head and at least one byte past it, within the limit
  Resume,   // exactly the resume head, a side's mark or none, and a whole token
  Refused,
};

// What `first`, all that the connection has sent so far, is or can still become; a nick
// message longer than `maxNickBytes` is refused.
FirstMessage ReadFirstMessage(QByteArrayView first, qsizetype maxNickBytes);

}  // namespace tabulim::server
