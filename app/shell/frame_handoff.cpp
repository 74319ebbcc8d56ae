#include "app/shell/frame_handoff.h"

#include <utility>

namespace kelvo {

void copyPicture(const PlaybackPicture& p, QImage& dst) {
  if (dst.width() != p.width || dst.height() != p.height || dst.format() != QImage::Format_RGB888)
    dst = QImage(p.width, p.height, QImage::Format_RGB888);
  if (dst.isNull() || p.data == nullptr) return;
  for (int y = 0; y < p.height; ++y) {
    const int srcRow = p.bottomUp ? p.height - 1 - y : y;
    const uint8_t* s = p.data + static_cast<size_t>(srcRow) * static_cast<size_t>(p.rowBytes);
    uchar* d = dst.scanLine(y);
    switch (p.layout) {
      case PictureLayout::Rgb24:
        std::copy(s, s + 3 * p.width, d);
        break;
      case PictureLayout::Bgr24:
        for (int x = 0; x < p.width; ++x, s += 3, d += 3) {
          d[0] = s[2];
          d[1] = s[1];
          d[2] = s[0];
        }
        break;
      case PictureLayout::Bgrx32:
        for (int x = 0; x < p.width; ++x, s += 4, d += 3) {
          d[0] = s[2];
          d[1] = s[1];
          d[2] = s[0];
        }
        break;
    }
  }
}

void FrameHandoff::offer(const PlaybackPicture& picture) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    copyPicture(picture, pending_);
    hasPending_ = true;
  }
  offered_.fetch_add(1, std::memory_order_relaxed);
  wake();
}

void FrameHandoff::offerBottomUpBgr(int width, int height, const uint8_t* bgr) {
  PlaybackPicture p;
  p.data = bgr;
  p.width = width;
  p.height = height;
  p.rowBytes = width * 3;
  p.layout = PictureLayout::Bgr24;
  p.bottomUp = true;
  offer(p);
}

void FrameHandoff::wake() {
  if (wakePending_.exchange(true)) return;
  emit frameReady();
}

const QImage& FrameHandoff::take() {
  wakePending_.store(false);
  std::lock_guard<std::mutex> lock(mutex_);
  if (hasPending_) {
    std::swap(pending_, shown_);
    hasPending_ = false;
  }
  return shown_;
}

}  // namespace kelvo
