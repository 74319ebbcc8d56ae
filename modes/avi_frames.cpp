// The progressive frame loop. Each source frame is read and decoded once, run through the
// progressive frame step against its neighbours, encoded and written; the sound the reader
// passes is written in the same order a one-frame-at-a-time loop would write it (DV frames keep
// their own audio blocks), or the sound is copied by amount every five frames and at the end.

#include "core/messages.h"
#include "modes/avi_frame_stages.h"
#include "modes/convert_avi.h"
#include "modes/frame_pipeline.h"
#include "modes/mode_messages.h"

namespace kelvo {
namespace {

// The working images of the loop makeVideoTrack runs could not be made (the AVI-to-AVI loop
// words it as kMsgNewGWorldAvi).
constexpr const char* kMsgNewGWorldFrames =
    "NewGWorld Error\rDisplay not 24 bits minimum\nOr out of memory";

// Which of the two entries runs the loop.
enum class Entry {
  AviToAvi,  // processAviFrames: every frame decoded and encoded
  Frames,    // processFrames: unchanged frames may pass through
};

int runProgressiveLoop(ModeContext& ctx, int height, int width, Entry entry) {
  AviFrameStages stages(ctx, height, width, entry == Entry::Frames);
  if (!stages.allocate()) {
    errorBox(entry == Entry::Frames ? kMsgNewGWorldFrames : kMsgNewGWorldAvi);
    return 0;
  }
  if (ctx.job.stopRequest) return 0;
  const int64_t frameCount = stages.frameCount();
  if (frameCount <= 0) {
    noticeBox(kMsgZeroLength);
    return 0;
  }
  if (!stages.validate()) return 0;
  if (!stages.openDecoder()) return 0;

  const PipelineEnd end =
      runFramePipeline(stages, frameCount, kAviPipelineDepth, stages.workers(), stages.decoders());
  if (end == PipelineEnd::Failed) {
    stages.showFailure();
    return 0;
  }
  stages.closeDecoder();
  if (end == PipelineEnd::Completed) {
    if (ctx.sound.readerPasses)
      stages.transferRemainingAudio();
    else if (!stages.copyFinalSound())
      return 0;
  }
  return 1;
}

}  // namespace

int processAviFrames(ModeContext& ctx, int height, int width) {
  return runProgressiveLoop(ctx, height, width, Entry::AviToAvi);
}

int processFrames(ModeContext& ctx, int height, int width) {
  return runProgressiveLoop(ctx, height, width, Entry::Frames);
}

}  // namespace kelvo
