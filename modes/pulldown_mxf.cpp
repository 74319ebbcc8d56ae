#include "modes/pulldown_mxf.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/messages.h"
#include "core/requests.h"
#include "filters/frame_store.h"
#include "filters/resize.h"
#include "filters/validate_frame_size.h"
#include "modes/avid_description.h"
#include "modes/group_output.h"
#include "modes/group_window.h"
#include "modes/mode_messages.h"
#include "modes/movie_reader.h"
#include "modes/movie_writer.h"
#include "modes/mxf_movie_reader.h"
#include "modes/pulldown_messages.h"
#include "modes/resize_refusal.h"
#include "modes/worker_pool.h"

namespace kelvo {
namespace {

constexpr int kGroup = 5;                      // source frames per group
constexpr int kKept[4] = {0, 1, 3, 4};         // the group's frames that are written
constexpr size_t kStoredFrameBytes = 576'000;  // the largest stored clip frame
constexpr int kMaxWorkers = 4;                 // one encode per kept frame

struct WriterSink : MovieSoundSink {
  MovieWriter* writer = nullptr;
  bool soundBlock(const uint8_t* data, size_t size) override {
    return writer->writeSound(data, size);
  }
};

BufferPtr<uint8_t> allocBytes(size_t n) {
  return BufferPtr<uint8_t>(static_cast<uint8_t*>(std::calloc(n == 0 ? 1 : n, 1)));
}

// The codec type the clip's stored frames are: what an output must store to take them as they
// are.
FourCC clipCodecType(const MovieReader& reader) {
  const MovieFormat& f = reader.format();
  if (f.codec == MovieCodec::Dv) return f.height > 500 ? kCodecDvPal : kCodecDvNtsc;
  if (f.handler == FourCC("dv50")) return FourCC("dv50");
  return FourCC("AVd1");
}

class MxfRemoval {
 public:
  MxfRemoval(ModeContext& ctx, int height, int width)
      : ctx_(ctx),
        height_(height),
        width_(width),
        pool_(std::max(1, std::min(usableProcessors(), kMaxWorkers))),
        window_(ctx, pool_),
        output_(ctx, pool_, window_) {}
  ~MxfRemoval() {
    if (mxf_ != nullptr) mxf_->passSamples(false);
    if (savedCodecType_ != FourCC()) ctx_.aviOutput.codecType = savedCodecType_;
  }

  int run();

 private:
  bool setUp();
  bool passThroughOutput() const;
  GroupStep storedGroup(int64_t n);
  bool writeStoredGroup();
  GroupStep decodedGroup(int64_t n);
  bool writeDecodedGroup();
  void progress(int64_t n);
  void resetGeometry();

  ModeContext& ctx_;
  const int height_;
  const int width_;
  WorkerPool pool_;
  GroupWindow window_;
  GroupOutput output_;
  MxfMovieReader* mxf_ = nullptr;  // the clip's reader, when it is one
  FourCC savedCodecType_;          // the output's codec type while the run encodes another
  WriterSink sink_;
  bool passThrough_ = false;
  bool resize_ = false;
  bool preview_ = false;
  int outWidth_ = 0;
  int outHeight_ = 0;
  int64_t sourceFrames_ = 0;
  // Pass-through: the group's stored frames.
  BufferPtr<uint8_t> stored_[kGroup];
  size_t storedSize_[kGroup] = {};
  size_t storedCapacity_ = 0;
  size_t lastStored_ = 0;  // bytes of the most recent non-empty frame (in storedLast_)
  BufferPtr<uint8_t> storedLast_;
};

bool MxfRemoval::passThroughOutput() const {
  const ProcessingOptions& o = ctx_.options;
  if (resize_ || o.userSelectsCompression) return false;
  const AviOutputForm form = ctx_.aviOutput.form;
  if (form != AviOutputForm::DvAvi && form != AviOutputForm::Standard) return false;
  FourCC out = ctx_.aviOutput.codecType;
  if (out == FourCC()) out = ctx_.job.outputCodecType;
  if (out != clipCodecType(ctx_.reader)) return false;
  // Frames the reader decodes for the loops are stored frames only when it is asked for them.
  return ctx_.reader.format().codec == MovieCodec::Dv || mxf_ != nullptr;
}

bool MxfRemoval::setUp() {
  const ProcessingOptions& o = ctx_.options;
  mxf_ = dynamic_cast<MxfMovieReader*>(&ctx_.reader);
  LoopOutputSize size;
  if (!loopOutputSize(ctx_, width_, height_, size)) return false;
  outWidth_ = size.width;
  outHeight_ = size.height;
  resize_ = size.resize;
  sourceFrames_ = ctx_.reader.frameCount();
  if (sourceFrames_ <= 0) {
    noticeBox(kMsgZeroLength);
    return false;
  }
  FrameStore& fs = ctx_.frames;
  if (!allocateFrameStores(fs)) return false;
  if (!validateLoopFrameSize(fs, o, ctx_.source, height_, width_)) return false;
  sink_.writer = &ctx_.writer;
  preview_ = o.userSelectsCompression || resize_;

  passThrough_ = passThroughOutput();
  if (passThrough_) {
    if (mxf_ != nullptr) mxf_->passSamples(true);
    storedCapacity_ = std::max<size_t>(kStoredFrameBytes, ctx_.reader.format().imageSize);
    for (BufferPtr<uint8_t>& b : stored_) {
      b = allocBytes(storedCapacity_);
      if (!b) {
        errorBox(kMsgNoMemory);
        return false;
      }
    }
    storedLast_ = allocBytes(storedCapacity_);
    if (!storedLast_) {
      errorBox(kMsgNoMemory);
      return false;
    }
    return true;
  }

  const int bytesPerPixel = o.yuvProcessing ? 2 : 3;
  const size_t srcPixels = static_cast<size_t>(width_) * height_;
  const size_t outPixels = static_cast<size_t>(outWidth_) * outHeight_;
  const size_t imageBytes = std::max(srcPixels, outPixels) * bytesPerPixel;
  if (width_ != ctx_.reader.format().width || height_ != ctx_.reader.format().height ||
      !window_.allocate(kGroup, imageBytes, false)) {
    errorBox(kMsgNewGWorldPulldown);
    return false;
  }
  window_.keepDvExtras(true);
  if (!window_.openDecoders()) return false;
  // Frames of the 'AVd1' type are encoded as the DV kind their raster names (DVCPRO HD for HD
  // rasters), not as DV25; the output's own type is put back when the run ends.
  if (ctx_.aviOutput.form == AviOutputForm::Standard && !o.userSelectsCompression &&
      ctx_.aviOutput.codecType == kCodecAvidDv) {
    const bool rate25 = ctx_.job.outputFrameDuration > 0 &&
                        ctx_.job.outputTimeScale / ctx_.job.outputFrameDuration == 25;
    savedCodecType_ = ctx_.aviOutput.codecType;
    ctx_.aviOutput.codecType = avidEncodingType(outWidth_, outHeight_, rate25);
  }
  return output_.open(outWidth_, outHeight_, kMsgMaxCompressionSizePulldown);
}

// Reads the five stored frames of the group starting at n, writing each one's sound as it comes.
// Past the clip's end the last frame stands in (without its sound); an empty frame takes the most
// recent non-empty one.
GroupStep MxfRemoval::storedGroup(int64_t n) {
  for (int i = 0; i < kGroup; ++i) {
    if (i > 0 && ctx_.job.stopRequest) return GroupStep::Stop;
    const int64_t k = n + i;
    size_t size = 0;
    if (k < sourceFrames_) {
      const SampleRead r = ctx_.reader.readSample(k, stored_[i].get(), storedCapacity_, &sink_);
      if (r.size < 0 || !r.delivered || r.cutShort) {
        errorBox(kMsgAviFrameError);
        return GroupStep::Fail;
      }
      size = static_cast<size_t>(r.size);
    }
    if (size > 0) {
      std::memcpy(storedLast_.get(), stored_[i].get(), size);
      lastStored_ = size;
    } else if (lastStored_ > 0) {
      std::memcpy(stored_[i].get(), storedLast_.get(), lastStored_);
      size = lastStored_;
    } else {
      errorBox(kMsgAviFrameError);  // nothing to stand in for the clip's first frames
      return GroupStep::Fail;
    }
    storedSize_[i] = size;
  }
  return GroupStep::Go;
}

bool MxfRemoval::writeStoredGroup() {
  for (int i : kKept)
    if (!ctx_.writer.writeSourceSample(stored_[i].get(), storedSize_[i])) return false;
  return true;
}

// Reads and decodes the group starting at n into the window, keeping each frame's sound.
GroupStep MxfRemoval::decodedGroup(int64_t n) {
  for (int i = 0; i < kGroup; ++i) {
    if (i > 0 && ctx_.job.stopRequest) return GroupStep::Stop;
    const GroupStep step = window_.readSlot(i, n + i, true);
    if (step != GroupStep::Go) return step;
  }
  return window_.decodeSlots() ? GroupStep::Go : GroupStep::Fail;
}

// The sound of the group's five frames, then its four kept frames encoded in the output's form.
bool MxfRemoval::writeDecodedGroup() {
  for (int i = 0; i < kGroup; ++i) {
    const PassedAudio& audio = window_.slot(i).audio;
    for (const PassedAudio::Chunk& c : audio.chunks)
      if (!ctx_.writer.writeSound(audio.bytes.data() + c.offset, c.size)) return false;
  }
  GroupFrame frames[4];
  for (int j = 0; j < 4; ++j) {
    frames[j] = GroupFrame{kKept[j], false, -1, kKept[j]};
    if (resize_ && !resize(ctx_.frames, window_.slot(kKept[j]).image, outWidth_, width_, outHeight_,
                           height_, window_.codec() == MovieCodec::Dv)) {
      errorBox(kMsgResizeSize);
      return false;
    }
  }
  if (resize_) updateGeometryAfterResize(ctx_.frames, outHeight_, outWidth_);
  return output_.encode(frames, 4) && output_.write(frames, 4, preview_);
}

void MxfRemoval::resetGeometry() {
  FrameStore& fs = ctx_.frames;
  fs.clipWidth = width_;
  fs.clipHeight = height_;
  fs.rowStride = width_;
  fs.outputHeight = height_;
  fs.reloadWorkingSize();
}

void MxfRemoval::progress(int64_t n) {
  char text[64];
  std::snprintf(text, sizeof text, kMsgProcessingGroup, static_cast<int>(n + 1),
                static_cast<int>(n + kGroup));
  int percent = static_cast<int>(n * 100 / sourceFrames_);
  if (percent < 1) percent = 1;
  ctx_.job.setProgress(text, percent);
  if (ctx_.hooks.progressChanged) ctx_.hooks.progressChanged();
}

int MxfRemoval::run() {
  if (!setUp()) return 0;
  window_.resetPass();
  bool stopped = false;
  for (int64_t n = 0; n < sourceFrames_; n += kGroup) {
    if (ctx_.job.stopRequest || waitWhilePaused(ctx_.job)) {
      stopped = true;
      break;
    }
    resetGeometry();
    const GroupStep step = passThrough_ ? storedGroup(n) : decodedGroup(n);
    if (step == GroupStep::Fail) return 0;
    if (step == GroupStep::Stop) {
      stopped = true;
      break;
    }
    if (!(passThrough_ ? writeStoredGroup() : writeDecodedGroup())) return 0;
    resetGeometry();
    progress(n);
  }
  if (stopped) return 1;
  if (!ctx_.reader.transferRemainingSound(sink_)) return 0;
  // The last group was completed from repeated frames, which have no sound: silence carries
  // the sound to the end of their pictures (modes/sound_to_picture_end.h).
  if (sourceFrames_ % kGroup != 0 && !ctx_.writer.padSoundToPictures()) return 0;
  return 1;
}

}  // namespace

int processPulldownMxf(ModeContext& ctx, int height, int width) {
  MxfRemoval run(ctx, height, width);
  return run.run();
}

}  // namespace kelvo
