#pragma once
// The 8-bit text of the wire and of the server replies: Windows-1252, one byte a character.

#include <QByteArray>
#include <QString>

namespace tabulim {

// Characters without a Windows-1252 byte become '?'.
QByteArray ToWindows1252(const QString& text);
// Every byte gives one character; the five unassigned bytes keep their own code.
QString FromWindows1252(const QByteArray& bytes);

}  // namespace tabulim
