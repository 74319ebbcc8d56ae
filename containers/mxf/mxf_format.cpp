#include "containers/mxf/mxf_format.h"

namespace kelvo {

int mxfFormatCode(int height, int width, int64_t frameBytes) {
  if (height == 1080 && width == 1920)
    return frameBytes == 480000 ? kMxfFormatHd1080A : kMxfFormatHd1080B;
  if (height == 1080 && width == 1440) return kMxfFormatHd1080B;
  if (height == 1080 && width == 1280) return kMxfFormatHd1080A;
  if (height == 720 && width == 1280)
    return frameBytes == 240000 ? kMxfFormatHd720A : kMxfFormatHd720B;
  if (height == 480 && width == 720)
    return frameBytes == 240000 ? kMxfFormatDv50Ntsc : kMxfFormatDvNtsc;
  if (height == 576 && width == 720)
    return frameBytes == 288000 ? kMxfFormatDv50Pal : kMxfFormatDvPal;
  return kMxfFormatUnsupported;
}

MxfDecoderPlan mxfDecoderPlan(int formatCode, int height, int width, int64_t frameBytes) {
  MxfDecoderPlan plan;
  plan.formatCode = formatCode;
  switch (formatCode) {
    case kMxfFormatHd1080A:
    case kMxfFormatHd720A:
    case kMxfFormatHd1080B:
    case kMxfFormatHd720B:
      plan.decoder = MxfDecoder::kHd;
      break;
    case kMxfFormatDvNtsc:
    case kMxfFormatDvPal:
      plan.decoder = MxfDecoder::kDv;
      break;
    case kMxfFormatDv50Pal:
    case kMxfFormatDv50Ntsc:
      plan.decoder = MxfDecoder::kHdDv50;
      break;
    default:
      return plan;
  }
  plan.descriptionType = formatCode == kMxfFormatDvNtsc  ? FourCC("dvc ")
                         : formatCode == kMxfFormatDvPal ? FourCC("dvcp")
                                                         : FourCC("AVd1");
  plan.descriptionWidth = width;
  plan.descriptionHeight = height;
  plan.descriptionDataSize = frameBytes;
  if (formatCode == kMxfFormatHd720A || formatCode == kMxfFormatHd720B) {
    // The description of these codes is made for 1080-line frames and then rewritten.
    plan.descriptionWidth = 1280;
    plan.descriptionHeight = 720;
    plan.descriptionDataSize = 240000;
  }
  if (plan.decoder == MxfDecoder::kHdDv50) {
    plan.decodeDepth = 32;
    plan.dv50ImageSize = formatCode == kMxfFormatDv50Pal ? 288000 : 240000;
  }
  return plan;
}

}  // namespace kelvo
