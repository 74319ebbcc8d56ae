#include "app/shell/movie_view.h"

#include <QPainter>

namespace kelvo {

MovieView::MovieView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("movieView"));
  setMinimumSize(720, 480);
}

void MovieView::setPicture(const QImage& picture) {
  picture_ = picture;
  update();
}

void MovieView::clear() {
  picture_ = QImage();
  update();
}

void MovieView::setFrameSize(int width, int height) {
  if (width <= 0 || height <= 0) return;
  setMinimumSize(width, height);
  resize(width, height);
  updateGeometry();
}

void MovieView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  if (!picture_.isNull()) painter.drawImage(0, 0, picture_);
}

}  // namespace kelvo
