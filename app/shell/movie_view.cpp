#include "app/shell/movie_view.h"

#include <QLayout>
#include <QPainter>
#include <QScreen>
#include <algorithm>
#include <cstdint>

namespace kelvo {

QSize fittedViewSize(QSize picture, QSize chrome, QSize available) {
  if (picture.isEmpty()) return picture;
  const QSize room(std::max(available.width() - chrome.width(), 1),
                   std::max(available.height() - chrome.height(), 1));
  if (picture.width() <= room.width() && picture.height() <= room.height()) return picture;
  return picture.scaled(room, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

QSize displaySize(int width, int height, PixelAspect aspect) {
  if (width <= 0 || height <= 0) return {};
  if (!aspect.known() || aspect.h == aspect.v) return {width, height};
  const int64_t w = (int64_t{width} * aspect.h * 2 + aspect.v) / (int64_t{aspect.v} * 2);
  return {static_cast<int>(std::clamp<int64_t>(w, 1, 16 * int64_t{width})), height};
}

MovieView::MovieView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("movieView"));
  // Small enough that a window fitted to a large movie on a small screen can hold it; the
  // size a movie wants is the size hint.
  setMinimumSize(160, 120);
}

QSize MovieView::sizeHint() const { return wanted_; }

void MovieView::setPicture(const QImage& picture) {
  picture_ = picture;
  update();
}

void MovieView::clear() {
  picture_ = QImage();
  update();
}

void MovieView::setFrameSize(int width, int height, PixelAspect aspect) {
  if (width <= 0 || height <= 0) return;
  aspect_ = aspect;
  display_ = displaySize(width, height, aspect);
  fitWindow();
}

void MovieView::setZoom(ViewZoom zoom) {
  zoom_ = zoom;
  fitWindow();
  update();
}

void MovieView::fitWindow() {
  if (display_.isEmpty()) return;
  QWidget* top = window();
  // What the window adds around the view: its menu bar (from the layout, which holds even
  // before the window was first shown) and the window manager's frame once it has one.
  QSize chrome(0, 0);
  if (top != this && top->layout() != nullptr) chrome = top->sizeHint() - wanted_;
  chrome = chrome.expandedTo(QSize(0, 0));
  const QSize frame = (top->frameGeometry().size() - top->size()).expandedTo(QSize(0, 0));
  const QScreen* screen = top->screen();
  const QRect available = screen != nullptr ? screen->availableGeometry() : QRect();
  const QSize target =
      zoom_ == ViewZoom::ActualSize || available.isEmpty()
          ? display_
          : fittedViewSize(display_, chrome + frame + QSize(0, roomBelow_), available.size());
  wanted_ = target;
  updateGeometry();
  resize(target);
  if (top == this) return;
  if (top->layout() == nullptr) {
    top->adjustSize();
    return;
  }
  top->resize(target + chrome);
  // A window that now reaches past the screen's edge is moved back onto it where it can be.
  if (top->isVisible() && !available.isEmpty()) {
    QRect outer = top->frameGeometry();
    if (outer.right() > available.right()) outer.moveRight(available.right());
    if (outer.bottom() > available.bottom()) outer.moveBottom(available.bottom());
    if (outer.left() < available.left()) outer.moveLeft(available.left());
    if (outer.top() < available.top()) outer.moveTop(available.top());
    if (outer.topLeft() != top->frameGeometry().topLeft()) top->move(outer.topLeft());
  }
}

QRect MovieView::pictureRect() const {
  if (picture_.isNull()) return {};
  const QSize shown = displaySize(picture_.width(), picture_.height(), aspect_);
  if (zoom_ == ViewZoom::ActualSize) return {QPoint(0, 0), shown};
  return {QPoint(0, 0), shown.scaled(size(), Qt::KeepAspectRatio)};
}

void MovieView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  if (picture_.isNull()) return;
  const QRect target = pictureRect();
  if (target.size() == picture_.size()) {
    painter.drawImage(target.topLeft(), picture_);
    return;
  }
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(target, picture_);
}

}  // namespace kelvo
