#include "modes/avi_output_entry.h"

#include "core/messages.h"
#include "modes/mode_messages.h"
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

}  // namespace

int beginAviOutput(ModeContext& ctx, VfwCompressor& compressor, MovieOutputSpec& plan) {
  JobState& job = ctx.job;
  const int width = ctx.aviOutput.width;
  const int height = ctx.aviOutput.height;
  if (ctx.options.userSelectsCompression) {
    job.defaultDvAvi = 0;
    job.uncompressedAviOutput = ctx.compressor.handler.isZero() ? 1 : 0;
    return beginCompressedOutput(ctx, compressor, plan);
  }
  if (width == 720 && (height == 576 || height == 480)) {
    // The DV raster decides the codec, whatever the rate says.
    job.outputCodecType = height == 576 ? kCodecDvPal : kCodecDvNtsc;
    job.defaultDvAvi = 1;
    job.uncompressedAviOutput = 0;
    ctx.aviOutput.form = AviOutputForm::DvAvi;
    ctx.aviOutput.codecType = job.outputCodecType;
    plan.form = MovieOutputForm::Dv;
    return ctx.writer.begin(ctx.outputPath, plan);
  }
  job.defaultDvAvi = 0;
  job.uncompressedAviOutput = 1;
  ctx.aviOutput.form = AviOutputForm::UncompressedRgb;
  plan.form = MovieOutputForm::Uncompressed;
  return ctx.writer.begin(ctx.outputPath, plan);
}

}  // namespace kelvo
