#pragma once
// The application object of the platform tests and a port nobody listens on.

#include "../support/qt_test_app.h"

#include <QHostAddress>
#include <QTcpServer>

namespace tabulim::testing {

// A loopback port the system just handed out and that is free again.
inline quint16 FreePort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}

}  // namespace tabulim::testing
