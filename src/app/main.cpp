// The program: splash, the windows in their order, the main window's message loop.

#include "design/design_style.h"
#include "app/qt_translation.h"
#include "app/splash_window.h"
#include "app/tabulim_program.h"
#include "platform/clock.h"
#include "platform/wait_ms.h"
#include "storage/text_helpers.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

// Whether another copy runs from the same program folder; if none does, this one takes
// the folder's name so that a later copy can tell.
bool AnotherCopyRuns(QLocalServer& marker) {
  const QString name = QStringLiteral("tabulim-") +
                       QString::fromLatin1(QCryptographicHash::hash(QCoreApplication::applicationDirPath().toUtf8(),
                                                                    QCryptographicHash::Sha1)
                                               .toHex()
                                               .left(16));
  QLocalSocket probe;
  probe.connectToServer(name);
  if (probe.waitForConnected(300)) return true;
  // A name left behind by a copy that crashed.
  QLocalServer::removeServer(name);
  marker.listen(name);
  return false;
}

bool HasDisplay() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform && *platform) return true;
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}

}  // namespace

int main(int argc, char* argv[]) {
  if (!HasDisplay()) {
    std::fprintf(stderr, "Tabulim: nenhuma tela gráfica disponível (defina DISPLAY ou use Xvfb).\n");
    return 2;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tabulim"));
  QApplication::setApplicationDisplayName(QStringLiteral("Tabulim"));
  QApplication::setApplicationVersion(tabulim::FileVersionText());
  tabulim::ApplyDesignStyle(app);
  QTranslator qtTexts;
  tabulim::InstallQtTranslation(qtTexts);

  auto* splash = new tabulim::TFrmSplash();
  splash->show();
  tabulim::SystemClock clock;
  tabulim::WaitMs(clock, 2000);

  QLocalServer marker;
  const bool another = AnotherCopyRuns(marker);
  tabulim::TabulimProgram program;
  program.Main().Windows().splash = splash;
  program.Main().show();
  if (another) {
    // Not exactly over the other copy, and the player knows why two are open.
    program.Main().move(program.Main().pos() + QPoint(40, 40));
    QTimer::singleShot(0, &program.Main(), [&program] {
      program.Main().Platform().boxes->Inform(
          QStringLiteral("O Tabulim já está aberto a partir desta pasta.\r\rAs duas cópias compartilham as opções e "
                         "os jogos salvos: o que uma gravar pode substituir o que a outra gravou."),
          QStringLiteral("Tabulim"));
    });
  }
  return app.exec();
}
