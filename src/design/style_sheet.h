#pragma once
// Style sheets and fonts of the design.

#include <QFont>
#include <QString>

namespace tabulim {

// The sheet with each palette colour named in it ("@ivory", "@brassDark", ...: the
// constant's name without its k, first letter small) put in as its value.
QString StyleSheet(QString sheet);

// A font of the design, sized in pixels so that it does not grow with the screen's dpi.
QFont PixelFont(const QString& family, int px, bool bold = false);

}  // namespace tabulim
