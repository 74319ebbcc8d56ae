// convertAviToAvi: opens the AVI source, starts the AVI output in the form the options and the
// frame size call for, runs the frame loop and finishes the output on every path.

#include "modes/convert_avi.h"

#include <string>
#include <vector>

#include "core/messages.h"
#include "filters/frame_store.h"
#include "filters/resize.h"
#include "modes/mode_messages.h"
#include "modes/movie_reader.h"
#include "modes/movie_writer.h"
#include "platform/movie/image_codec.h"
#include "platform/vfw/vfw_codec.h"

namespace kelvo {
namespace {

// Begins the user's compressor for 24-bit frames of plan's size and the output with its
// format. Returns 1, or 0 after the compressor's message.
int beginCompressedOutput(ModeContext& ctx, VfwCompressor& compressor, MovieOutputSpec& plan) {
  const VfwFormat input = rgb24Format(plan.width, plan.height);
  plan.form = MovieOutputForm::Compressed;
  plan.tapeName = "Quorvid";
  plan.bitCount = 24;
  plan.imageSize = static_cast<uint32_t>(plan.width) * plan.height * 3;
  if (ctx.compressor.handler.isZero()) {
    ctx.aviOutput.form = AviOutputForm::UncompressedRgb;
    return ctx.writer.begin(ctx.outputPath, plan);
  }
  VfwCompressorSettings settings;
  settings.handler = ctx.compressor.handler;
  settings.quality = ctx.compressor.quality;
  const bool brivane = ctx.compressor.handler == FourCC("brvn");
  if (compressor.open(settings) != 0 || compressor.compressGetFormatSize(input) < 1) {
    errorBox(kMsgCodecError5);
    compressor.close();
    return 0;
  }
  VfwFormat output;
  if (compressor.compressGetFormat(input, output) != 0) {
    errorBox(kMsgCodecError4);
    compressor.close();
    return 0;
  }
  if (compressor.compressBegin(input, output) != 0) {
    errorBox(brivane ? kMsgBrivaneCodecError : kMsgCodecError3);
    compressor.close();
    return 0;
  }
  plan.width = output.width;
  plan.height = output.height;
  plan.planes = output.planes;
  plan.bitCount = output.bitCount;
  plan.compression = output.compression;
  plan.imageSize = output.sizeImage;
  plan.extraData = output.extraData;
  ctx.aviOutput.form = AviOutputForm::Compressor;
  ctx.aviOutput.compressor = &compressor;
  return ctx.writer.begin(ctx.outputPath, plan);
}

// Empty when the resize the options ask for can be made on width x height frames; otherwise the
// refusal to show. A resize that cannot be made is refused rather than silently skipped.
std::string resizeRefusal(const ProcessingOptions& o, int width, int height) {
  if (!o.resizeEnabled) return {};
  if (o.yuvProcessing) return kMsgResizeYuv;
  if (resizeSupported(o.resizeWidth, width, o.resizeHeight, height)) return {};
  return std::string(kMsgResizeSize) + " " + std::to_string(width) + " x " +
         std::to_string(height) + " to " + std::to_string(o.resizeWidth) + " x " +
         std::to_string(o.resizeHeight);
}

}  // namespace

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

    int begun = 0;
    if (ctx.options.userSelectsCompression) {
      job.defaultDvAvi = 0;
      job.uncompressedAviOutput = ctx.compressor.handler.isZero() ? 1 : 0;
      begun = beginCompressedOutput(ctx, compressor, plan);
    } else if (outWidth == 720 && (outHeight == 576 || outHeight == 480)) {
      const bool pal = outHeight == 576;
      // The DV raster decides the codec, whatever the rate says.
      job.outputCodecType = pal ? kCodecDvPal : kCodecDvNtsc;
      job.defaultDvAvi = 1;
      job.uncompressedAviOutput = 0;
      ctx.aviOutput.form = AviOutputForm::DvAvi;
      ctx.aviOutput.codecType = job.outputCodecType;
      plan.form = MovieOutputForm::Dv;
      begun = ctx.writer.begin(ctx.outputPath, plan);
    } else {
      job.defaultDvAvi = 0;
      job.uncompressedAviOutput = 1;
      ctx.aviOutput.form = AviOutputForm::UncompressedRgb;
      plan.form = MovieOutputForm::Uncompressed;
      begun = ctx.writer.begin(ctx.outputPath, plan);
    }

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
