// The program: splash, the windows in their order, the main window's message loop.

#include "app/design_style.h"
#include "app/splash_window.h"
#include "app/tabulim_program.h"
#include "platform/clock.h"
#include "storage/text_helpers.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

namespace {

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
    std::fprintf(stderr, "Tabulim: nenhum ecrã gráfico disponível (defina DISPLAY ou use Xvfb).\n");
    return 2;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tabulim"));
  QApplication::setApplicationDisplayName(QStringLiteral("Tabulim"));
  QApplication::setApplicationVersion(tabulim::FileVersionText());
  tabulim::ApplyDesignStyle(app);

  auto* splash = new tabulim::TFrmSplash();
  splash->show();
  tabulim::SystemClock clock;
  tabulim::WaitMs(clock, 2000);

  tabulim::TabulimProgram program;
  program.Main().Windows().splash = splash;
  program.Main().show();
  return app.exec();
}
