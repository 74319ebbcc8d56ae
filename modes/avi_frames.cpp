// processAviFrames: the frame loop of an AVI-to-AVI job. Each source frame is read and decoded
// once, run through the progressive frame step against its neighbours, encoded and written; the
// audio chunks the reader passes are written in the same order a one-frame-at-a-time loop would
// write them, and DV frames keep their own audio blocks.

#include "core/messages.h"
#include "modes/avi_frame_stages.h"
#include "modes/convert_avi.h"
#include "modes/frame_pipeline.h"
#include "modes/mode_messages.h"

namespace kelvo {

int processAviFrames(ModeContext& ctx, int height, int width) {
  AviFrameStages stages(ctx, height, width);
  if (!stages.allocate()) {
    errorBox(kMsgNewGWorldAvi);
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
  if (end == PipelineEnd::Completed) stages.transferRemainingAudio();
  stages.closeDecoder();
  return 1;
}

}  // namespace kelvo
