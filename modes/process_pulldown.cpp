// processPulldown: one run of a 24P edit over groups of source frames.
//
// A removal group (3:2, 2:3:3:2, 60i to 24P) reads into a seven-slot window: slot k holds source
// frame n - 1 + k, the first group's slot 0 repeating frame 0, and slots 5 and 6 carried over as
// the next group's slots 0 and 1. An insertion group (add 3:2, add 2:3:3:2) reads four frames
// into slots 0..3 and assembles its fifth output in slot 4. Per group: read the new samples in
// order, decode them side by side, run the group operations on the pictures, encode the output
// frames side by side and write them in order, then the group's sound.
//
// Two-pass removal runs a pre-pass that reads, decodes and scores every group and writes
// nothing, then the output pass with the one phase the whole clip scored best.

#include "modes/process_pulldown.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "core/messages.h"
#include "core/requests.h"
#include "filters/cadence.h"
#include "filters/resize.h"
#include "filters/retiming.h"
#include "filters/validate_frame_size.h"
#include "modes/group_output.h"
#include "modes/group_window.h"
#include "modes/mode_messages.h"
#include "modes/movie_reader.h"
#include "modes/movie_writer.h"
#include "modes/pulldown_messages.h"
#include "modes/pulldown_phase.h"
#include "modes/sound_steps.h"
#include "modes/worker_pool.h"

namespace kelvo {
namespace {

// Decodes and encodes of one group run on at most this many threads: a group has five new
// samples and at most five output frames.
constexpr int kMaxWorkers = 5;

enum class Edit { Remove, Convert60i, Add32, Add2332 };

// What a group's branch leaves the run to do.
enum class GroupEnd { Next, Warned, Fail };

struct WriterSink : MovieSoundSink {
  MovieWriter* writer = nullptr;
  bool soundBlock(const uint8_t* data, size_t size) override { return writer->writeSound(data, size); }
};

class PulldownRun {
 public:
  PulldownRun(ModeContext& ctx, int height, int width)
      : ctx_(ctx),
        height_(height),
        width_(width),
        pool_(std::max(1, std::min(usableProcessors(), kMaxWorkers))),
        window_(ctx, pool_),
        output_(ctx, pool_, window_) {}

  int run();

 private:
  bool setUp();
  bool restartReader();
  GroupStep readGroup(int64_t n, bool lastPass);
  GroupEnd removalGroup(int64_t n, bool lastPass);
  GroupEnd convert60iGroup();
  GroupEnd add32Group(int64_t n);
  GroupEnd add2332Group(int64_t n);
  bool resizeSlot(int k);
  bool resizeSlots(int first, int count);
  bool writeSlotSound(int first, int last);
  bool copySound(int64_t sampleFrames);
  void resetGeometry();
  void progress(int64_t n, bool lastPass);
  bool removal() const { return edit_ == Edit::Remove || edit_ == Edit::Convert60i; }
  int advance() const { return removal() ? 5 : 4; }

  ModeContext& ctx_;
  const int height_;
  const int width_;
  WorkerPool pool_;
  GroupWindow window_;
  GroupOutput output_;
  CadenceState cadence_;

  Edit edit_ = Edit::Remove;
  int outWidth_ = 0;
  int outHeight_ = 0;
  bool resize_ = false;
  int64_t frameCount_ = 0;
  int fieldOrder_ = kLowerFieldFirst;
  bool passThrough_ = false;   // the chosen frames go out as the source's own samples
  bool firstOutput_ = true;    // no frame of the run has been written yet
  bool copyAllowed_ = false;   // the sound is copied by amount at the group steps
  int lastPhase_ = -1;         // the phase the last removal group of the pass used
};

bool PulldownRun::setUp() {
  const ProcessingOptions& o = ctx_.options;
  if (o.remove32 || o.remove2332)
    edit_ = Edit::Remove;
  else if (o.convert60iTo24p)
    edit_ = Edit::Convert60i;
  else if (o.add32)
    edit_ = Edit::Add32;
  else
    edit_ = Edit::Add2332;

  outWidth_ = ctx_.aviOutput.width > 0 ? ctx_.aviOutput.width : width_;
  outHeight_ = ctx_.aviOutput.height > 0 ? ctx_.aviOutput.height : height_;
  resize_ = o.resizeEnabled && (outWidth_ != width_ || outHeight_ != height_);
  if (!resize_) {
    outWidth_ = width_;
    outHeight_ = height_;
  }
  // The writer was begun at the output size: a resize that cannot be made is refused rather
  // than skipped.
  if (resize_ && o.yuvProcessing) {
    errorBox(kMsgResizeYuv);
    return false;
  }
  if (resize_ && !resizeSupported(outWidth_, width_, outHeight_, height_)) {
    errorBox(std::string(kMsgResizeSize) + " " + std::to_string(width_) + " x " + std::to_string(height_) +
             " to " + std::to_string(outWidth_) + " x " + std::to_string(outHeight_));
    return false;
  }
  const int bytesPerPixel = o.yuvProcessing ? 2 : 3;
  const size_t srcPixels = static_cast<size_t>(width_) * height_;
  const size_t outPixels = static_cast<size_t>(outWidth_) * outHeight_;
  const size_t imageBytes = std::max(srcPixels, outPixels) * bytesPerPixel;
  if (width_ != ctx_.reader.format().width || height_ != ctx_.reader.format().height ||
      !window_.allocate(removal() ? kWindowSlots : 5, imageBytes, removal())) {
    errorBox(kMsgNewGWorldPulldown);
    return false;
  }
  frameCount_ = ctx_.reader.frameCount();
  if (frameCount_ <= 0) {
    noticeBox(kMsgZeroLength);
    return false;
  }
  FrameStore& fs = ctx_.frames;
  if (!allocateFrameStores(fs)) return false;
  if (o.yuvProcessing)
    setYuvMode(fs);
  else
    setRgbMode(fs);
  const int rowBytes = (width_ * bytesPerPixel) & 0x3FFF;
  if (!validateFrameSize(fs, o, ctx_.source, height_, width_, rowBytes)) return false;
  if (!window_.openDecoders()) return false;
  if (!output_.open(outWidth_, outHeight_, kMsgMaxCompressionSizePulldown)) return false;
  fieldOrder_ = fieldOrderForWidth(width_);

  // The source's DV frames go out unchanged when nothing changes their pictures and the output
  // stores the same DV: 2:3:3:2 removal (the kept frames are whole film frames) and 2:3:3:2
  // insertion (four of its five frames are source frames). With the user's compression the
  // block sizes decide, in the first group. Samples of another codec are never passed on.
  const FourCC sourceDv = window_.sourcePal() ? kCodecDvPal : kCodecDvNtsc;
  const bool sameDv = window_.codec() == MovieCodec::Dv && !resize_ &&
                      (output_.dvType() == sourceDv ||
                       (ctx_.aviOutput.form == AviOutputForm::Standard && output_.userCompression()));
  passThrough_ = sameDv && ((edit_ == Edit::Remove && o.remove2332 && !o.remove32) || edit_ == Edit::Add2332);
  copyAllowed_ = static_cast<bool>(ctx_.sound.copy) && window_.codec() != MovieCodec::Compressed;
  return true;
}

// A later pass reads the source again from its first frame.
bool PulldownRun::restartReader() {
  ctx_.reader.close();
  std::string refusal = ctx_.reader.open(ctx_.moviePath);
  if (refusal.empty()) refusal = ctx_.reader.check(ctx_.job.salvageDamaged != 0);
  if (refusal.empty() && ctx_.reader.frameCount() != frameCount_) refusal = kMsgAviFrameError;
  if (!refusal.empty()) {
    errorBox(refusal);
    return false;
  }
  return true;
}

GroupStep PulldownRun::readGroup(int64_t n, bool lastPass) {
  const bool keepSound = lastPass && ctx_.sound.readerPasses;
  int first = 0;
  int last = 3;
  if (removal()) {
    last = 6;
    first = n == 0 ? 1 : 2;
    if (n > 0) window_.carryOver();
  }
  for (int k = first; k <= last; ++k) {
    if (k > first && ctx_.job.stopRequest) return GroupStep::Stop;
    const int64_t source = removal() ? n - 1 + k : n + k;
    const GroupStep step = window_.readSlot(k, source, keepSound);
    if (step != GroupStep::Go) return step;
  }
  if (removal() && n == 0) window_.repeatFirstFrame();
  if (ctx_.job.stopRequest) return GroupStep::Stop;
  if (!window_.decodeSlots()) return GroupStep::Fail;
  if (removal()) window_.keepCarry();
  return GroupStep::Go;
}

void PulldownRun::resetGeometry() {
  FrameStore& fs = ctx_.frames;
  fs.clipWidth = width_;
  fs.clipHeight = height_;
  fs.rowStride = width_;
  fs.outputHeight = height_;
  fs.reloadWorkingSize();
}

// Resizes slot k's picture from the source size to the output size.
bool PulldownRun::resizeSlot(int k) {
  if (!resize(ctx_.frames, window_.slot(k).image, outWidth_, width_, outHeight_, height_,
              window_.codec() == MovieCodec::Dv)) {
    errorBox(kMsgResizeSize);
    return false;
  }
  return true;
}

// Resizes slots first..first+count-1 and leaves the geometry at the output size.
bool PulldownRun::resizeSlots(int first, int count) {
  if (!resize_) return true;
  ctx_.frames.window = window_.frameWindow();
  if (!resizeWindowFrames(ctx_.frames, ctx_.options, first, count, window_.codec() == MovieCodec::Dv)) {
    errorBox(kMsgResizeSize);
    return false;
  }
  return true;
}

bool PulldownRun::writeSlotSound(int first, int last) {
  for (int k = first; k <= last; ++k) {
    const PassedAudio& audio = window_.slot(k).audio;
    for (const PassedAudio::Chunk& c : audio.chunks)
      if (!ctx_.writer.writeSound(audio.bytes.data() + c.offset, c.size)) return false;
  }
  return true;
}

bool PulldownRun::copySound(int64_t sampleFrames) {
  if (!copyAllowed_) return true;
  if (ctx_.sound.copy(sampleFrames) != 0) return true;
  reportStatus(1, kMsgCopySoundPulldown);
  return false;
}

GroupEnd PulldownRun::removalGroup(int64_t n, bool lastPass) {
  FrameStore& fs = ctx_.frames;
  const FrameWindow images = window_.frameWindow();
  OutputList list{};
  bool tail = false;
  for (int k = 2; k < kWindowSlots; ++k) tail = tail || window_.slot(k).pastEnd;
  const bool clipPhase = ctx_.options.twoPassRemoval && cadence_.totalsFromPrePass;
  int got = 0;
  if (tail && lastPass && !clipPhase && lastPhase_ >= 0) {
    got = applyCadencePhase(fs, ctx_.options, images, lastPhase_, list);
  } else {
    got = detectCadenceOnPool(pool_, fs, ctx_.options, cadence_, images, list);
    if (got != 0) lastPhase_ = cadence_.chosenPhase;
  }
  if (got == 0 || !lastPass) return GroupEnd::Next;
  if (n == 0 && ctx_.options.remove32 && lastPhase_ == 4)
    rebuildFromField(fs, 1, cadenceScanParity(width_, kCadenceParityMovie));
  GroupFrame frames[4];
  for (int i = 0; i < 4; ++i) {
    frames[i].slot = list[static_cast<size_t>(i)];
    frames[i].sourceSample = passThrough_;
    if (resize_ && !resizeSlot(frames[i].slot)) return GroupEnd::Fail;
  }
  if (passThrough_ && firstOutput_ && output_.userCompression()) {
    // The user's codec must make blocks of the source's size for its frames to stand beside
    // the source's own.
    GroupFrame probe = frames[0];
    probe.sourceSample = false;
    if (!output_.encode(&probe, 1)) return GroupEnd::Fail;
    if (output_.encodedSize(0) != window_.slot(probe.slot).size) {
      noticeBox(kMsgBlockSizeRemoval);
      return GroupEnd::Warned;
    }
  }
  if (!passThrough_ && !output_.encode(frames, 4)) return GroupEnd::Fail;
  if (!writeSlotSound(1, 5)) return GroupEnd::Fail;
  const bool preview = window_.codec() == MovieCodec::Compressed;
  if (!output_.write(frames, 4, preview)) return GroupEnd::Fail;
  firstOutput_ = false;
  if (!copySound(removalSoundStep(ctx_.sound.outputAudioRate))) return GroupEnd::Fail;
  return GroupEnd::Next;
}

GroupEnd PulldownRun::convert60iGroup() {
  FrameStore& fs = ctx_.frames;
  const FrameWindow images = window_.frameWindow();
  OutputList list{};
  convert60iTo24pGroup(fs, ctx_.options, images, list, fieldOrder_);
  outputBlurPass(fs, ctx_.options, images, list);
  GroupFrame frames[4];
  for (int i = 0; i < 4; ++i) {
    frames[i].slot = list[static_cast<size_t>(i)];
    if (resize_ && !resizeSlot(frames[i].slot)) return GroupEnd::Fail;
  }
  if (!output_.encode(frames, 4)) return GroupEnd::Fail;
  if (!writeSlotSound(1, 5)) return GroupEnd::Fail;
  if (!output_.write(frames, 4, true)) return GroupEnd::Fail;
  if (!copySound(removalSoundStep(ctx_.sound.outputAudioRate))) return GroupEnd::Fail;
  return GroupEnd::Next;
}

GroupEnd PulldownRun::add32Group(int64_t n) {
  FrameStore& fs = ctx_.frames;
  if (!resizeSlots(0, 4)) return GroupEnd::Fail;
  const FrameWindow images = window_.frameWindow();
  effectsBeforePulldown(fs, ctx_.options, images);
  add32Pulldown(fs, images, fieldOrder_);
  GroupFrame frames[5];
  for (int i = 0; i < 5; ++i) frames[i].slot = i;
  if (!output_.encode(frames, 5)) return GroupEnd::Fail;
  if (!writeSlotSound(0, 3)) return GroupEnd::Fail;
  if (!output_.write(frames, 5, true)) return GroupEnd::Fail;
  if (n % 12 == 0) {
    const int64_t step = insertionSoundStep(ctx_.sound.outputAudioRate, ctx_.job.outputFrameDuration,
                                            ctx_.job.outputTimeScale);
    if (!copySound(step)) return GroupEnd::Fail;
  }
  return GroupEnd::Next;
}

GroupEnd PulldownRun::add2332Group(int64_t n) {
  FrameStore& fs = ctx_.frames;
  if (!resizeSlots(0, 4)) return GroupEnd::Fail;
  const FrameWindow images = window_.frameWindow();
  add2332Pulldown(fs, images, fieldOrder_);
  // Images 0..4 are now A, B, B/C, C, D. Passed through, C and D are the samples of slots 2
  // and 3; only the mixed frame is encoded.
  GroupFrame frames[5];
  for (int i = 0; i < 5; ++i) frames[i].slot = i;
  if (passThrough_) {
    frames[0].sourceSample = true;
    frames[1].sourceSample = true;
    frames[3] = GroupFrame{2, true, -1};
    frames[4] = GroupFrame{3, true, -1};
  }
  if (!output_.encode(frames, 5)) return GroupEnd::Fail;
  if (passThrough_ && firstOutput_ && output_.userCompression() &&
      output_.encodedSize(2) != window_.slot(2).size) {
    noticeBox(kMsgBlockSizeInsertion);
    return GroupEnd::Warned;
  }
  if (!writeSlotSound(0, 3)) return GroupEnd::Fail;
  if (!output_.write(frames, 5, true)) return GroupEnd::Fail;
  firstOutput_ = false;
  if (n % 12 == 0) {
    const int64_t step = insertionSoundStep(ctx_.sound.outputAudioRate, ctx_.job.outputFrameDuration,
                                            ctx_.job.outputTimeScale);
    if (!copySound(step)) return GroupEnd::Fail;
  }
  return GroupEnd::Next;
}

void PulldownRun::progress(int64_t n, bool lastPass) {
  char text[64];
  std::snprintf(text, sizeof text, lastPass ? kMsgProcessingGroup : kMsgPreProcessingGroup,
                static_cast<int>(n + 1), static_cast<int>(n + advance()));
  int percent = static_cast<int>(n * 100 / frameCount_);
  if (percent < 1) percent = 1;
  ctx_.job.setProgress(text, percent);
  if (ctx_.hooks.progressChanged) ctx_.hooks.progressChanged();
}

int PulldownRun::run() {
  if (!setUp()) return 0;
  const int passes = edit_ == Edit::Remove && ctx_.job.passCount == 2 ? 2 : 1;
  clearCadenceTotals(cadence_);
  cadence_.totalsFromPrePass = false;
  bool stopped = false;
  for (int pass = passes; pass >= 1 && !stopped; --pass) {
    const bool lastPass = pass == 1;
    if (pass != passes && !restartReader()) return 0;
    cadence_.passCounter = pass;
    lastPhase_ = -1;
    window_.resetPass();
    for (int64_t n = 0; n < frameCount_; n += advance()) {
      if (ctx_.job.stopRequest || waitWhilePaused(ctx_.job)) {
        stopped = true;
        break;
      }
      const GroupStep step = readGroup(n, lastPass);
      if (step == GroupStep::Fail) return 0;
      if (step == GroupStep::Stop) {
        stopped = true;
        break;
      }
      resetGeometry();
      GroupEnd end = GroupEnd::Next;
      switch (edit_) {
        case Edit::Remove:
          end = removalGroup(n, lastPass);
          break;
        case Edit::Convert60i:
          end = convert60iGroup();
          break;
        case Edit::Add32:
          end = add32Group(n);
          break;
        case Edit::Add2332:
          end = add2332Group(n);
          break;
      }
      resetGeometry();
      if (end == GroupEnd::Fail) return 0;
      if (end == GroupEnd::Warned) return 1;
      progress(n, lastPass);
    }
  }
  if (!stopped) {
    if (ctx_.sound.readerPasses) {
      WriterSink sink;
      sink.writer = &ctx_.writer;
      if (!ctx_.reader.transferRemainingSound(sink)) return 0;
    }
    if (!copySound(pulldownSoundFinal(ctx_.sound.outputAudioRate, ctx_.job.outputFrameDuration,
                                      ctx_.job.outputTimeScale)))
      return 0;
  }
  return 1;
}

}  // namespace

int processPulldown(ModeContext& ctx, int height, int width) {
  PulldownRun run(ctx, height, width);
  return run.run();
}

}  // namespace kelvo
