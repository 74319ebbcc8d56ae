#include "app/shell/current_frame_window.h"

#include <QPainter>

namespace kelvo {

CCurrentFrameWnd::CCurrentFrameWnd(QWidget* parent, std::function<bool()> shouldShow)
    : QWidget(parent, Qt::Window), shouldShow_(std::move(shouldShow)) {
  setObjectName(QStringLiteral("currentFrame"));
  setWindowTitle(QStringLiteral("Current Frame"));
  setGeometry(360, 360, 720, 576);
  connect(&frames_, &FrameHandoff::frameReady, this, [this] {
    picture_ = frames_.take();
    if (!isVisible() && shouldShow_ && shouldShow_()) show();
    update();
  }, Qt::QueuedConnection);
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
  if (!picture_.isNull()) painter.drawImage(0, 0, picture_);
}

}  // namespace kelvo
