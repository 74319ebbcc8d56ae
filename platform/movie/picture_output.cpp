#include "platform/movie/picture_output.h"

#include "platform/movie/dv_raster.h"

namespace kelvo {

bool usableWorkingImage(const WorkingImage& img) {
  if (!img.data || img.width <= 0 || img.height <= 0) return false;
  const int bpp = img.format == PixelFormat::Rgb24 ? 3 : 2;
  if (img.format == PixelFormat::Yuvs && (img.width & 1)) return false;
  return static_cast<long long>(img.rowBytes) >= static_cast<long long>(img.width) * bpp;
}

int pictureToWorkingImage(const AVFrame* f, bool dv, av::Converter& converter, WorkingImage& dst) {
  const AVPixelFormat fmt = static_cast<AVPixelFormat>(f->format);
  DvChroma layout;
  if (dv && f->width == dst.width && f->height == dst.height &&
      !av::isFullRange(fmt, f->color_range) && dvPlanesLayout(fmt, f->width, f->height, layout)) {
    // An SD DV picture at its own size: our row loops, several times faster than the library.
    const uint8_t* planes[3] = {f->data[0], f->data[1], f->data[2]};
    const int strides[3] = {f->linesize[0], f->linesize[1], f->linesize[2]};
    if (dst.format == PixelFormat::Rgb24)
      dvPlanesToRgb(layout, planes, strides, dst.width, dst.height, dst.data, dst.rowBytes);
    else
      dvPlanesToYuvs(layout, planes, strides, dst.width, dst.height, dst.data, dst.rowBytes);
    return kNoErr;
  }
  av::Converter::Params p;
  p.srcW = f->width;
  p.srcH = f->height;
  p.srcFmt = fmt;
  p.srcFullRange = av::isFullRange(p.srcFmt, f->color_range);
  p.dstW = dst.width;
  p.dstH = dst.height;
  p.dstFmt = dst.format == PixelFormat::Rgb24 ? AV_PIX_FMT_RGB24 : AV_PIX_FMT_YUYV422;
  // 'yuvs' keeps the codec's range; RGB is full range by nature.
  p.dstFullRange = dst.format == PixelFormat::Yuvs ? p.srcFullRange : 1;
  p.colorspace = dv ? SWS_CS_ITU601 : av::swsColorspace(f->colorspace);
  int err = converter.configure(p);
  if (err != kNoErr) return err;
  uint8_t* dstData[4] = {dst.data, nullptr, nullptr, nullptr};
  const int dstStride[4] = {dst.rowBytes, 0, 0, 0};
  return converter.convert(f->data, f->linesize, dstData, dstStride);
}

}  // namespace kelvo
