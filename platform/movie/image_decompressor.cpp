// DecompressImage: one stored sample into a working image.
#include "platform/movie/av_support.h"
#include "platform/movie/dv_raster.h"
#include "platform/movie/image_codec.h"

namespace kelvo {

struct ImageDecompressor::Impl {
  FourCC type;
  bool dv = false;
  av::CodecContextPtr ctx;
  av::FramePtr frame;
  av::PacketPtr packet;
  av::InputBuffer input;
  av::Converter converter;
};

namespace {

// True when img can be written: a buffer and rows wide enough for its pixels.
bool usableImage(const WorkingImage& img) {
  if (!img.data || img.width <= 0 || img.height <= 0) return false;
  const int bpp = img.format == PixelFormat::Rgb24 ? 3 : 2;
  if (img.format == PixelFormat::Yuvs && (img.width & 1)) return false;
  return static_cast<long long>(img.rowBytes) >= static_cast<long long>(img.width) * bpp;
}

}  // namespace

ImageDecompressor::ImageDecompressor() = default;
ImageDecompressor::~ImageDecompressor() = default;

int ImageDecompressor::open(FourCC codecType, int width, int height, int threads) {
  close();
  av::quietLibraryLog();
  auto impl = std::make_unique<Impl>();
  impl->type = codecType;
  impl->dv = isDvCodecType(codecType);
  const AVCodecID id = impl->dv ? AV_CODEC_ID_DVVIDEO : av::movCodecId(codecType);
  if (id == AV_CODEC_ID_NONE) return kErrNoCodec;
  const AVCodec* codec = avcodec_find_decoder(id);
  if (!codec) return kErrNoCodec;
  impl->ctx.reset(avcodec_alloc_context3(codec));
  impl->frame.reset(av_frame_alloc());
  impl->packet.reset(av_packet_alloc());
  if (!impl->ctx || !impl->frame || !impl->packet) return kErrOutOfMemory;
  AVCodecContext* c = impl->ctx.get();
  c->codec_tag = codecType.value();
  if (width > 0 && height > 0) {
    c->width = width;
    c->height = height;
  }
  if (id == AV_CODEC_ID_RAWVIDEO) c->bits_per_coded_sample = 24;
  av::useSliceThreads(c, codec, threads);
  const int err = avcodec_open2(c, codec, nullptr);
  if (err < 0) return av::mapError(err);
  impl_ = std::move(impl);
  return kNoErr;
}

int ImageDecompressor::DecompressImage(const uint8_t* data, size_t size, WorkingImage& dst) {
  if (!impl_) return kErrNoCodec;
  if (!data || size == 0 || size > static_cast<size_t>(INT32_MAX) - AV_INPUT_BUFFER_PADDING_SIZE)
    return kErrBadParam;
  if (!usableImage(dst)) return kErrBadParam;
  Impl& s = *impl_;
  int err = av::decodeOnePicture(s.ctx.get(), s.packet.get(), s.input, data, size, s.frame.get());
  if (err != kNoErr) return err;
  AVFrame* f = s.frame.get();
  const AVPixelFormat fmt = static_cast<AVPixelFormat>(f->format);
  DvChroma layout;
  if (s.dv && f->width == dst.width && f->height == dst.height &&
      !av::isFullRange(fmt, f->color_range) && dvPlanesLayout(fmt, f->width, f->height, layout)) {
    // An SD DV picture at its own size: our row loops, several times faster than the library.
    const uint8_t* planes[3] = {f->data[0], f->data[1], f->data[2]};
    const int strides[3] = {f->linesize[0], f->linesize[1], f->linesize[2]};
    if (dst.format == PixelFormat::Rgb24)
      dvPlanesToRgb(layout, planes, strides, dst.width, dst.height, dst.data, dst.rowBytes);
    else
      dvPlanesToYuvs(layout, planes, strides, dst.width, dst.height, dst.data, dst.rowBytes);
    av_frame_unref(f);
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
  p.colorspace = s.dv ? SWS_CS_ITU601 : av::swsColorspace(f->colorspace);
  err = s.converter.configure(p);
  if (err == kNoErr) {
    uint8_t* dstData[4] = {dst.data, nullptr, nullptr, nullptr};
    const int dstStride[4] = {dst.rowBytes, 0, 0, 0};
    err = s.converter.convert(f->data, f->linesize, dstData, dstStride);
  }
  av_frame_unref(f);
  return err;
}

void ImageDecompressor::close() { impl_.reset(); }

bool ImageDecompressor::isOpen() const { return impl_ != nullptr; }

}  // namespace kelvo
