#pragma once
// Windows-1252, the 8-bit text of the settings files and of the peer and server
// messages, which other copies of the program on any system read and write.

#include <QByteArray>
#include <QString>

namespace tabulim {

// Characters outside the code page become '?'.
QByteArray ToCp1252(const QString& text);
QString FromCp1252(const QByteArray& bytes);

}  // namespace tabulim
