// kelvo-make-welcome OUT.jpg: draws the welcome picture and writes it as a JPEG file. Run by
// the build; the picture is installed beside the program.
#include <QGuiApplication>
#include <cstdio>

#include "app/shell/welcome_picture.h"

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: kelvo-make-welcome OUT.jpg\n");
    return 2;
  }
  const QImage picture = kelvo::drawWelcomePicture();
  if (!picture.save(QString::fromLocal8Bit(argv[1]), "JPEG", 90)) {
    std::fprintf(stderr, "kelvo-make-welcome: could not write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
