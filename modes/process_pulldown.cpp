// processPulldown: one run of a 24P edit over groups of source frames.
//
// A removal group (3:2, 2:3:3:2, 60i to 24P) reads into a seven-slot window: slot k holds source
// frame n - 1 + k, the first group's slot 0 repeating frame 0, and slots 5 and 6 carried over as
// the next group's slots 0 and 1. An insertion group (add 3:2, add 2:3:3:2) reads four frames
// into slots 0..3 and assembles its fifth output in slot 4. Per group: read the new samples in
// order, decode them side by side, run the group operations on the pictures, encode the output
// frames side by side and write them in order, then the group's sound.
//
// Two windows take turns: while the workers score or encode one group, they also decode the
// next, which the calling thread has read in between. A stop or a read failure met while
// reading ahead ends the run after the group in hand is written, as it would have one group
// later without the read-ahead.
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
#include "modes/cadence_parity.h"
#include "modes/group_output.h"
#include "modes/group_window.h"
#include "modes/mode_messages.h"
#include "modes/movie_reader.h"
#include "modes/movie_writer.h"
#include "modes/pulldown_cut_mend.h"
#include "modes/pulldown_messages.h"
#include "modes/pulldown_mxf.h"
#include "modes/pulldown_phase.h"
#include "modes/resize_refusal.h"
#include "modes/sound_steps.h"
#include "modes/source_field_order.h"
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
  bool soundBlock(const uint8_t* data, size_t size) override {
    return writer->writeSound(data, size);
  }
};

class PulldownRun {
 public:
  PulldownRun(ModeContext& ctx, int height, int width)
      : ctx_(ctx),
        height_(height),
        width_(width),
        pool_(std::max(1, std::min(usableProcessors(), kMaxWorkers))),
        windows_{GroupWindow(ctx, pool_), GroupWindow(ctx, pool_)},
        output_(ctx, pool_, windows_[0]) {}

  int run();

 private:
  bool setUp();
  bool restartReader();
  GroupStep readGroup(GroupWindow& w, int64_t n, bool lastPass);
  GroupStep readAhead(int64_t n, bool lastPass);
  bool prepareGroup(int64_t n, bool lastPass);
  GroupEnd finishGroup(int64_t n, bool lastPass);
  bool resizeSlot(int k);
  bool resizeSlots(int first, int count);
  bool writeSlotSound(int first, int last);
  bool writeGroup(int count, bool preview);
  bool copySound(int64_t sampleFrames);
  bool insertionSound(int64_t n);
  void resetGeometry();
  void progress(int64_t n, bool lastPass);
  bool removal() const { return edit_ == Edit::Remove || edit_ == Edit::Convert60i; }
  int advance() const { return removal() ? 5 : 4; }
  GroupWindow& window() { return windows_[cur_]; }
  GroupWindow& nextWindow() { return windows_[1 - cur_]; }
  GroupOutput& output() {
    output_.bind(window());
    return output_;
  }

  ModeContext& ctx_;
  const int height_;
  const int width_;
  WorkerPool pool_;
  GroupWindow windows_[2];
  GroupOutput output_;
  int cur_ = 0;  // the window of the group in hand
  CadenceState cadence_;
  CadenceScoring scoring_;
  CutMend cutMend_;
  int scoreTasks_ = 0;   // comparisons of the group in hand in the coming pool step
  int encodeTasks_ = 0;  // encodes of the group in hand in the coming pool step
  GroupFrame frames_[kMaxGroupOutputs];
  int frameCount_ = 0;  // frames the group in hand gives

  Edit edit_ = Edit::Remove;
  int outWidth_ = 0;
  int outHeight_ = 0;
  bool resize_ = false;
  int64_t sourceFrames_ = 0;
  int fieldOrder_ = kLowerFieldFirst;
  bool passThrough_ = false;  // the chosen frames go out as the source's own samples
  bool firstOutput_ = true;   // no frame of the run has been written yet
  bool copyAllowed_ = false;  // the sound is copied by amount at the group steps
  bool vfwSource_ = false;    // an AVI source decoded by its compressor
  int lastPhase_ = -1;        // the phase the last removal group of the pass used
  bool carryInStep_ = false;  // the next window's carried pictures are copied in the pool step
  int parityFlag_ = kCadenceParityMovie;  // the detector's, from the source's field order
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

  LoopOutputSize size;
  if (!loopOutputSize(ctx_, width_, height_, size)) return false;
  outWidth_ = size.width;
  outHeight_ = size.height;
  resize_ = size.resize;
  const int bytesPerPixel = o.yuvProcessing ? 2 : 3;
  const size_t srcPixels = static_cast<size_t>(width_) * height_;
  const size_t outPixels = static_cast<size_t>(outWidth_) * outHeight_;
  const size_t imageBytes = std::max(srcPixels, outPixels) * bytesPerPixel;
  if (width_ != ctx_.reader.format().width || height_ != ctx_.reader.format().height ||
      !windows_[0].allocate(removal() ? kWindowSlots : 5, imageBytes, false) ||
      !windows_[1].allocate(removal() ? kWindowSlots : 5, imageBytes, false) ||
      (edit_ == Edit::Remove && o.remove32 &&
       !cutMend_.allocate(imageBytes,
                          static_cast<size_t>(std::max(width_, outWidth_)) * bytesPerPixel))) {
    errorBox(kMsgNewGWorldPulldown);
    return false;
  }
  sourceFrames_ = ctx_.reader.frameCount();
  if (sourceFrames_ <= 0) {
    noticeBox(kMsgZeroLength);
    return false;
  }
  FrameStore& fs = ctx_.frames;
  if (!allocateFrameStores(fs)) return false;
  if (!validateLoopFrameSize(fs, o, ctx_.source, height_, width_)) return false;
  windows_[1].useDecodersOf(windows_[0]);
  // DV frames re-encoded from DV keep the source's display format, flagged progressive or
  // interlaced as the edit makes them.
  windows_[0].keepDvExtras(true);
  windows_[1].keepDvExtras(true);
  if (!windows_[0].openDecoders()) return false;
  fieldOrder_ = sourceFieldOrder(ctx_.reader.format().fieldOrder, width_);
  parityFlag_ = cadenceParityFlag(ctx_.reader.format().fieldOrder, width_);

  // The source's DV frames go out unchanged when nothing changes their pictures and the output
  // stores the same DV: 2:3:3:2 removal (the kept frames are whole film frames) and 2:3:3:2
  // insertion (four of its five frames are source frames). With the user's compression the
  // block sizes decide, in the first group. Samples of another codec are never passed on.
  const FourCC sourceDv = windows_[0].sourcePal() ? kCodecDvPal : kCodecDvNtsc;
  const AviOutputForm form = ctx_.aviOutput.form;
  const bool user = form == AviOutputForm::Standard && o.userSelectsCompression;
  const bool sameDv = windows_[0].codec() == MovieCodec::Dv && !windows_[0].readerDecodes() &&
                      !resize_ &&
                      (user || ((form == AviOutputForm::DvAvi || form == AviOutputForm::Standard) &&
                                ctx_.aviOutput.codecType == sourceDv));
  passThrough_ =
      sameDv && ((edit_ == Edit::Remove && o.remove2332 && !o.remove32) || edit_ == Edit::Add2332);
  // Passed-through 2:3:3:2 encodes at most one frame per group (none in removal).
  if (!output().open(outWidth_, outHeight_, kMsgMaxCompressionSizePulldown, passThrough_ ? 1 : 0))
    return false;
  // A compressed AVI source decoded by its compressor moves no sound by amount.
  vfwSource_ = windows_[0].codec() == MovieCodec::Compressed && !windows_[0].readerDecodes();
  copyAllowed_ = static_cast<bool>(ctx_.sound.copy) && !vfwSource_;
  return true;
}

// A later pass reads the source again from its first frame.
bool PulldownRun::restartReader() {
  ctx_.reader.close();
  std::string refusal = ctx_.reader.open(ctx_.moviePath);
  if (refusal.empty()) refusal = ctx_.reader.check(ctx_.job.salvageDamaged != 0);
  if (refusal.empty() && ctx_.reader.frameCount() != sourceFrames_) refusal = kMsgAviFrameError;
  if (!refusal.empty()) {
    errorBox(refusal);
    return false;
  }
  return true;
}

// Reads the samples of the group starting at n into w (decoded later).
GroupStep PulldownRun::readGroup(GroupWindow& w, int64_t n, bool lastPass) {
  const bool keepSound = lastPass && ctx_.sound.readerPasses;
  int first = 0;
  int last = 3;
  if (removal()) {
    last = 6;
    first = n == 0 ? 1 : 2;
  }
  for (int k = first; k <= last; ++k) {
    if (k > first && ctx_.job.stopRequest) return GroupStep::Stop;
    const int64_t source = removal() ? n - 1 + k : n + k;
    const GroupStep step = w.readSlot(k, source, keepSound);
    if (step != GroupStep::Go) return step;
  }
  if (removal() && n == 0) w.repeatFirstFrame();
  return GroupStep::Go;
}

// Reads the group after the one in hand (starting at n) into the other window.
GroupStep PulldownRun::readAhead(int64_t n, bool lastPass) {
  if (n >= sourceFrames_) return GroupStep::Go;
  // The pause point between groups; a stop here ends the run after the group in hand.
  if (ctx_.job.stopRequest || waitWhilePaused(ctx_.job)) return GroupStep::Stop;
  GroupWindow& next = nextWindow();
  // Removal changes no picture before the pool step, which copies the carried ones.
  carryInStep_ = edit_ == Edit::Remove;
  if (removal())
    next.carryFrom(window(), !carryInStep_);
  else
    next.followOn(window());
  return readGroup(next, n, lastPass);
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
  if (!resize(ctx_.frames, window().slot(k).image, outWidth_, width_, outHeight_, height_,
              window().codec() == MovieCodec::Dv)) {
    errorBox(kMsgResizeSize);
    return false;
  }
  return true;
}

// Resizes slots first..first+count-1 and leaves the geometry at the output size. (The output
// size is the one the writer was begun with, which the working images were made for.)
bool PulldownRun::resizeSlots(int first, int count) {
  if (!resize_) return true;
  for (int k = first; k < first + count; ++k)
    if (!resizeSlot(k)) return false;
  updateGeometryAfterResize(ctx_.frames, outHeight_, outWidth_);
  return true;
}

bool PulldownRun::writeSlotSound(int first, int last) {
  for (int k = first; k <= last; ++k) {
    const PassedAudio& audio = window().slot(k).audio;
    for (const PassedAudio::Chunk& c : audio.chunks)
      if (!ctx_.writer.writeSound(audio.bytes.data() + c.offset, c.size)) return false;
  }
  return true;
}

// The group's sound (the sound of its source frames, before its pictures), then its frames.
bool PulldownRun::writeGroup(int count, bool preview) {
  if (removal() ? !writeSlotSound(1, 5) : !writeSlotSound(0, 3)) return false;
  if (!output().write(frames_, count, preview)) return false;
  firstOutput_ = false;
  return true;
}

bool PulldownRun::copySound(int64_t sampleFrames) {
  if (!copyAllowed_) return true;
  if (ctx_.sound.copy(sampleFrames) != 0) return true;
  reportStatus(1, kMsgCopySoundPulldown);
  return false;
}

// Insertion: the sound of 15 output frames every third group.
bool PulldownRun::insertionSound(int64_t n) {
  if (n % 12 != 0) return true;
  return copySound(insertionSoundStep(ctx_.sound.outputAudioRate, ctx_.job.outputFrameDuration,
                                      ctx_.job.outputTimeScale));
}

// The group operations that run on the calling thread before the pool step, and what the group
// hands to that step (its comparisons or its encodes). false after a message.
bool PulldownRun::prepareGroup(int64_t n, bool lastPass) {
  FrameStore& fs = ctx_.frames;
  scoreTasks_ = 0;
  encodeTasks_ = 0;
  frameCount_ = 0;
  for (GroupFrame& f : frames_) f = GroupFrame{};
  switch (edit_) {
    case Edit::Remove: {
      unsigned pastEnd = 0;
      for (int k = 2; k < kWindowSlots; ++k)
        if (window().slot(k).pastEnd) pastEnd |= 1u << k;
      const bool clipPhase = ctx_.options.twoPassRemoval && cadence_.totalsFromPrePass;
      // The last group's repeated frames say nothing of the cadence. A 3:2 group is scored on
      // its real frames; a 2:3:3:2 one keeps the phase before it.
      if (pastEnd != 0 && lastPass && !clipPhase && lastPhase_ >= 0 && ctx_.options.remove2332)
        return true;
      scoreTasks_ = scoring_.prepare(fs, ctx_.options, cadence_, window().frameWindow(), n == 0,
                                     parityFlag_, lastPass ? pastEnd : 0, lastPhase_);
      return true;
    }
    case Edit::Convert60i: {
      const FrameWindow images = window().frameWindow();
      OutputList list{};
      convert60iTo24pGroup(fs, ctx_.options, images, list, fieldOrder_);
      outputBlurPass(fs, ctx_.options, images, list);
      frameCount_ = 4;
      for (int i = 0; i < 4; ++i) {
        frames_[i].slot = list[static_cast<size_t>(i)];
        frames_[i].vauxFrom = frames_[i].slot;
        if (resize_ && !resizeSlot(frames_[i].slot)) return false;
      }
      break;
    }
    case Edit::Add32: {
      if (!resizeSlots(0, 4)) return false;
      const FrameWindow images = window().frameWindow();
      effectsBeforePulldown(fs, ctx_.options, images);
      add32Pulldown(fs, images, fieldOrder_);
      frameCount_ = 5;
      for (int i = 0; i < 5; ++i) frames_[i] = GroupFrame{i, false, -1, std::min(i, 3)};
      break;
    }
    case Edit::Add2332: {
      if (!resizeSlots(0, 4)) return false;
      add2332Pulldown(fs, window().frameWindow(), fieldOrder_);
      // Images 0..4 are now A, B, B/C, C, D. Passed through, C and D are the samples of slots
      // 2 and 3; only the mixed frame is encoded.
      frameCount_ = 5;
      for (int i = 0; i < 5; ++i) frames_[i] = GroupFrame{i, false, -1, std::min(i, 3)};
      if (passThrough_) {
        frames_[0].sourceSample = true;
        frames_[1].sourceSample = true;
        frames_[3] = GroupFrame{2, true, -1, -1};
        frames_[4] = GroupFrame{3, true, -1, -1};
      }
      break;
    }
  }
  encodeTasks_ = output().prepareEncode(frames_, frameCount_);
  return true;
}

// What follows the pool step: the removal choice and its encodes, the warnings, the writes and
// the sound steps.
GroupEnd PulldownRun::finishGroup(int64_t n, bool lastPass) {
  FrameStore& fs = ctx_.frames;
  switch (edit_) {
    case Edit::Remove: {
      OutputList list{};
      int got = 0;
      // A group scored on its own may hold a cut in the cadence (modes/pulldown_cut_mend.h).
      const bool ownScore = scoreTasks_ > 0 && ctx_.options.remove32 && !ctx_.options.remove2332;
      int mended = -1;
      if (scoreTasks_ == 0 && lastPhase_ >= 0 &&
          !(ctx_.options.twoPassRemoval && cadence_.totalsFromPrePass)) {
        got = applyCadencePhase(fs, ctx_.options, window().frameWindow(), lastPhase_, list,
                                parityFlag_);
      } else {
        const int phase = scoring_.choose();
        if (phase >= 0 && ownScore && lastPass && n > 0)
          mended = cutMend_.mend(pool_, fs, window().frameWindow(), phase, lastPhase_, parityFlag_,
                                 list);
        if (mended >= 0)
          got = 4;
        else if (phase >= 0)
          got = applyCadencePhase(fs, ctx_.options, window().frameWindow(), phase, list,
                                  parityFlag_, scoring_.repaired());
        if (got != 0) lastPhase_ = mended >= 0 ? mended : phase;
      }
      if (got == 0 || !lastPass) return GroupEnd::Next;
      // The clip's first frame may show first a field of a film frame whose other fields lie
      // before the clip: the group's slot 0 only repeats it, so no phase mends it, and it is
      // rebuilt from that field instead of being written combed. Phase 4 says so; under any
      // other phase (the clip's one phase of a two-pass run, or one chosen on repeated fields
      // too noisy to tell) the picture itself does.
      const bool firstRebuilt =
          n == 0 && ctx_.options.remove32 && list[0] == 1 &&
          (lastPhase_ == 4 || secondFieldShownNext(fs, window().frameWindow(), 1, parityFlag_));
      if (firstRebuilt) rebuildFromField(fs, 1, cadenceScanParity(width_, parityFlag_));
      if (ownScore && mended < 0) {
        // Beside a cut no phase mends every frame: a kept frame that still holds a field of a
        // neighbouring film frame is rebuilt from its own field rather than written woven.
        const int repaired = !scoring_.repaired() ? -1 : lastPhase_ < 4 ? lastPhase_ + 2 : 1;
        for (int i = 0; i < 4; ++i) {
          const int slot = list[static_cast<size_t>(i)];
          if (slot == 1 && firstRebuilt) continue;
          const int keep = slot == repaired ? -1 : scoring_.wovenFieldToKeep(slot);
          if (keep >= 0) rebuildFromField(fs, slot, keep);
        }
      }
      frameCount_ = 4;
      for (int i = 0; i < 4; ++i) {
        frames_[i].slot = list[static_cast<size_t>(i)];
        frames_[i].sourceSample = passThrough_;
        frames_[i].vauxFrom = frames_[i].slot;
        if (resize_ && !resizeSlot(frames_[i].slot)) return GroupEnd::Fail;
      }
      if (passThrough_ && firstOutput_ && output().userCompression()) {
        // The user's codec must make blocks of the source's size for its frames to stand beside
        // the source's own.
        GroupFrame probe = frames_[0];
        probe.sourceSample = false;
        if (!output().encode(&probe, 1)) return GroupEnd::Fail;
        if (output().encodedSize(0) != window().slot(probe.slot).size) {
          noticeBox(kMsgBlockSizeRemoval);
          return GroupEnd::Warned;
        }
      }
      if (!passThrough_ && !output().encode(frames_, 4)) return GroupEnd::Fail;
      // Removal previews movie sources and compressed AVI sources only.
      if (!writeGroup(4, vfwSource_ || !ctx_.source.sourceIsAvi)) return GroupEnd::Fail;
      return copySound(removalSoundStep(ctx_.sound.outputAudioRate)) ? GroupEnd::Next
                                                                     : GroupEnd::Fail;
    }
    case Edit::Convert60i:
      if (!writeGroup(4, true)) return GroupEnd::Fail;
      return copySound(removalSoundStep(ctx_.sound.outputAudioRate)) ? GroupEnd::Next
                                                                     : GroupEnd::Fail;
    case Edit::Add32:
      if (!writeGroup(5, true)) return GroupEnd::Fail;
      return insertionSound(n) ? GroupEnd::Next : GroupEnd::Fail;
    case Edit::Add2332:
      if (passThrough_ && firstOutput_ && output().userCompression() &&
          output().encodedSize(2) != window().slot(2).size) {
        noticeBox(kMsgBlockSizeInsertion);
        return GroupEnd::Warned;
      }
      if (!writeGroup(5, true)) return GroupEnd::Fail;
      return insertionSound(n) ? GroupEnd::Next : GroupEnd::Fail;
  }
  return GroupEnd::Fail;
}

void PulldownRun::progress(int64_t n, bool lastPass) {
  char text[64];
  std::snprintf(text, sizeof text, lastPass ? kMsgProcessingGroup : kMsgPreProcessingGroup,
                static_cast<int>(n + 1), static_cast<int>(n + advance()));
  int percent = static_cast<int>(n * 100 / sourceFrames_);
  if (percent < 1) percent = 1;
  ctx_.job.setProgress(text, percent);
  if (ctx_.hooks.progressChanged) ctx_.hooks.progressChanged();
}

int PulldownRun::run() {
  if (!setUp()) return 0;
  const int passes = edit_ == Edit::Remove && ctx_.job.passCount == 2 ? 2 : 1;
  clearCadenceTotals(cadence_);
  bool stopped = false;
  for (int pass = passes; pass >= 1 && !stopped; --pass) {
    const bool lastPass = pass == 1;
    if (pass != passes && !restartReader()) return 0;
    cadence_.passCounter = pass;
    lastPhase_ = -1;
    cur_ = 0;
    windows_[0].resetPass();
    windows_[1].resetPass();
    if (ctx_.job.stopRequest || waitWhilePaused(ctx_.job)) {
      stopped = true;
      break;
    }
    GroupStep first = readGroup(window(), 0, lastPass);
    if (first == GroupStep::Fail) return 0;
    if (first == GroupStep::Stop || ctx_.job.stopRequest) {
      stopped = true;
      break;
    }
    if (!window().decodeSlots()) return 0;
    for (int64_t n = 0; n < sourceFrames_; n += advance()) {
      resetGeometry();
      // The next group's carried slots are copied before this group's operations change them.
      const GroupStep ahead = readAhead(n + advance(), lastPass);
      if (!prepareGroup(n, lastPass)) return 0;
      // One pool step: this group's comparisons or encodes, and the next group's decodes.
      GroupWindow& next = nextWindow();
      const int decodes = ahead == GroupStep::Go ? next.pendingDecodes() : 0;
      const int carries =
          ahead == GroupStep::Go && carryInStep_ && n + advance() < sourceFrames_ ? 2 : 0;
      const int encodes = encodeTasks_;
      const int scores = scoreTasks_;
      GroupWindow& current = window();
      GroupOutput& out = output();  // bound here: the workers only use it
      auto task = [&](int t, int worker) {
        if (t < encodes)
          out.encodeTask(t, worker);
        else if (t < encodes + decodes)
          next.decodeTask(t - encodes, worker);
        else if (t < encodes + decodes + carries)
          next.carryPicture(current, t - encodes - decodes);
        else
          scoring_.task(t - encodes - decodes - carries);
      };
      pool_.run(encodes + decodes + carries + scores, task);
      if (encodes > 0 && !out.finishEncode()) return 0;
      const bool decodedAhead = ahead != GroupStep::Go || next.finishDecodes();
      const GroupEnd end = finishGroup(n, lastPass);
      resetGeometry();
      if (end == GroupEnd::Fail) return 0;
      if (end == GroupEnd::Warned) return 1;
      progress(n, lastPass);
      if (ahead == GroupStep::Fail || !decodedAhead) return 0;
      if (ahead == GroupStep::Stop) {
        stopped = true;
        break;
      }
      cur_ = 1 - cur_;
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
    // The last group was completed from repeated frames, which have no sound: silence carries
    // the sound to the end of their pictures (modes/sound_to_picture_end.h).
    if (sourceFrames_ % advance() != 0 && !ctx_.writer.padSoundToPictures()) return 0;
  }
  return 1;
}

}  // namespace

int processPulldown(ModeContext& ctx, int height, int width) {
  if (ctx.source.sourceIsMxf && ctx.options.remove2332) return processPulldownMxf(ctx, height, width);
  PulldownRun run(ctx, height, width);
  return run.run();
}

}  // namespace kelvo
