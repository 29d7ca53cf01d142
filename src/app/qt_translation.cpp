/*
 * Loads Qt's Brazilian catalogue and installs it application-wide.
 */
#include "app/qt_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>

namespace tabulim {

bool InstallQtTranslation(QTranslator& translator) {
  const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
  if (!translator.load(brazil, QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    return false;
  // The application does not take ownership: the caller's translator must outlive its use.
  return QCoreApplication::installTranslator(&translator);
}

}  // namespace tabulim
