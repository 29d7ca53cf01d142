#pragma once
// Qt's own texts (the text fields' right-click menus, the file dialog, the standard
// buttons) in Brazilian Portuguese, like the rest of the game.

#include <QTranslator>

namespace tabulim {

// Loads Qt's Brazilian Portuguese catalogue from Qt's translations folder into
// `translator` and installs it on the application; false when it is not installed
// (Qt's texts then stay in English).
bool InstallQtTranslation(QTranslator& translator);

}  // namespace tabulim
