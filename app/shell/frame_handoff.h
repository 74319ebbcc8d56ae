// Pictures handed from a worker or playback thread to the user-interface thread.
//
// The sending thread copies its picture into the pending image under a mutex and, unless a
// wake-up is already on its way, emits frameReady, which reaches the receiver through a queued
// connection. The receiver takes the latest picture: frames that arrive while one waits replace
// it, so a slow user interface skips frames and never holds up the sender. The two images are
// swapped, not copied, so after the first frames nothing is allocated.
#pragma once

#include <QImage>
#include <QObject>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "viewer/playback_source.h"

namespace kelvo {

class FrameHandoff : public QObject {
  Q_OBJECT

 public:
  explicit FrameHandoff(QObject* parent = nullptr) : QObject(parent) {}

  // Any thread: copies picture as the latest one.
  void offer(const PlaybackPicture& picture);
  // Any thread: the same for bottom-up B, G, R rows of width x height.
  void offerBottomUpBgr(int width, int height, const uint8_t* bgr);
  // Receiver's thread: the latest picture (null before the first); it stays valid until the
  // next take.
  const QImage& take();
  // Pictures offered so far.
  int64_t offered() const { return offered_.load(std::memory_order_relaxed); }

 signals:
  void frameReady();

 private:
  void wake();

  std::mutex mutex_;
  QImage pending_;          // guarded by mutex_
  bool hasPending_ = false; // guarded by mutex_
  QImage shown_;            // the receiver's
  std::atomic<bool> wakePending_{false};
  std::atomic<int64_t> offered_{0};
};

// Copies picture into dst (RGB888, top-down), reallocating dst only when its size differs.
void copyPicture(const PlaybackPicture& picture, QImage& dst);

}  // namespace kelvo
