// convertAviToAvi: opens the AVI source, starts the AVI output in the form the options and the
// frame size call for, runs the frame loop and finishes the output on every path.

#include "modes/convert_avi.h"

#include <string>
#include <vector>

#include "core/messages.h"
#include "filters/frame_store.h"
#include "filters/resize.h"
#include "modes/avi_output_entry.h"
#include "modes/dv_start_timecode.h"
#include "modes/mode_messages.h"
#include "modes/movie_reader.h"
#include "modes/movie_writer.h"
#include "modes/picture_labels.h"
#include "modes/resize_refusal.h"
#include "platform/movie/image_codec.h"
#include "platform/vfw/vfw_codec.h"

namespace kelvo {
int convertAviToAvi(ModeContext& ctx) {
  JobState& job = ctx.job;
  job.pauseRequest = 0;
  job.stopRequest = 0;
  // The caller names the file (a batch's own work file, or a single job's result); the loop
  // never picks one itself, so two jobs can never meet in one file.
  if (ctx.outputPath.empty()) {
    errorBox(kMsgNoOutputNamed);
    return 0;
  }
  job.setProgress(kMsgProcessingFrames, 1);
  if (ctx.hooks.progressChanged) ctx.hooks.progressChanged();
  if (ctx.hooks.showProgressDialog) ctx.hooks.showProgressDialog();

  ctx.aviOutput = AviOutputSetup{};
  VfwCompressor compressor;
  int result = 0;

  const std::string openError = ctx.reader.open(ctx.moviePath);
  const MovieFormat& format = ctx.reader.format();
  const int width = format.width;
  const int height = format.height;
  std::string refusal = openError.empty() ? resizeRefusal(ctx.options, width, height) : "";
  if (openError.empty() && refusal.empty()) refusal = ctx.reader.check(ctx.job.salvageDamaged != 0);
  if (!openError.empty()) {
    errorBox(openError);
  } else if (!refusal.empty()) {
    errorBox(refusal);
  } else {
    const uint32_t rate = format.rate;
    const uint32_t scale = format.scale;
    // No change of rate: the output keeps the source's timing.
    if (rate > 0 && scale > 0) {
      job.outputTimeScale = static_cast<int>(rate);
      job.outputFrameDuration = static_cast<int>(scale);
    }
    const bool palRate = job.outputFrameDuration > 0 &&
                         job.outputTimeScale / job.outputFrameDuration == 25;
    job.outputCodecType = palRate ? kCodecDvPal : kCodecDvNtsc;

    const bool resizing = ctx.options.resizeEnabled != 0;
    const int outWidth = resizing ? ctx.options.resizeWidth : width;
    const int outHeight = resizing ? ctx.options.resizeHeight : height;
    ctx.aviOutput.width = outWidth;
    ctx.aviOutput.height = outHeight;

    MovieOutputSpec plan;
    plan.width = outWidth;
    plan.height = outHeight;
    plan.rate = rate;
    plan.scale = scale;
    plan.frameCount = static_cast<uint32_t>(ctx.reader.frameCount());
    plan.tapeName = ctx.tapeName;
    // The sound blocks are copied as they are, so the output's sound header takes the source's
    // format (its own wave format when the sound is not PCM).
    plan.sound = format.sound;
    // The recording timecode of a DV source's first frame goes into the output's header too,
    // where AVI readers look for it (the frames keep their own).
    if (format.codec == MovieCodec::Dv &&
        aviDvStartTimecode(ctx.moviePath, false, plan.startTimecode)) {
      plan.startTimecode =
          timecodeAtOutputRate(plan.startTimecode, static_cast<int>(rate), static_cast<int>(scale));
      plan.writeTimecode = true;
    }
    applyPictureLabels(outputPictureLabels(format, outWidth, outHeight, ctx.options), plan,
                       ctx.aviOutput);

    const int begun = beginAviOutput(ctx, compressor, plan);

    if (begun) {
      if (job.stopRequest) {
        ctx.writer.finish();
        job.setProgress("", 0);
        if (ctx.hooks.closeProgressDialog) ctx.hooks.closeProgressDialog();
        noticeBox(kMsgProcessStopped);
      } else if (allocateFrameStores(ctx.frames)) {
        result = processAviFrames(ctx, height, width);
      }
    }
  }

  if (ctx.aviOutput.compressor) {
    compressor.compressEnd();
    compressor.close();
    ctx.aviOutput.compressor = nullptr;
  }
  if (!ctx.writer.finish()) result = 0;
  ctx.reader.close();
  job.setProgress("", 0);
  if (ctx.hooks.progressChanged) ctx.hooks.progressChanged();
  if (ctx.hooks.closeProgressDialog) ctx.hooks.closeProgressDialog();
  if (ctx.hooks.showAviGuide) ctx.hooks.showAviGuide();
  return result;
}

}  // namespace kelvo
