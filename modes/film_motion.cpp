// processFilmMotion: groups of five source frames over the shared group window. The frame
// pipeline hands its filter step one frame and its neighbour; a group operation needs a window
// of seven decoded frames and gives five at once, so this loop reads a group, decodes its new
// samples side by side, runs the re-timing operations, encodes the five frames side by side and
// writes them in order.
//
// Window of group n (n = 0, 5, 10, ...): slot k holds source frame n - 1 + k; in the first group
// slot 0 repeats frame 0, and slots past the source's last frame repeat the last frame read.
// Slots 5 and 6 become slots 0 and 1 of the next group, their pictures kept from before the
// filters ran, so every sample is read and decoded once.

#include "modes/film_motion.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "core/messages.h"
#include "core/requests.h"
#include "filters/resize.h"
#include "filters/retiming.h"
#include "filters/validate_frame_size.h"
#include "modes/group_output.h"
#include "modes/group_window.h"
#include "modes/mode_messages.h"
#include "modes/movie_reader.h"
#include "modes/movie_writer.h"
#include "modes/resize_refusal.h"
#include "modes/source_field_order.h"
#include "modes/worker_pool.h"

namespace kelvo {
namespace {

constexpr const char* kMsgProcessingGroup = "Processing frames %d-%d...";
constexpr const char* kMsgNewGWorldFilm =
    "NewGWorld Error\rDisplay depth not 24 bits minimum\rOr out of memory";
constexpr const char* kMsgMaxCompressionSize =
    "GetMaxCompressionSize Error\rPossible problem: full (\"Recommended\") installation of "
    "QuickTime not done\n";
constexpr const char* kMsgCopySound = "CopySound Error";

// A group has five new samples and five output frames.
constexpr int kMaxWorkers = 5;

// Writes the sound straight to the output (after the last frame).
struct WriterSoundSink : MovieSoundSink {
  MovieWriter* writer = nullptr;
  bool soundBlock(const uint8_t* data, size_t size) override {
    return writer->writeSound(data, size);
  }
};

class FilmMotionRun {
 public:
  FilmMotionRun(ModeContext& ctx, const FilmMotionTiming& timing)
      : ctx_(ctx),
        timing_(timing),
        pool_(std::max(1, std::min(usableProcessors(), kMaxWorkers))),
        window_(ctx, pool_),
        output_(ctx, pool_, window_) {}

  int run();

 private:
  bool setUp();
  GroupStep readGroup(int64_t n);
  bool writeGroup();
  bool copySound(int64_t sampleFrames);

  ModeContext& ctx_;
  const FilmMotionTiming& timing_;
  WorkerPool pool_;
  GroupWindow window_;
  GroupOutput output_;
  int width_ = 0;
  int height_ = 0;
  int outWidth_ = 0;
  int outHeight_ = 0;
  bool resize_ = false;
  int64_t frameCount_ = 0;
};

bool FilmMotionRun::setUp() {
  const ProcessingOptions& o = ctx_.options;
  const MovieFormat& format = ctx_.reader.format();
  width_ = format.width;
  height_ = format.height;
  LoopOutputSize size;
  if (!loopOutputSize(ctx_, width_, height_, size)) return false;
  outWidth_ = size.width;
  outHeight_ = size.height;
  resize_ = size.resize;
  const int bytesPerPixel = o.yuvProcessing ? 2 : 3;
  const size_t pixels =
      std::max(static_cast<size_t>(width_) * height_, static_cast<size_t>(outWidth_) * outHeight_);
  if (!window_.allocate(kWindowSlots, pixels * bytesPerPixel, true)) {
    errorBox(kMsgNewGWorldFilm);
    return false;
  }
  window_.keepDvExtras(true);
  frameCount_ = ctx_.reader.frameCount();
  if (frameCount_ <= 0) {
    noticeBox(kMsgZeroLength);
    return false;
  }
  FrameStore& fs = ctx_.frames;
  if (!allocateFrameStores(fs)) return false;
  if (!validateLoopFrameSize(fs, o, ctx_.source, height_, width_)) return false;
  if (!window_.openDecoders()) return false;
  return output_.open(outWidth_, outHeight_, kMsgMaxCompressionSize);
}

GroupStep FilmMotionRun::readGroup(int64_t n) {
  int first = 2;
  if (n == 0)
    first = 1;
  else
    window_.carryOver();
  for (int k = first; k < kWindowSlots; ++k) {
    if (k > first && ctx_.job.stopRequest) return GroupStep::Stop;
    const GroupStep step = window_.readSlot(k, n - 1 + k, ctx_.sound.readerPasses);
    if (step != GroupStep::Go) return step;
  }
  if (n == 0) window_.repeatFirstFrame();
  if (ctx_.job.stopRequest) return GroupStep::Stop;
  if (!window_.decodeSlots()) return GroupStep::Fail;
  window_.keepCarry();
  return GroupStep::Go;
}

// Image i is the output frame of source frame n + i: it carries slot i + 1's DV audio blocks, and
// the sound the reader passed before that sample goes just before it.
bool FilmMotionRun::writeGroup() {
  GroupFrame frames[kFilmMotionGroup];
  for (int i = 0; i < kFilmMotionGroup; ++i) frames[i] = GroupFrame{i, false, i + 1, -1};
  if (!output_.encode(frames, kFilmMotionGroup)) return false;
  for (int i = 0; i < kFilmMotionGroup; ++i) {
    const PassedAudio& audio = window_.slot(i + 1).audio;
    for (const PassedAudio::Chunk& c : audio.chunks)
      if (!ctx_.writer.writeSound(audio.bytes.data() + c.offset, c.size)) return false;
    if (!output_.writeOne(frames, i, true)) return false;
  }
  return true;
}

bool FilmMotionRun::copySound(int64_t sampleFrames) {
  if (!timing_.copySound) return true;
  if (timing_.copySound(sampleFrames) != 0) return true;
  reportStatus(1, kMsgCopySound);
  return false;
}

int FilmMotionRun::run() {
  if (!setUp()) return 0;
  FrameStore& fs = ctx_.frames;
  const int fieldOrder = sourceFieldOrder(ctx_.reader.format().fieldOrder, width_);
  bool stopped = false;
  for (int64_t n = 0; n < frameCount_; n += kFilmMotionGroup) {
    if (ctx_.job.stopRequest || waitWhilePaused(ctx_.job)) {
      stopped = true;
      break;
    }
    const GroupStep step = readGroup(n);
    if (step == GroupStep::Fail) return 0;
    if (step == GroupStep::Stop) {
      stopped = true;
      break;
    }
    fs.clipWidth = width_;
    fs.clipHeight = height_;
    fs.rowStride = width_;
    fs.outputHeight = height_;
    const FrameWindow window = window_.frameWindow();
    OutputList out{};
    convert60iTo24pGroup(fs, ctx_.options, window, out, fieldOrder);
    outputBlurPass(fs, ctx_.options, window, out);
    filmMotionPulldown(fs, window, out, fieldOrder);
    // To the size the writer was begun with, which the working images were made for.
    for (int i = 0; resize_ && i < kFilmMotionGroup; ++i) {
      if (!resize(fs, window_.slot(i).image, outWidth_, width_, outHeight_, height_,
                  window_.codec() == MovieCodec::Dv)) {
        errorBox(kMsgResizeSize);
        return 0;
      }
    }
    if (!writeGroup()) return 0;
    if (!copySound(filmMotionGroupSoundStep(timing_))) return 0;

    char text[64];
    std::snprintf(text, sizeof text, kMsgProcessingGroup, static_cast<int>(n + 1),
                  static_cast<int>(n + 5));
    int percent = static_cast<int>(n * 100 / frameCount_);
    if (percent < 1) percent = 1;
    ctx_.job.setProgress(text, percent);
    if (ctx_.hooks.progressChanged) ctx_.hooks.progressChanged();
  }
  if (!stopped) {
    if (ctx_.sound.readerPasses) {
      WriterSoundSink sink;
      sink.writer = &ctx_.writer;
      if (!ctx_.reader.transferRemainingSound(sink)) return 0;
    }
    if (!copySound(filmMotionFinalSoundStep(timing_))) return 0;
    // The last group was completed from repeated frames, which have no sound: silence carries
    // the sound to the end of their pictures (modes/sound_to_picture_end.h).
    if (frameCount_ % kFilmMotionGroup != 0 && !ctx_.writer.padSoundToPictures()) return 0;
  }
  return 1;
}

int64_t soundStep(const FilmMotionTiming& t, int frames) {
  if (t.outputTimeScale <= 0) return 0;
  return static_cast<int64_t>(t.outputAudioRate) * frames * t.outputFrameDuration /
         t.outputTimeScale;
}

}  // namespace

int64_t filmMotionGroupSoundStep(const FilmMotionTiming& timing) { return soundStep(timing, 5); }
int64_t filmMotionFinalSoundStep(const FilmMotionTiming& timing) { return soundStep(timing, 10); }

int processFilmMotion(ModeContext& ctx, const FilmMotionTiming& timing) {
  FilmMotionRun run(ctx, timing);
  return run.run();
}

}  // namespace kelvo
