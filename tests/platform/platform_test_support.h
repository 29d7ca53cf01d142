#pragma once
// The application object of the platform tests and a port nobody listens on.

#include <QApplication>
#include <QHostAddress>
#include <QStringList>
#include <QTcpServer>

#include <ostream>

// Readable texts in the failure messages.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList& texts, std::ostream* os) {
  *os << '[' << texts.join(QStringLiteral("\", \"")).prepend('"').append('"').toStdString() << ']';
}

namespace tabulim::testing {

inline QApplication& App() {
  static int argc = 1;
  static char name[] = "platform_tests";
  static char* argv[] = {name, nullptr};
  // Never destroyed: Qt's own statics go at exit, after it.
  static auto* app = new QApplication(argc, argv);
  return *app;
}

// A loopback port the system just handed out and that is free again.
inline quint16 FreePort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}

}  // namespace tabulim::testing
