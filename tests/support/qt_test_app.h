#pragma once
// The application object of a Qt test program, and readable Qt texts in failure messages.

#include <QApplication>
#include <QString>
#include <QStringList>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList& texts, std::ostream* os) {
  *os << '[' << texts.join(QStringLiteral("\", \"")).prepend('"').append('"').toStdString() << ']';
}

namespace tabulim::testing {

// The platform is offscreen unless TABULIM_TEST_PLATFORM names another: the desktop
// run of the tests sets it to "xcb" on its own X server.
inline QApplication& App() {
  if (const QByteArray platform = qgetenv("TABULIM_TEST_PLATFORM"); !platform.isEmpty())
    qputenv("QT_QPA_PLATFORM", platform);
  static int argc = 1;
  static char name[] = "tabulim_tests";
  static char* argv[] = {name, nullptr};
  // Never destroyed: Qt's own statics go at exit, after it.
  static auto* app = new QApplication(argc, argv);
  return *app;
}

}  // namespace tabulim::testing
