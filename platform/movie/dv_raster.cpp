// DV-family codec types: which raster, chroma layout and frame size each one stands for.
#include "platform/movie/dv_raster.h"

#include "platform/movie/image_codec.h"

namespace kelvo {
namespace {

enum class DvKind { None, Ntsc25, Pal25, Pal25_411, Dv50, Auto25, HD720, HD1080_60, HD1080_50 };

DvKind kindOf(FourCC t) {
  if (t == FourCC("dvc ")) return DvKind::Ntsc25;
  if (t == FourCC("dvcp")) return DvKind::Pal25;
  if (t == FourCC("dvpp")) return DvKind::Pal25_411;
  if (t == FourCC("dv50") || t == FourCC("dv5n") || t == FourCC("dv5p")) return DvKind::Dv50;
  if (t == FourCC("dvsd") || t == FourCC("DVSD") || t == FourCC("AVd1") || t == FourCC("AVdv") ||
      t == FourCC("dv25"))
    return DvKind::Auto25;
  if (t == FourCC("dvhp")) return DvKind::HD720;
  if (t == FourCC("dvh6") || t == FourCC("AVdh")) return DvKind::HD1080_60;
  if (t == FourCC("dvh5")) return DvKind::HD1080_50;
  return DvKind::None;
}

DvRaster sd(int height, AVPixelFormat fmt, size_t ntscSize, size_t palSize) {
  const bool pal = height == 576;
  DvRaster r;
  r.width = 720;
  r.height = pal ? 576 : 480;
  r.pixFmt = fmt;
  r.frameSize = pal ? palSize : ntscSize;
  r.timeBase = pal ? AVRational{1, 25} : AVRational{1001, 30000};
  r.pal = pal;
  return r;
}

}  // namespace

bool dvRasterFor(FourCC codecType, int height, DvRaster& out) {
  switch (kindOf(codecType)) {
    case DvKind::None:
      return false;
    case DvKind::Ntsc25:
      out = sd(480, AV_PIX_FMT_YUV411P, 120000, 144000);
      return true;
    case DvKind::Pal25:
      out = sd(576, AV_PIX_FMT_YUV420P, 120000, 144000);
      return true;
    case DvKind::Pal25_411:
      out = sd(576, AV_PIX_FMT_YUV411P, 120000, 144000);
      return true;
    case DvKind::Auto25:
      out = height == 576 ? sd(576, AV_PIX_FMT_YUV420P, 120000, 144000)
                          : sd(480, AV_PIX_FMT_YUV411P, 120000, 144000);
      return true;
    case DvKind::Dv50:
      out = sd(height == 576 ? 576 : 480, AV_PIX_FMT_YUV422P, 240000, 288000);
      return true;
    case DvKind::HD720:
      out = {960, 720, AV_PIX_FMT_YUV422P, 240000, {1001, 60000}, false};
      return true;
    case DvKind::HD1080_60:
      out = {1280, 1080, AV_PIX_FMT_YUV422P, 480000, {1001, 30000}, false};
      return true;
    case DvKind::HD1080_50:
      out = {1440, 1080, AV_PIX_FMT_YUV422P, 576000, {1, 25}, true};
      return true;
  }
  return false;
}

bool dvPlanesLayout(AVPixelFormat fmt, int width, int height, DvChroma& layout) {
  if (width != 720 || (height != 480 && height != 576)) return false;
  switch (fmt) {
    case AV_PIX_FMT_YUV411P:
      layout = DvChroma::Yuv411;
      return true;
    case AV_PIX_FMT_YUV420P:
      layout = DvChroma::Yuv420;
      return true;
    case AV_PIX_FMT_YUV422P:
      layout = DvChroma::Yuv422;
      return true;
    default:
      return false;
  }
}

bool isDvCodecType(FourCC codecType) { return kindOf(codecType) != DvKind::None; }

size_t dvFrameSize(FourCC codecType, int height) {
  DvRaster r;
  if (!dvRasterFor(codecType, height, r)) return 0;
  return r.frameSize;
}

}  // namespace kelvo
