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

inline QApplication& App() {
  static int argc = 1;
  static char name[] = "tabulim_tests";
  static char* argv[] = {name, nullptr};
  // Never destroyed: Qt's own statics go at exit, after it.
  static auto* app = new QApplication(argc, argv);
  return *app;
}

}  // namespace tabulim::testing
