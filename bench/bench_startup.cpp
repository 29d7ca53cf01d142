// Time from process start to the new game dialog on screen, the splash wait left out.
// The parent starts itself again as a child N times and times each child from its start
// until the child reports the dialog shown (offscreen, in a fresh program folder).

#include "app/tabulim_program.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

int Child(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QTemporaryDir folder;
  QDir(folder.path()).mkpath(QStringLiteral("Dados"));
  tabulim::TabulimProgram program(folder.path());
  program.Main().EndProcess = [](int) {};
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (!program.NewGame().isVisible()) return;
    std::printf("shown\n");
    std::fflush(stdout);
    std::_Exit(0);
  });
  poll.start(1);
  program.Main().show();
  return app.exec();
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc > 1 && std::strcmp(argv[1], "--child") == 0) return Child(argc, argv);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    QElapsedTimer timer;
    timer.start();
    child.start(QString::fromLocal8Bit(argv[0]), {QStringLiteral("--child")});
    child.waitForReadyRead(30000);
    ms.push_back(timer.nsecsElapsed() / 1e6);
    child.waitForFinished(5000);
  }
  std::sort(ms.begin(), ms.end());
  std::printf("start-up to new game dialog over %d runs: median %.1f ms, min %.1f ms, max %.1f ms\n", runs,
              ms[ms.size() / 2], ms.front(), ms.back());
  return 0;
}
