#include "app/shell/welcome_picture.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>

namespace kelvo {

QImage drawWelcomePicture() {
  QImage picture(kWelcomeWidth, kWelcomeHeight, QImage::Format_RGB888);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, kWelcomeHeight);
  sky.setColorAt(0.0, QColor(24, 32, 56));
  sky.setColorAt(1.0, QColor(88, 52, 40));
  p.fillRect(picture.rect(), sky);

  // A strip of film along the top and the bottom.
  p.setPen(Qt::NoPen);
  for (int y : {24, kWelcomeHeight - 64}) {
    p.setBrush(QColor(16, 16, 16));
    p.drawRect(0, y, kWelcomeWidth, 40);
    p.setBrush(QColor(220, 210, 190));
    for (int x = 12; x < kWelcomeWidth; x += 36) p.drawRoundedRect(x, y + 12, 18, 16, 3, 3);
  }

  p.setPen(QColor(245, 240, 230));
  QFont title(QStringLiteral("Sans"), 44, QFont::Bold);
  p.setFont(title);
  p.drawText(QRect(0, 120, kWelcomeWidth, 90), Qt::AlignCenter, QStringLiteral("Quorvid Kelvo"));
  QFont line(QStringLiteral("Sans"), 17);
  p.setFont(line);
  p.drawText(QRect(0, 220, kWelcomeWidth, 40), Qt::AlignCenter,
             QStringLiteral("Interlaced video in, film-like progressive video out"));
  p.setPen(QColor(250, 210, 120));
  p.drawText(QRect(0, 300, kWelcomeWidth, 40), Qt::AlignCenter,
             QStringLiteral("Drop a movie file into this window, or choose File > Open"));
  p.end();
  return picture;
}

}  // namespace kelvo
