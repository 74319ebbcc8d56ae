// The AVI compressor: bottom-up B, G, R bitmaps into AVI video frames with a chosen encoder.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/movie/av_support.h"
#include "platform/vfw/vfw_codec.h"
#include "platform/vfw/vfw_internal.h"

namespace kelvo {

namespace {

// Everything one open compressor holds.
struct CompressorState {
  VfwCompressorSettings settings;
  AVCodecID id = AV_CODEC_ID_NONE;  // NONE: full frames
  int width = 0;
  int height = 0;
  size_t maxSize = 0;
  bool begun = false;
  int64_t pts = 0;
  av::CodecContextPtr ctx;  // opened for width x height by prepare()
  av::FramePtr frame;
  av::PacketPtr packet;
  av::Converter converter;
};

bool usableInput(const VfwFormat& in) {
  return in.width > 0 && in.height > 0 && in.width <= 16384 && in.height <= 16384 &&
         in.bitCount == 24 && (in.compression.isZero() || in.compression == FourCC("DIB "));
}

// VfW quality 1..10000 as a JPEG quantiser 2..31; 0 is the default (3, a fine picture).
int quantiserFor(int quality) {
  if (quality <= 0) return 3;
  quality = std::min(quality, 10000);
  return 2 + (10000 - quality) * 29 / 10000;
}

// Opens the encoder of s.id for in's size. Negative when it cannot take such pictures.
int prepare(CompressorState& s, const VfwFormat& in) {
  if (!usableInput(in)) return kErrBadParam;
  if (s.ctx && s.width == in.width && s.height == in.height) return kNoErr;
  s.ctx.reset();
  s.frame.reset();
  s.converter.reset();
  s.width = in.width;
  s.height = in.height;
  if (s.id == AV_CODEC_ID_NONE) {
    s.maxSize = static_cast<size_t>(in.width) * in.height * 3;
    return kNoErr;
  }
  const AVCodec* codec = avcodec_find_encoder(s.id);
  if (!codec) return kErrNoCodec;
  av::CodecContextPtr ctx(avcodec_alloc_context3(codec));
  if (!ctx) return kErrOutOfMemory;
  AVCodecContext* c = ctx.get();
  c->width = in.width;
  c->height = in.height;
  c->time_base = AVRational{1001, 30000};
  c->gop_size = 0;
  c->max_b_frames = 0;
  size_t maxSize = static_cast<size_t>(in.width) * in.height * 4 + 65536;
  switch (s.id) {
    case AV_CODEC_ID_DVVIDEO:
      // DV takes only its own rasters.
      if (in.width != 720 || (in.height != 480 && in.height != 576)) return kErrBadParam;
      c->pix_fmt = in.height == 576 ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_YUV411P;
      c->time_base = in.height == 576 ? AVRational{1, 25} : AVRational{1001, 30000};
      c->sample_aspect_ratio = in.height == 576 ? AVRational{12, 11} : AVRational{10, 11};
      c->field_order = AV_FIELD_BB;
      maxSize = in.height == 576 ? 144000 : 120000;
      break;
    case AV_CODEC_ID_MJPEG:
      c->pix_fmt = AV_PIX_FMT_YUVJ422P;
      c->color_range = AVCOL_RANGE_JPEG;
      c->flags |= AV_CODEC_FLAG_QSCALE;
      c->global_quality = FF_QP2LAMBDA * quantiserFor(s.settings.quality);
      break;
    case AV_CODEC_ID_FFV1:
      // Sliced bitstream: the slices are coded in parallel; 16 was the fastest count measured
      // on SD frames (small pictures keep the encoder's own choice).
      c->level = 3;
      c->slices = in.width >= 352 && in.height >= 288 ? 16 : 0;
      c->pix_fmt = avcodec_find_best_pix_fmt_of_list(codec->pix_fmts, AV_PIX_FMT_BGR24, 0, nullptr);
      break;
    default:
      c->pix_fmt = avcodec_find_best_pix_fmt_of_list(codec->pix_fmts, AV_PIX_FMT_BGR24, 0, nullptr);
      break;
  }
  av::useSliceThreads(c, codec);
  const int err = avcodec_open2(c, codec, nullptr);
  if (err < 0) return av::mapError(err);
  s.ctx = std::move(ctx);
  s.maxSize = maxSize;
  return kNoErr;
}

}  // namespace

struct VfwCompressor::Impl : CompressorState {};

VfwCompressor::VfwCompressor() = default;
VfwCompressor::~VfwCompressor() = default;

int VfwCompressor::open(const VfwCompressorSettings& settings) {
  close();
  av::quietLibraryLog();
  if (!findAviEncoder(settings.handler)) return kErrNoCodec;
  auto impl = std::make_unique<Impl>();
  impl->settings = settings;
  impl->id = aviEncoderCodec(settings.handler);
  impl->packet.reset(av_packet_alloc());
  if (!impl->packet) return kErrOutOfMemory;
  impl_ = std::move(impl);
  return kNoErr;
}

int VfwCompressor::compressGetFormatSize(const VfwFormat& input) {
  if (!impl_) return kErrNoCodec;
  const int err = prepare(*impl_, input);
  if (err != kNoErr) return err;
  const int extra = impl_->ctx ? impl_->ctx->extradata_size : 0;
  return 40 + extra;
}

int VfwCompressor::compressGetFormat(const VfwFormat& input, VfwFormat& output) {
  if (!impl_) return kErrNoCodec;
  const int err = prepare(*impl_, input);
  if (err != kNoErr) return err;
  const Impl& s = *impl_;
  VfwFormat f;
  f.width = input.width;
  f.height = input.height;
  if (!s.ctx) {
    output = rgb24Format(input.width, input.height);
    return kNoErr;
  }
  const VfwEncoderInfo* info = findAviEncoder(s.settings.handler);
  f.compression = info ? info->compression : s.settings.handler;
  f.bitCount = s.ctx->bits_per_coded_sample > 0 ? static_cast<uint16_t>(s.ctx->bits_per_coded_sample) : 24;
  f.sizeImage = static_cast<uint32_t>(s.id == AV_CODEC_ID_DVVIDEO ? s.maxSize
                                                                  : static_cast<size_t>(input.width) * input.height * 3);
  if (s.ctx->extradata && s.ctx->extradata_size > 0)
    f.extraData.assign(s.ctx->extradata, s.ctx->extradata + s.ctx->extradata_size);
  output = std::move(f);
  return kNoErr;
}

int VfwCompressor::compressBegin(const VfwFormat& input, const VfwFormat& output) {
  (void)output;  // the encoder was configured by compressGetFormat for this input
  if (!impl_) return kErrNoCodec;
  Impl& s = *impl_;
  const int err = prepare(s, input);
  if (err != kNoErr) return err;
  if (s.ctx && !s.frame) {
    s.frame.reset(av_frame_alloc());
    if (!s.frame) return kErrOutOfMemory;
    s.frame->format = s.ctx->pix_fmt;
    s.frame->width = s.ctx->width;
    s.frame->height = s.ctx->height;
    if (av_frame_get_buffer(s.frame.get(), 0) < 0) return kErrOutOfMemory;
  }
  s.begun = true;
  return kNoErr;
}

size_t VfwCompressor::compressGetSize() const { return impl_ ? impl_->maxSize : 0; }

int VfwCompressor::compress(const uint8_t* bitmap, uint8_t* dst, size_t capacity, size_t& size,
                            bool& keyFrame) {
  size = 0;
  keyFrame = false;
  if (!impl_ || !impl_->begun) return kErrBadParam;
  if (!bitmap || !dst) return kErrBadParam;
  Impl& s = *impl_;
  const size_t row = static_cast<size_t>(s.width) * 3;
  if (!s.ctx) {
    const size_t bytes = row * s.height;
    if (capacity < bytes) return kErrBadParam;
    std::memcpy(dst, bitmap, bytes);
    size = bytes;
    keyFrame = true;
    return kNoErr;
  }
  AVCodecContext* c = s.ctx.get();
  AVFrame* f = s.frame.get();
  if (av_frame_make_writable(f) < 0) return kErrOutOfMemory;
  av::Converter::Params p;
  p.srcW = s.width;
  p.srcH = s.height;
  p.srcFmt = AV_PIX_FMT_BGR24;
  p.srcFullRange = 1;
  p.dstW = c->width;
  p.dstH = c->height;
  p.dstFmt = c->pix_fmt;
  p.dstFullRange = av::isFullRange(c->pix_fmt, c->color_range);
  int err = s.converter.configure(p);
  if (err != kNoErr) return err;
  // The bitmap's last row is the top of the picture.
  const uint8_t* srcData[4] = {bitmap + row * (s.height - 1), nullptr, nullptr, nullptr};
  const int srcStride[4] = {-static_cast<int>(row), 0, 0, 0};
  err = s.converter.convert(srcData, srcStride, f->data, f->linesize);
  if (err != kNoErr) return err;
  f->pts = s.pts++;
  f->pict_type = AV_PICTURE_TYPE_I;
  // Fixed-quantiser encoders read the quantiser from each picture, not from the context.
  f->quality = c->global_quality;
  f->key_frame = 1;
  if (s.id == AV_CODEC_ID_DVVIDEO) {
    f->interlaced_frame = 1;
    f->top_field_first = 0;
  }
  err = avcodec_send_frame(c, f);
  if (err < 0) return kErrCodecFailed;
  AVPacket* pkt = s.packet.get();
  err = avcodec_receive_packet(c, pkt);
  if (err < 0) return kErrCodecFailed;
  int result = kNoErr;
  if (static_cast<size_t>(pkt->size) > capacity) {
    result = kErrBadParam;
  } else {
    std::memcpy(dst, pkt->data, static_cast<size_t>(pkt->size));
    size = static_cast<size_t>(pkt->size);
    keyFrame = (pkt->flags & AV_PKT_FLAG_KEY) != 0;
  }
  av_packet_unref(pkt);
  return result;
}

void VfwCompressor::compressEnd() {
  if (!impl_) return;
  impl_->begun = false;
  impl_->pts = 0;
  // The next begin starts a fresh stream (intra encoders hold nothing back).
  impl_->ctx.reset();
  impl_->frame.reset();
}

void VfwCompressor::close() { impl_.reset(); }

FourCC VfwCompressor::handler() const { return impl_ ? impl_->settings.handler : FourCC(); }

}  // namespace kelvo
