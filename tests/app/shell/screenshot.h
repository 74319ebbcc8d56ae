// Saves a window's picture when KELVO_SCREENSHOT_DIR names a folder, for looking at the windows
// of an offscreen run. Without the variable nothing is written.
#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>
#include <cstdlib>

namespace kelvo::test {

// The window's picture; also saved as <dir>/<name>.png when the variable is set.
inline QPixmap screenshot(QWidget& window, const char* name) {
  window.adjustSize();
  QPixmap picture = window.grab();
  if (const char* dir = std::getenv("KELVO_SCREENSHOT_DIR"); dir != nullptr && *dir != '\0') {
    picture.save(QString::fromLocal8Bit(dir) + "/" + name + ".png");
  }
  return picture;
}

}  // namespace kelvo::test
