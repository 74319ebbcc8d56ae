// The MPEG-2 processing loop's steps.
#include "containers/mpeg2/mpeg2_processing.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "containers/mpeg2/mpeg2_worker.h"
#include "core/messages.h"
#include "filters/deinterlace.h"
#include "filters/resize.h"
#include "filters/retiming.h"
#include "filters/validate_frame_size.h"
#include "modes/mode_messages.h"

namespace kelvo {
namespace {

BufferPtr<uint8_t> allocFrame() {
  return BufferPtr<uint8_t>(static_cast<uint8_t*>(std::malloc(kFrameBytes)));
}

}  // namespace

Mpeg2ProcessingLoop::Mpeg2ProcessingLoop(ModeContext& ctx, CadenceState& cadence,
                                         DecodedFrameOutput& output,
                                         const Mpeg2ProcessingSetup& setup,
                                         const YuvCoefficients& colours)
    : ctx_(ctx), cadence_(cadence), output_(output), setup_(setup), colours_(colours) {}

Mpeg2ProcessingLoop::~Mpeg2ProcessingLoop() = default;

bool Mpeg2ProcessingLoop::beginRun(const Mpeg2SequenceInfo& sequence) {
  FrameStore& fs = ctx_.frames;
  framesIn_ = groupIndex_ = framesOut_ = stretches_ = samples_ = 0;
  fieldOrderKnown_ = false;
  failed_ = false;
  width_ = sequence.width;
  height_ = sequence.height;
  if (!fs.allocated) {
    errorBox(kMsgNoMemory);
    failed_ = true;
    return false;
  }
  if (width_ <= 0 || height_ <= 0 || static_cast<size_t>(width_) * height_ * 3 > kFrameBytes) {
    // The frame stores hold 3,072,000 pixels: a larger picture is refused, not cut.
    errorBox("Cannot process this MPEG-2 stream: its pictures of " + std::to_string(width_) + " x " +
             std::to_string(height_) + " are larger than the frame stores hold");
    failed_ = true;
    return false;
  }
  if (!picture_) picture_ = allocFrame();
  if (!resized_) resized_ = allocFrame();
  if (!picture_ || !resized_) {
    errorBox(kMsgNoMemory);
    failed_ = true;
    return false;
  }
  setRgbMode(fs);
  if (!validateFrameSize(fs, ctx_.options, ctx_.source, height_, width_, width_ * 3)) {
    failed_ = true;
    return false;
  }
  fs.rowStride = width_;
  return true;
}

void Mpeg2ProcessingLoop::bindWindow(int slots) {
  FrameStore& fs = ctx_.frames;
  setRgbMode(fs);
  fs.rowStride = width_;
  fs.clipWidth = width_;
  fs.clipHeight = height_;
  fs.reloadWorkingSize();
  for (int s = 0; s < kWindowSlots; ++s) fs.window[s] = s < slots ? fs.auxWindow[s] : nullptr;
}

bool Mpeg2ProcessingLoop::moveStretches(int count) {
  for (int k = 0; k < count; ++k) {
    // Stretch s ends at floor((s + 1) * 48000 * duration / scale) samples.
    const int64_t end = (stretches_ + 1) * setup_.stretchNumerator / setup_.stretchDenominator;
    const int64_t n = end - samples_;
    ++stretches_;
    samples_ = end;
    if (ctx_.sound.copy && n > 0 && ctx_.sound.copy(n) == 0) {
      failed_ = true;
      return false;
    }
  }
  return true;
}

bool Mpeg2ProcessingLoop::writeSlot(uint8_t* frame) {
  const ProcessingOptions& o = ctx_.options;
  Image image = Image::packed(frame, width_, height_, PixelFormat::Rgb24);
  if (o.resizeEnabled && (o.resizeWidth != width_ || o.resizeHeight != height_)) {
    std::memcpy(resized_.get(), frame, static_cast<size_t>(width_) * height_ * 3);
    if (resize(ctx_.frames, resized_.get(), o.resizeWidth, width_, o.resizeHeight, height_, false))
      image = Image::packed(resized_.get(), o.resizeWidth, o.resizeHeight, PixelFormat::Rgb24);
  }
  if (ctx_.hooks.showFrame) frameToDisplay(ctx_.frames, image, ctx_.hooks.showFrame);
  if (!output_.write(image)) {
    failed_ = true;
    return false;
  }
  ++framesOut_;
  return true;
}

bool Mpeg2ProcessingLoop::deinterlaceStep(bool last) {
  FrameStore& fs = ctx_.frames;
  const size_t bytes = static_cast<size_t>(width_) * height_ * 3;
  if (!last && framesIn_ == 0) {
    // The first picture fills the window; it is output with the next one as its neighbour.
    for (int s = 0; s < 3; ++s) std::memcpy(fs.auxWindow[s], picture_.get(), bytes);
    return true;
  }
  std::memcpy(fs.auxWindow[1], fs.auxWindow[2], bytes);
  if (!last) std::memcpy(fs.auxWindow[2], picture_.get(), bytes);
  bindWindow(3);
  // The first and the last picture have only one true neighbour.
  progressiveFrameStep(fs, ctx_.options, width_, height_, framesIn_ == 1 || last ? 1 : 0);
  return writeSlot(fs.auxWindow[1]) && moveStretches(1);
}

int Mpeg2ProcessingLoop::groupStep(int64_t i, OutputList& out) {
  FrameStore& fs = ctx_.frames;
  const size_t bytes = static_cast<size_t>(width_) * height_ * 3;
  auto put = [&](int slot) { std::memcpy(fs.auxWindow[slot], picture_.get(), bytes); };
  if (i < 6) {
    put(static_cast<int>(i) + 1);
    if (i == 0) put(0);
    if (i == 4) put(7);
  } else {
    switch (i % 5) {
      case 1:
        std::memcpy(fs.auxWindow[0], fs.auxWindow[7], bytes);
        std::memcpy(fs.auxWindow[1], fs.auxWindow[6], bytes);
        put(2);
        break;
      case 2:
        put(3);
        break;
      case 3:
        put(4);
        break;
      case 4:
        put(5);
        put(7);
        break;
      default:
        put(6);
        break;
    }
  }
  if (i == 0 || i % 5 != 0) return 0;
  bindWindow(kWindowSlots);
  FrameWindow images{};
  for (int s = 0; s < kWindowSlots; ++s) images[s] = fs.auxWindow[s];
  const ProcessingOptions& o = ctx_.options;
  if (!o.remove32 && !o.remove2332) {
    convert60iTo24pGroup(fs, o, images, out, fieldOrder_);
    return 4;
  }
  return detectCadence(fs, o, cadence_, images, out, kCadenceParityMovie);
}

void Mpeg2ProcessingLoop::report(int64_t bytesRead, int64_t totalBytes) {
  if (!setup_.showProgress) return;
  char text[96];
  std::snprintf(text, sizeof text,
                cadence_.passCounter == 2 ? kMpeg2PrePassFrameText : kMpeg2ProcessingFrameText,
                static_cast<int>(framesIn_ + 1));
  const int percent = totalBytes > 0 ? static_cast<int>(bytesRead * 100 / totalBytes) : 0;
  ctx_.job.setProgress(text, percent);
  if (ctx_.hooks.progressChanged) ctx_.hooks.progressChanged();
}

bool Mpeg2ProcessingLoop::processFrame(const Mpeg2Frame& frame) {
  convertMpeg2Picture(*frame.picture, colours_, picture_.get(), static_cast<size_t>(width_) * 3,
                      RgbLayout::TopDownRgb, height_);
  bool ok = true;
  switch (setup_.mode) {
    case kMpeg2Deinterlace:
      ok = deinterlaceStep(false);
      break;
    case kMpeg2To24p:
    case kMpeg2Remove32:
    case kMpeg2Remove2332: {
      OutputList out{};
      int ready = 0;
      if (cadenceFlags_.filmFlagCount() > 0) {
        // The stream's own cadence: its frames are the film's, four to a group.
        const int slot = static_cast<int>(framesIn_ & 3);
        std::memcpy(ctx_.frames.auxWindow[slot], picture_.get(), static_cast<size_t>(width_) * height_ * 3);
        if (slot == 3) {
          out = {0, 1, 2, 3};
          ready = 4;
        }
      } else {
        ready = groupStep(groupIndex_++, out);
      }
      for (int k = 0; k < ready && ok; ++k) {
        ok = writeSlot(ctx_.frames.auxWindow[out[k]]);
        // Paced for the eye only while a window shows the frames.
        if (ok && ctx_.hooks.showFrame) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      if (ok && ready == 4) ok = moveStretches(5);
      break;
    }
    default:
      ok = writeSlot(picture_.get()) && moveStretches(1);
      break;
  }
  report(frame.bytesRead, frame.totalBytes);
  ++framesIn_;
  return ok;
}

bool Mpeg2ProcessingLoop::takeFrame(const Mpeg2Frame& frame) {
  if (failed_) return false;
  const Mpeg2Picture& p = *frame.picture;
  if (p.width != width_ || p.height != height_) return true;  // a picture of another size: passed over
  if (!fieldOrderKnown_) {
    fieldOrder_ = p.topFieldFirst ? kUpperFieldFirst : kLowerFieldFirst;
    fieldOrderKnown_ = true;
  }
  lastBytes_ = frame.bytesRead;
  totalBytes_ = frame.totalBytes;
  while (ctx_.job.pauseRequest && !ctx_.job.stopRequest)
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  if (ctx_.job.stopRequest) return false;
  const Mpeg2PictureMark mark = cadenceFlags_.take(frame.index, frame.fieldFlags);
  int times = 1;
  if (setup_.parityBalance) times = mark == Mpeg2PictureMark::kDrop ? 0 : mark == Mpeg2PictureMark::kRepeat ? 2 : 1;
  for (int k = 0; k < times; ++k)
    if (!processFrame(frame)) return false;
  return true;
}

void Mpeg2ProcessingLoop::endRun(int endCode) {
  if (failed_ || ctx_.job.stopRequest || (endCode != kMpeg2EndOfData && endCode != kMpeg2PastRange))
    return;
  if (setup_.mode == kMpeg2Deinterlace && framesIn_ > 0) {
    deinterlaceStep(true);
  } else if ((setup_.mode == kMpeg2To24p || setup_.mode == kMpeg2Remove32 ||
              setup_.mode == kMpeg2Remove2332) &&
             cadenceFlags_.filmFlagCount() == 0 && groupIndex_ >= 5 && groupIndex_ % 5 == 0) {
    // A whole group waits for the frame after it: its last frame stands in.
    FrameStore& fs = ctx_.frames;
    std::memcpy(picture_.get(), fs.auxWindow[5],
                static_cast<size_t>(width_) * height_ * 3);
    OutputList out{};
    const int ready = groupStep(groupIndex_++, out);
    bool ok = true;
    for (int k = 0; k < ready && ok; ++k) ok = writeSlot(fs.auxWindow[out[k]]);
    if (ok && ready == 4) moveStretches(5);
  }
}

}  // namespace kelvo
