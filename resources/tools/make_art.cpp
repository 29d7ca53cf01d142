// Draws every picture of the program from code and the SVG sources in resources/svg.
//
//   make-art RESOURCES                 writes RESOURCES/images/... (1x and 2x)
//   make-art RESOURCES --preview DIR   writes composites of the windows into DIR
//
// Runs without a display (offscreen platform); needs the DejaVu and Liberation fonts.

#include <QFontDatabase>
#include <QGuiApplication>

#include <cstdio>

#include "art_common.h"
#include "art_pictures.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  if (args.isEmpty()) {
    std::fprintf(stderr, "usage: make-art RESOURCES [--preview OUTDIR]\n");
    return 2;
  }
  for (const char* family : {"DejaVu Serif", "Liberation Sans"}) {
    if (!QFontDatabase::families().contains(family)) {
      std::fprintf(stderr, "font %s is missing (fonts-dejavu-extra, fonts-liberation)\n", family);
      return 1;
    }
  }
  art::SetRoot(args[0]);
  if (args.size() == 3 && args[1] == "--preview") return art::MakePreviews(args[2]);
  art::MakeMainWindow();
  art::MakeSquareTextures();
  art::MakeNewGameDialog();
  art::MakeDialogs();
  art::MakeAppPictures();
  return 0;
}
