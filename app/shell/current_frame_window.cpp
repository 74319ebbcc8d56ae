#include "app/shell/current_frame_window.h"

#include <QPainter>
#include <QScreen>

#include "app/shell/movie_view.h"

namespace kelvo {

CCurrentFrameWnd::CCurrentFrameWnd(QWidget* parent, std::function<bool()> shouldShow)
    : QWidget(parent, Qt::Window), shouldShow_(std::move(shouldShow)) {
  setObjectName(QStringLiteral("currentFrame"));
  setWindowTitle(QStringLiteral("Current Frame"));
  setGeometry(360, 360, 720, 576);
  connect(&frames_, &FrameHandoff::frameReady, this, [this] {
    picture_ = frames_.take();
    fitToPicture();
    if (!isVisible() && shouldShow_ && shouldShow_()) show();
    update();
  }, Qt::QueuedConnection);
}

void CCurrentFrameWnd::fitToPicture() {
  if (picture_.isNull() || picture_.size() == shownFor_) return;
  shownFor_ = picture_.size();
  // The picture's own size, or as large as the screen holds (then scaled when painted).
  QSize target = shownFor_;
  if (const QScreen* s = screen()) {
    const QSize frame = (frameGeometry().size() - size()).expandedTo(QSize(0, 0));
    target = fittedViewSize(shownFor_, frame, s->availableGeometry().size());
  }
  resize(target);
}

ShowFrameFn CCurrentFrameWnd::previewHook() {
  FrameHandoff* frames = &frames_;
  return [frames](int width, int height, const uint8_t* bgr) {
    if (width > 0 && height > 0 && bgr != nullptr) frames->offerBottomUpBgr(width, height, bgr);
  };
}

void CCurrentFrameWnd::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  if (picture_.isNull()) return;
  if (picture_.size() == size()) {
    painter.drawImage(0, 0, picture_);
    return;
  }
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(QRect(QPoint(0, 0), picture_.size().scaled(size(), Qt::KeepAspectRatio)),
                    picture_);
}

}  // namespace kelvo
