// Renders resources/help/tabul.html in a QTextBrowser and saves a screenshot, to check the
// help page as the program's own help viewer would show it.
//
//   shoot-help HTML OUT.png [WIDTH HEIGHT]

#include <QApplication>
#include <QFile>
#include <QTextBrowser>
#include <QUrl>

#include <cstdio>

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  if (args.size() != 2 && args.size() != 4) {
    std::fprintf(stderr, "usage: shoot-help HTML OUT.png [WIDTH HEIGHT]\n");
    return 2;
  }
  QFile f(args[0]);
  if (!f.open(QIODevice::ReadOnly)) return 1;
  QTextBrowser view;
  view.setFrameShape(QFrame::NoFrame);
  view.setOpenLinks(false);
  QPalette pal = view.palette();
  pal.setColor(QPalette::Base, QColor(0x1d, 0x15, 0x10));
  pal.setColor(QPalette::Text, QColor(0xf3, 0xea, 0xd7));
  view.setPalette(pal);
  view.setHtml(QString::fromUtf8(f.readAll()));
  const int w = args.size() == 4 ? args[2].toInt() : 820;
  int h = args.size() == 4 ? args[3].toInt() : 0;
  view.resize(w, 600);
  view.document()->setTextWidth(view.viewport()->width());
  if (h == 0) h = static_cast<int>(view.document()->size().height()) + 4;
  view.resize(w, h);
  view.show();
  app.processEvents();
  return view.grab().save(args[1]) ? 0 : 1;
}
