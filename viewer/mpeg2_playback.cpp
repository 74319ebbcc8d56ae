#include "viewer/mpeg2_playback.h"

#include <chrono>
#include <thread>

#include "containers/mpeg2/mpeg2_worker.h"
#include "core/messages.h"
#include "platform/decoders/mpeg2_yuv_rgb.h"

namespace kelvo {

PixelAspect mpeg2PixelAspect(const Mpeg2SequenceInfo& sequence) {
  int w = 0, h = 0;  // the picture's display aspect
  switch (sequence.aspectCode) {
    case 2:
      w = 4, h = 3;
      break;
    case 3:
      w = 16, h = 9;
      break;
    case 4:
      w = 221, h = 100;
      break;
    default:
      return {};
  }
  return pixelAspectFor(DisplayAspect{w, h}, sequence.width, sequence.height);
}

Mpeg2Playback::Mpeg2Playback(Mpeg2Worker& worker, PlaybackDisplay& display, PlaybackClock& clock,
                             WaitFn wait)
    : worker_(worker), display_(display), clock_(clock), wait_(std::move(wait)) {
  if (!wait_) {
    wait_ = [](const std::function<bool()>& done) {
      while (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
  }
}

Mpeg2Playback::~Mpeg2Playback() {
  if (!ownsRun_) return;
  worker_.setPaused(false);
  worker_.requestStop();
  worker_.join();
  worker_.setConsumer(nullptr);
}

void Mpeg2Playback::prepareRun() {
  // The last run has ended (the worker is not running); its thread is joined before the next
  // run's settings are made, so the two never touch them at once.
  worker_.join();
  worker_.setConsumer(this);
  worker_.setAudioOutput(nullptr);
  worker_.setProcessingMode(kMpeg2Idle);
  ownsRun_ = true;
}

bool Mpeg2Playback::open() {
  prepareRun();
  pacing_ = false;
  holdAfter_ = false;
  return worker_.start(kMpeg2PlayFromStart);
}

void Mpeg2Playback::playPause() {
  if (worker_.running()) {
    worker_.setPaused(!worker_.paused());
    return;
  }
  prepareRun();
  pacing_ = true;
  holdAfter_ = false;
  worker_.startProcessing();
}

void Mpeg2Playback::stepForward() {
  if (worker_.running()) {
    // The held frame goes out and the run holds again behind it.
    holdAfter_ = true;
    worker_.setPaused(false);
    return;
  }
  prepareRun();
  pacing_ = true;
  holdAfter_ = true;
  worker_.startProcessing();
}

void Mpeg2Playback::sliderMoved(int position) {
  if (worker_.running()) {
    stop();
    return;
  }
  prepareRun();
  pacing_ = false;
  holdAfter_ = false;
  worker_.seek(position);
}

void Mpeg2Playback::stop() {
  if (!ownsRun_) return;  // the worker runs for someone else (a job), or not at all
  if (worker_.running()) {
    if (MessageSink* sink = currentMessageSink()) sink->showNotice(kMpeg2StopHandshakeText, false);
    worker_.setPaused(false);
    worker_.requestStop();
    wait_([this] { return !worker_.running(); });
  }
  worker_.join();
  worker_.setConsumer(nullptr);
  ownsRun_ = false;
}

void Mpeg2Playback::waitForRun() {
  wait_([this] { return !worker_.running(); });
  worker_.join();
}

bool Mpeg2Playback::beginRun(const Mpeg2SequenceInfo& sequence) {
  rate_ = sequence.frameRateNum > 0 ? static_cast<uint32_t>(sequence.frameRateNum) : 0;
  scale_ = sequence.frameRateDen > 0 ? static_cast<uint32_t>(sequence.frameRateDen) : 0;
  haveLastFrame_ = false;
  display_.resizeView(sequence.codedWidth(), sequence.codedHeight(), mpeg2PixelAspect(sequence));
  return true;
}

bool Mpeg2Playback::takeFrame(const Mpeg2Frame& frame) {
  // A held run that is stopped lets its next frame go: it is not shown.
  if (worker_.stopRequested()) return false;
  const Mpeg2Picture& p = *frame.picture;
  if (!playablePictureSize(p.width, p.height)) return false;
  const size_t rowBytes = static_cast<size_t>(p.width) * 3;
  const size_t bytes = rowBytes * static_cast<size_t>(p.height);
  if (rgb_.size() < bytes) rgb_.resize(bytes);  // only a larger picture than any before
  convertMpeg2Picture(p, worker_.colours(), rgb_.data(), rowBytes, RgbLayout::TopDownRgb,
                      p.height);
  PlaybackPicture picture;
  picture.data = rgb_.data();
  picture.width = p.width;
  picture.height = p.height;
  picture.rowBytes = static_cast<int>(rowBytes);
  picture.layout = PictureLayout::Rgb24;
  display_.paint(picture);
  if (frame.totalBytes > 0)
    display_.setSlider(static_cast<int>(frame.bytesRead * 100 / frame.totalBytes));

  if (holdAfter_.exchange(false)) {
    worker_.setPaused(true);  // the worker holds the next frame until a step or "|>"
  } else if (pacing_) {
    const uint32_t now = clock_.nowMs();
    if (haveLastFrame_) {
      const int64_t wait = frameWaitMs(rate_, scale_, elapsedMs(lastFrameMs_, now));
      if (wait > 0) clock_.sleepMs(wait);
    }
    lastFrameMs_ = clock_.nowMs();
    haveLastFrame_ = true;
  }
  return !worker_.stopRequested();
}

}  // namespace kelvo
