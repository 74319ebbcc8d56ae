// The HD DV decoder on the codec library's DV decoder.
#include "platform/decoders/brivane_decoder.h"

#include "platform/movie/av_support.h"

namespace kelvo {

size_t brivaneFrameSize(int format) {
  switch (format) {
    case kBrivane1080i60:
      return 480000;
    case kBrivane720p60:
      return 240000;
    case kBrivane1080i50:
      return 576000;
    case kBrivane720p50:
      return 288000;
    case kBrivaneDv50Pal:
      return 288000;
    case kBrivaneDv50Ntsc:
      return 240000;
    case kBrivaneDv:
      return 120000;  // the smaller of the two DV25 sizes
    default:
      return 0;
  }
}

namespace {

// B, G, R rows into R, G, B rows, in place.
void swapRedBlue(uint8_t* firstRow, int rowStep, int width, int height) {
  for (int y = 0; y < height; ++y) {
    uint8_t* p = firstRow + static_cast<ptrdiff_t>(y) * rowStep;
    for (int x = 0; x < width; ++x, p += 3) {
      const uint8_t b = p[0];
      p[0] = p[2];
      p[2] = b;
    }
  }
}

}  // namespace

struct BrivaneDecoder::Impl {
  av::CodecContextPtr ctx;
  av::FramePtr frame;
  av::PacketPtr packet;
  av::InputBuffer input;
  av::Converter converter;
};

BrivaneDecoder::BrivaneDecoder() = default;
BrivaneDecoder::~BrivaneDecoder() = default;

int BrivaneDecoder::init() {
  impl_.reset();
  av::quietLibraryLog();
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_DVVIDEO);
  if (!codec) return kErrNoCodec;
  auto impl = std::make_unique<Impl>();
  impl->ctx.reset(avcodec_alloc_context3(codec));
  impl->frame.reset(av_frame_alloc());
  impl->packet.reset(av_packet_alloc());
  if (!impl->ctx || !impl->frame || !impl->packet) return kErrOutOfMemory;
  av::useSliceThreads(impl->ctx.get(), codec);
  const int err = avcodec_open2(impl->ctx.get(), codec, nullptr);
  if (err < 0) return av::mapError(err);
  impl_ = std::move(impl);
  return kNoErr;
}

bool BrivaneDecoder::isOpen() const { return impl_ != nullptr; }

int BrivaneDecoder::decode(uint8_t* dst, int width, int height, const uint8_t* frame, size_t size,
                           int /*field*/, int format, int depth) {
  if (!dst || depth != 24 || width <= 0 || height <= 0 || width > 8192 || height > 8192)
    return kErrBadParam;
  // Bottom-up: start at the last row and step backwards.
  const int rowBytes = width * 3;
  return decodeInto(dst + static_cast<size_t>(height - 1) * rowBytes, -rowBytes, false, width,
                    height, frame, size, format);
}

int BrivaneDecoder::decodeTopDownRgb(uint8_t* dst, int width, int height, int dstRowBytes,
                                     const uint8_t* frame, size_t size, int format) {
  if (!dst || width <= 0 || height <= 0 || width > 8192 || height > 8192 ||
      dstRowBytes < width * 3)
    return kErrBadParam;
  return decodeInto(dst, dstRowBytes, true, width, height, frame, size, format);
}

int BrivaneDecoder::decodeInto(uint8_t* firstRow, int rowStep, bool rgb, int width, int height,
                               const uint8_t* frame, size_t size, int format) {
  if (!impl_) return kErrNoCodec;
  const size_t need = brivaneFrameSize(format);
  if (!frame || need == 0) return kErrBadParam;
  // A frame shorter than its format would decode as a picture with missing blocks.
  if (size < need || size > static_cast<size_t>(INT32_MAX) - AV_INPUT_BUFFER_PADDING_SIZE)
    return kErrBadParam;
  Impl& s = *impl_;
  int err = av::decodeOnePicture(s.ctx.get(), s.packet.get(), s.input, frame, size, s.frame.get());
  if (err != kNoErr) return err;
  const AVFrame* f = s.frame.get();
  av::Converter::Params p;
  p.srcW = f->width;
  p.srcH = f->height;
  p.srcFmt = static_cast<AVPixelFormat>(f->format);
  p.dstW = width;
  p.dstH = height;
  // Always BGR: the converter's RGB output rounds some values differently, and the pictures of
  // both layouts must be the same.
  p.dstFmt = AV_PIX_FMT_BGR24;
  p.dstFullRange = 1;
  // Every DV raster is decoded with the BT.601 matrix, as the DV codec of the movie layer
  // encodes and decodes it, so a frame that passes both ways keeps its colours.
  p.colorspace = SWS_CS_ITU601;
  err = s.converter.configure(p);
  if (err == kNoErr) {
    uint8_t* out[4] = {firstRow, nullptr, nullptr, nullptr};
    const int stride[4] = {rowStep, 0, 0, 0};
    err = s.converter.convert(f->data, f->linesize, out, stride);
  }
  av_frame_unref(s.frame.get());
  if (err == kNoErr && rgb) swapRedBlue(firstRow, rowStep, width, height);
  return err;
}

}  // namespace kelvo
