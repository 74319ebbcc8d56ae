// The MPEG-2 processing loop's steps.
#include "containers/mpeg2/mpeg2_processing.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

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

bool groupMode(int mode) {
  return mode == kMpeg2To24p || mode == kMpeg2Remove32 || mode == kMpeg2Remove2332;
}

}  // namespace

Mpeg2ProcessingLoop::Mpeg2ProcessingLoop(ModeContext& ctx, CadenceState& cadence,
                                         DecodedFrameOutput& output,
                                         const Mpeg2ProcessingSetup& setup,
                                         const YuvCoefficients& colours)
    : ctx_(ctx), cadence_(cadence), output_(output), setup_(setup), colours_(colours) {}

Mpeg2ProcessingLoop::~Mpeg2ProcessingLoop() {
  drain();
  finishLanes();
}

bool Mpeg2ProcessingLoop::beginRun(const Mpeg2SequenceInfo& sequence) {
  drain();
  finishLanes();
  FrameStore& fs = ctx_.frames;
  framesIn_ = groupIndex_ = framesOut_ = stretches_ = samples_ = 0;
  fieldOrderKnown_ = false;
  failed_ = false;
  head_ = count_ = 0;
  closing_ = false;
  width_ = sequence.width;
  height_ = sequence.height;
  if (!fs.allocated) {
    errorBox(kMsgNoMemory);
    fail();
    return false;
  }
  if (width_ <= 0 || height_ <= 0 || static_cast<size_t>(width_) * height_ * 3 > kFrameBytes) {
    // The frame stores hold 3,072,000 pixels: a larger picture is refused, not cut.
    errorBox("Cannot process this MPEG-2 stream: its pictures of " + std::to_string(width_) +
             " x " + std::to_string(height_) + " are larger than the frame stores hold");
    fail();
    return false;
  }
  for (int k = 0; k < kRing; ++k) {
    if (!ringStorage_[k]) ringStorage_[k] = allocFrame();
    if (!ringStorage_[k]) {
      errorBox(kMsgNoMemory);
      fail();
      return false;
    }
    ring_[k] = Pending{};
    ring_[k].picture = ringStorage_[k].get();
  }
  for (int s = 0; s < 3; ++s) dw_[s] = fs.auxWindow[s];
  laneCount_ = output_.lanes() < kMaxLanes ? output_.lanes() : kMaxLanes;
  if (laneCount_ < 1) laneCount_ = 1;
  for (int k = 0; k < laneCount_; ++k) {
    Lane& lane = lanes_[k];
    if (!lane.storage) lane.storage = allocFrame();
    lane.frame = lane.storage.get();
    if (!lane.scratchTemp) lane.scratchTemp = allocFrame();
    if (!lane.storage || !lane.scratchTemp) {
      errorBox(kMsgNoMemory);
      fail();
      return false;
    }
    lane.scratch.tempFrame = lane.scratchTemp.get();
    lane.scratch.cpu = fs.cpu;
    lane.full = false;
  }
  nextSeq_ = nextWrite_ = 0;
  lanesClosing_ = false;
  setRgbMode(fs);
  if (!validateFrameSize(fs, ctx_.options, ctx_.source, height_, width_, width_ * 3)) {
    fail();
    return false;
  }
  fs.rowStride = width_;
  // The conversion of each picture is shared by a few threads (up to four bands).
  const unsigned cores = std::thread::hardware_concurrency();
  bands_.start(cores >= 8 ? 3 : cores >= 4 ? 1 : 0);
  try {
    for (int k = 0; k < laneCount_; ++k) laneThreads_.emplace_back([this, k] { laneThread(k); });
    thread_ = std::thread([this] { processingThread(); });
  } catch (...) {
    // No thread could be made: the standard library's one report by exception.
    errorBox(kMsgNoMemory);
    fail();
    return false;
  }
  return true;
}

void Mpeg2ProcessingLoop::bindWindow(const std::array<uint8_t*, kWindowSlots>& slots, int count) {
  FrameStore& fs = ctx_.frames;
  setRgbMode(fs);
  fs.rowStride = width_;
  fs.clipWidth = width_;
  fs.clipHeight = height_;
  fs.reloadWorkingSize();
  for (int s = 0; s < kWindowSlots; ++s) fs.window[s] = s < count ? slots[s] : nullptr;
}

bool Mpeg2ProcessingLoop::moveStretches(int count) {
  for (int k = 0; k < count; ++k) {
    // Stretch s ends at floor((s + 1) * 48000 * duration / scale) samples.
    const int64_t end = (stretches_ + 1) * setup_.stretchNumerator / setup_.stretchDenominator;
    const int64_t n = end - samples_;
    ++stretches_;
    samples_ = end;
    if (ctx_.sound.copy && n > 0 && ctx_.sound.copy(n) == 0) {
      fail();
      return false;
    }
  }
  return true;
}

bool Mpeg2ProcessingLoop::handToLane(const uint8_t* copyFrom, uint8_t** take) {
  Lane* lane = nullptr;
  {
    std::unique_lock<std::mutex> lock(laneMutex_);
    lane = &lanes_[nextSeq_ % laneCount_];
    laneChanged_.wait(lock, [&] { return !lane->full || failed(); });
    if (failed()) return false;
  }
  // An empty lane is the handing thread's until it is marked full.
  if (take) {
    std::swap(lane->frame, *take);
  } else {
    std::memcpy(lane->frame, copyFrom, static_cast<size_t>(width_) * height_ * 3);
  }
  {
    std::lock_guard<std::mutex> lock(laneMutex_);
    lane->seq = nextSeq_++;
    lane->full = true;
  }
  laneChanged_.notify_all();
  return true;
}

// A lane: resizes its frame in place when resizing is on, shows it, encodes it and appends it
// when its turn comes.
void Mpeg2ProcessingLoop::laneThread(int index) {
  Lane& lane = lanes_[index];
  const ProcessingOptions& o = ctx_.options;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(laneMutex_);
      laneChanged_.wait(lock, [&] { return lane.full || lanesClosing_; });
      if (!lane.full) return;
    }
    bool ok = !failed();
    const uint8_t* data = nullptr;
    size_t size = 0;
    Image image = Image::packed(lane.frame, width_, height_, PixelFormat::Rgb24);
    if (ok) {
      if (o.resizeEnabled && (o.resizeWidth != width_ || o.resizeHeight != height_) &&
          resize(lane.scratch, lane.frame, o.resizeWidth, width_, o.resizeHeight, height_, false))
        image = Image::packed(lane.frame, o.resizeWidth, o.resizeHeight, PixelFormat::Rgb24);
      ok = output_.encode(index, image, data, size);
    }
    {
      std::unique_lock<std::mutex> lock(laneMutex_);
      laneChanged_.wait(lock, [&] { return nextWrite_ == lane.seq || failed(); });
    }
    // The lane whose turn it is appends alone.
    if (ok && !failed()) {
      if (ctx_.hooks.showFrame) frameToDisplay(lane.scratch, image, ctx_.hooks.showFrame);
      ok = output_.writeEncoded(data, size);
      if (ok) framesOut_.fetch_add(1, std::memory_order_relaxed);
    }
    if (!ok) fail();
    {
      std::lock_guard<std::mutex> lock(laneMutex_);
      lane.full = false;
      if (nextWrite_ == lane.seq) ++nextWrite_;
    }
    laneChanged_.notify_all();
  }
}

void Mpeg2ProcessingLoop::finishLanes() {
  {
    std::unique_lock<std::mutex> lock(laneMutex_);
    laneChanged_.wait(lock, [&] {
      for (int k = 0; k < laneCount_; ++k)
        if (lanes_[k].full) return false;
      return true;
    });
    lanesClosing_ = true;
  }
  laneChanged_.notify_all();
  for (std::thread& t : laneThreads_) t.join();
  laneThreads_.clear();
}

// p is the next picture, or null at the end of the data. Its buffer changes places with the
// window's spent one, unless the picture is handed over twice (then it is copied).
bool Mpeg2ProcessingLoop::deinterlaceStep(Pending* p) {
  FrameStore& fs = ctx_.frames;
  const size_t bytes = static_cast<size_t>(width_) * height_ * 3;
  if (p && framesIn_ == 0) {
    // The first picture fills the window; it is output with the next one as its neighbour.
    for (int s = 0; s < 3; ++s) std::memcpy(dw_[s], p->picture, bytes);
    return true;
  }
  // The window moves on: the current picture becomes the one waiting as next.
  std::swap(dw_[1], dw_[2]);
  if (p && p->times == 1) {
    std::swap(dw_[2], p->picture);
  } else if (p) {
    std::memcpy(dw_[2], p->picture, bytes);
  } else {
    std::memcpy(dw_[2], dw_[1], bytes);
  }
  bindWindow({dw_[0], dw_[1], dw_[2]}, 3);
  // The first and the last picture have only one true neighbour.
  progressiveFrameStep(fs, ctx_.options, width_, height_, framesIn_ == 1 || !p ? 1 : 0);
  // The written frame is spent: its buffer goes to the lane, the lane's comes back.
  return takeSlot(dw_[1]) && moveStretches(1);
}

int Mpeg2ProcessingLoop::groupStep(int64_t i, const uint8_t* picture, OutputList& out) {
  FrameStore& fs = ctx_.frames;
  const size_t bytes = static_cast<size_t>(width_) * height_ * 3;
  auto put = [&](int slot) { std::memcpy(fs.auxWindow[slot], picture, bytes); };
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
  std::array<uint8_t*, kWindowSlots> slots{};
  for (int s = 0; s < kWindowSlots; ++s) slots[s] = fs.auxWindow[s];
  bindWindow(slots, kWindowSlots);
  FrameWindow images{};
  for (int s = 0; s < kWindowSlots; ++s) images[s] = fs.auxWindow[s];
  const ProcessingOptions& o = ctx_.options;
  if (!o.remove32 && !o.remove2332) {
    convert60iTo24pGroup(fs, o, images, out, fieldOrder_);
    return 4;
  }
  // The detector's parity flag names the first field by the frame width (lower first up to
  // 900 pixels, upper above, as DV and HD movies have it); the stream says its own.
  const bool narrow = width_ <= 900;
  const bool lowerFirst = fieldOrder_ == kLowerFieldFirst;
  const int parityFlag = narrow == lowerFirst ? kCadenceParityMovie : kCadenceParityMpeg2;
  return detectCadence(fs, o, cadence_, images, out, parityFlag);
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

bool Mpeg2ProcessingLoop::processFrame(Pending& p) {
  bool ok = true;
  switch (setup_.mode) {
    case kMpeg2Deinterlace:
      ok = deinterlaceStep(&p);
      break;
    case kMpeg2To24p:
    case kMpeg2Remove32:
    case kMpeg2Remove2332: {
      OutputList out{};
      int ready = 0;
      if (p.filmFlags && cadence_.passCounter == 2) {
        // The stream's own cadence needs no detection: the pre-pass of a two-pass removal has
        // nothing to learn from its frames, and writes them no more than other frames.
      } else if (p.filmFlags) {
        // The stream's own cadence: its frames are the film's, four to a group.
        const int slot = static_cast<int>(framesIn_ & 3);
        std::memcpy(ctx_.frames.auxWindow[slot], p.picture,
                    static_cast<size_t>(width_) * height_ * 3);
        if (slot == 3) {
          out = {0, 1, 2, 3};
          ready = 4;
        }
      } else {
        ready = groupStep(groupIndex_++, p.picture, out);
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
      // A picture handed over twice is copied to its lane, so the second write has it too.
      ok = (p.times > 1 ? writeSlot(p.picture) : takeSlot(p.picture)) && moveStretches(1);
      break;
  }
  report(p.bytesRead, p.totalBytes);
  ++framesIn_;
  return ok;
}

void Mpeg2ProcessingLoop::processingThread() {
  for (;;) {
    Pending* p = nullptr;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [this] { return count_ > 0 || closing_; });
      if (count_ == 0) return;
      p = &ring_[head_];
    }
    // The entry stays this thread's until it is released below.
    bool ok = !failed() && !ctx_.job.stopRequest;
    for (int k = 0; k < p->times && ok; ++k) ok = processFrame(*p);
    if (!ok && !failed()) fail();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      head_ = (head_ + 1) % kRing;
      --count_;
    }
    changed_.notify_all();
  }
}

void Mpeg2ProcessingLoop::drain() {
  bands_.stop();
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

bool Mpeg2ProcessingLoop::takeFrame(const Mpeg2Frame& frame) {
  if (failed()) return false;
  const Mpeg2Picture& pic = *frame.picture;
  if (pic.width != width_ || pic.height != height_) return true;  // another size: passed over
  if (!fieldOrderKnown_) {
    fieldOrder_ = pic.topFieldFirst ? kUpperFieldFirst : kLowerFieldFirst;
    fieldOrderKnown_ = true;
  }
  while (ctx_.job.pauseRequest && !ctx_.job.stopRequest)
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  if (ctx_.job.stopRequest) return false;
  const Mpeg2PictureMark mark = cadenceFlags_.take(frame.index, frame.fieldFlags);
  int times = 1;
  if (setup_.parityBalance)
    times = mark == Mpeg2PictureMark::kDrop ? 0 : mark == Mpeg2PictureMark::kRepeat ? 2 : 1;
  if (times == 0) return true;
  Pending* slot = nullptr;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return count_ < kRing || failed(); });
    if (failed()) return false;
    slot = &ring_[(head_ + count_) % kRing];
  }
  // Free slots are this thread's alone: the conversion runs while the processing thread works.
  struct Convert {
    const Mpeg2Picture* pic;
    const YuvCoefficients* colours;
    uint8_t* dst;
    int width, height;
  } job{&pic, &colours_, slot->picture, width_, height_};
  bands_.run(
      [](void* context, int band, int bands) {
        const Convert& j = *static_cast<const Convert*>(context);
        // Bands of whole row quartets keep each 4:2:0 field's chroma rows together.
        const int quartets = (j.height + 3) / 4;
        const int first = quartets * band / bands * 4;
        const int end = quartets * (band + 1) / bands * 4;
        convertMpeg2Rows(*j.pic, *j.colours, j.dst, static_cast<size_t>(j.width) * 3,
                         RgbLayout::TopDownRgb, j.height, first, end);
      },
      &job);
  slot->times = times;
  slot->filmFlags = cadenceFlags_.filmFlagCount() > 0;
  slot->bytesRead = frame.bytesRead;
  slot->totalBytes = frame.totalBytes;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++count_;
  }
  changed_.notify_all();
  return !failed();
}

void Mpeg2ProcessingLoop::endRun(int endCode) {
  drain();
  flushWindows(endCode);
  finishLanes();
}

void Mpeg2ProcessingLoop::flushWindows(int endCode) {
  if (failed() || ctx_.job.stopRequest ||
      (endCode != kMpeg2EndOfData && endCode != kMpeg2PastRange))
    return;
  if (setup_.mode == kMpeg2Deinterlace && framesIn_ > 0) {
    deinterlaceStep(nullptr);
  } else if (groupMode(setup_.mode) && cadenceFlags_.filmFlagCount() == 0 && groupIndex_ >= 5 &&
             groupIndex_ % 5 == 0) {
    // A whole group waits for the frame after it: its last frame stands in.
    FrameStore& fs = ctx_.frames;
    OutputList out{};
    const int ready = groupStep(groupIndex_++, fs.auxWindow[5], out);
    bool ok = true;
    for (int k = 0; k < ready && ok; ++k) ok = writeSlot(fs.auxWindow[out[k]]);
    if (ok && ready == 4) moveStretches(5);
  }
}

}  // namespace kelvo
