// Saves a window's picture as <dir>/<name>.png when KELVO_SCREENSHOT_DIR names a folder, for
// looking at the windows of an offscreen run. Without the variable nothing is grabbed at all:
// grabbing converts the picture on Qt's own pooled threads, which a race checker run of the
// tests (Qt not being built for it) would report.
#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>
#include <cstdlib>

namespace kelvo::test {

// True when no picture was asked for, or when it was grabbed and saved.
inline bool screenshot(QWidget& window, const char* name) {
  const char* dir = std::getenv("KELVO_SCREENSHOT_DIR");
  if (dir == nullptr || *dir == '\0') return true;
  window.adjustSize();
  const QPixmap picture = window.grab();
  return !picture.isNull() && picture.save(QString::fromLocal8Bit(dir) + "/" + name + ".png");
}

}  // namespace kelvo::test
