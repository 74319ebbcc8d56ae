// CompressImage: one working image into one stored sample of a codec type.
#include <algorithm>
#include <string_view>

#include "platform/movie/av_support.h"
#include "platform/movie/dv_raster.h"
#include "platform/movie/image_codec.h"
#include "platform/movie/prores_profiles.h"

namespace kelvo {

namespace {

// The opened encoder and what its samples look like.
struct EncoderSetup {
  av::CodecContextPtr ctx;
  bool dv = false;
  size_t dvSize = 0;   // exact DV frame size
  size_t maxSize = 0;  // largest sample
};

}  // namespace

struct ImageCompressor::Impl : EncoderSetup {
  FourCC type;
  int64_t pts = 0;
  av::FramePtr frame;
  av::PacketPtr packet;
  av::BufferPoolPtr pool;  // packet buffers, reused frame after frame
  size_t poolSize = 0;
  av::Converter converter;
};

namespace {

// Hands the encoder a pooled packet buffer, so encoding allocates no frame-sized memory.
int pooledEncodeBuffer(AVCodecContext* ctx, AVPacket* pkt, int flags) {
  auto* pool = static_cast<AVBufferPool*>(ctx->opaque);
  if (!pool) return avcodec_default_get_encode_buffer(ctx, pkt, flags);
  AVBufferRef* buf = av_buffer_pool_get(pool);
  if (!buf) return AVERROR(ENOMEM);
  if (static_cast<size_t>(pkt->size) + AV_INPUT_BUFFER_PADDING_SIZE > buf->size) {
    av_buffer_unref(&buf);
    return avcodec_default_get_encode_buffer(ctx, pkt, flags);
  }
  pkt->buf = buf;
  pkt->data = buf->data;
  std::memset(pkt->data + pkt->size, 0, AV_INPUT_BUFFER_PADDING_SIZE);
  return 0;
}

// An upper bound for one intra-coded picture of a non-DV codec.
size_t genericMaxSize(int width, int height) {
  return static_cast<size_t>(width) * height * 4 + 65536;
}

// Quality 0..1023 as a quantiser 2..31 (higher quality, finer quantiser).
int quantiserFor(int quality) {
  quality = std::clamp(quality, 0, 1024);
  return 2 + (1024 - quality) * 29 / 1024;
}

int setUpDv(EncoderSetup& s, const DvRaster& r, const CompressSettings& settings, int threads) {
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_DVVIDEO);
  if (!codec) return kErrNoCodec;
  s.ctx.reset(avcodec_alloc_context3(codec));
  if (!s.ctx) return kErrOutOfMemory;
  AVCodecContext* c = s.ctx.get();
  c->width = r.width;
  c->height = r.height;
  c->pix_fmt = r.pixFmt;
  c->time_base = r.timeBase;
  c->framerate = av_inv_q(r.timeBase);
  // Square-pixel 4:3 or 16:9 picture on the 720-wide raster.
  if (r.width == 720) {
    if (r.pal)
      c->sample_aspect_ratio = settings.wide16x9 ? AVRational{16, 11} : AVRational{12, 11};
    else
      c->sample_aspect_ratio = settings.wide16x9 ? AVRational{40, 33} : AVRational{10, 11};
  } else {
    c->sample_aspect_ratio = AVRational{1, 1};
  }
  c->field_order = settings.lowerFieldFirst ? AV_FIELD_BB : AV_FIELD_TT;
  c->color_range = AVCOL_RANGE_MPEG;
  c->colorspace = AVCOL_SPC_SMPTE170M;
  av::useSliceThreads(c, codec, threads);
  const int err = avcodec_open2(c, codec, nullptr);
  if (err < 0) return av::mapError(err);
  s.dv = true;
  s.dvSize = r.frameSize;
  s.maxSize = r.frameSize;
  return kNoErr;
}

// The ProRes encoder whose profile follows its "profile" option; the library's other ProRes
// encoder (the first one it finds by codec id) only when that one is missing.
constexpr std::string_view kProResKs = "prores_ks";

AVPixelFormat proResPixelFormat(const ProResProfile& p) {
  return p.chroma444 ? AV_PIX_FMT_YUV444P10 : AV_PIX_FMT_YUV422P10;
}

bool takesPixelFormat(const AVCodec* codec, AVPixelFormat fmt) {
  if (!codec->pix_fmts) return false;
  for (const AVPixelFormat* f = codec->pix_fmts; *f != AV_PIX_FMT_NONE; ++f)
    if (*f == fmt) return true;
  return false;
}

const AVCodec* proResEncoder(const ProResProfile& p) {
  const AVCodec* codec = avcodec_find_encoder_by_name(kProResKs.data());
  if (!codec) codec = avcodec_find_encoder(AV_CODEC_ID_PRORES);
  return codec && takesPixelFormat(codec, proResPixelFormat(p)) ? codec : nullptr;
}

int setUpGeneric(EncoderSetup& s, FourCC type, int width, int height,
                 const CompressSettings& settings, int threads) {
  const AVCodecID id = av::movCodecId(type);
  if (id == AV_CODEC_ID_NONE) return kErrNoCodec;
  const ProResProfile* prores = findProResProfile(type);
  const AVCodec* codec = prores ? proResEncoder(*prores) : avcodec_find_encoder(id);
  if (!codec || codec->type != AVMEDIA_TYPE_VIDEO) return kErrNoCodec;
  s.ctx.reset(avcodec_alloc_context3(codec));
  if (!s.ctx) return kErrOutOfMemory;
  AVCodecContext* c = s.ctx.get();
  c->width = width;
  c->height = height;
  if (prores) {
    // The FourCC names the profile; the picture must be coded in it and in its chroma layout.
    c->pix_fmt = proResPixelFormat(*prores);
    c->profile = prores->profile;
    if (std::string_view(codec->name) == kProResKs &&
        av_opt_set_int(c->priv_data, "profile", prores->profile, 0) < 0)
      return kErrCodecFailed;
  } else {
    c->pix_fmt = codec->pix_fmts ? avcodec_find_best_pix_fmt_of_list(codec->pix_fmts,
                                                                     AV_PIX_FMT_RGB24, 0, nullptr)
                                 : AV_PIX_FMT_RGB24;
  }
  c->time_base = AVRational{1001, 30000};
  c->gop_size = 0;  // every sample stands alone
  c->max_b_frames = 0;
  c->codec_tag = type.value();
  c->flags |= AV_CODEC_FLAG_QSCALE;
  c->global_quality = FF_QP2LAMBDA * quantiserFor(settings.quality);
  c->field_order = settings.lowerFieldFirst ? AV_FIELD_BB : AV_FIELD_TT;
  if (av::isFullRange(c->pix_fmt, AVCOL_RANGE_UNSPECIFIED)) c->color_range = AVCOL_RANGE_JPEG;
  // H.264 keeps pictures back for its look-ahead unless told to give each one at once.
  if (id == AV_CODEC_ID_H264 && c->priv_data) av_opt_set(c->priv_data, "tune", "zerolatency", 0);
  av::useSliceThreads(c, codec, threads);
  const int err = avcodec_open2(c, codec, nullptr);
  if (err < 0) return av::mapError(err);
  s.maxSize = genericMaxSize(width, height);
  return kNoErr;
}

// Converts (and scales) src into the encoder's picture with the library's converter.
int convertGeneric(av::Converter& converter, const WorkingImage& src, const AVCodecContext* c,
                   AVFrame* f) {
  av::Converter::Params p;
  p.srcW = src.width;
  p.srcH = src.height;
  p.srcFmt = src.format == PixelFormat::Rgb24 ? AV_PIX_FMT_RGB24 : AV_PIX_FMT_YUYV422;
  p.dstW = c->width;
  p.dstH = c->height;
  p.dstFmt = c->pix_fmt;
  p.dstFullRange = av::isFullRange(c->pix_fmt, c->color_range);
  // A 'yuvs' image is passed on in its own range; RGB becomes video range unless the codec
  // stores full range.
  p.srcFullRange = src.format == PixelFormat::Yuvs ? p.dstFullRange : 1;
  const int err = converter.configure(p);
  if (err != kNoErr) return err;
  const uint8_t* srcData[4] = {src.data, nullptr, nullptr, nullptr};
  const int srcStride[4] = {src.rowBytes, 0, 0, 0};
  return converter.convert(srcData, srcStride, f->data, f->linesize);
}

}  // namespace

int GetMaxCompressionSize(FourCC codecType, int width, int height, int quality, size_t& size) {
  (void)quality;
  size = 0;
  if (width <= 0 || height <= 0) return kErrBadParam;
  DvRaster r;
  if (dvRasterFor(codecType, height, r)) {
    if (!avcodec_find_encoder(AV_CODEC_ID_DVVIDEO)) return kErrNoCodec;
    size = r.frameSize;
    return kNoErr;
  }
  const AVCodecID id = av::movCodecId(codecType);
  if (id == AV_CODEC_ID_NONE || !avcodec_find_encoder(id)) return kErrNoCodec;
  if (const ProResProfile* p = findProResProfile(codecType); p && !proResEncoder(*p))
    return kErrNoCodec;
  size = genericMaxSize(width, height);
  return kNoErr;
}

ImageCompressor::ImageCompressor() = default;
ImageCompressor::~ImageCompressor() = default;

int ImageCompressor::open(FourCC codecType, int width, int height,
                          const CompressSettings& settings) {
  close();
  av::quietLibraryLog();
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return kErrBadParam;
  auto impl = std::make_unique<Impl>();
  impl->type = codecType;
  DvRaster r;
  int err = dvRasterFor(codecType, height, r)
                ? setUpDv(*impl, r, settings, codecThreads_)
                : setUpGeneric(*impl, codecType, width, height, settings, codecThreads_);
  if (err != kNoErr) return err;
  AVCodecContext* c = impl->ctx.get();
  impl->frame.reset(av_frame_alloc());
  impl->packet.reset(av_packet_alloc());
  if (!impl->frame || !impl->packet) return kErrOutOfMemory;
  AVFrame* f = impl->frame.get();
  f->format = c->pix_fmt;
  f->width = c->width;
  f->height = c->height;
  if (av_frame_get_buffer(f, 0) < 0) return kErrOutOfMemory;
  if (c->codec->capabilities & AV_CODEC_CAP_DR1) {
    impl->poolSize = impl->maxSize + AV_INPUT_BUFFER_PADDING_SIZE;
    impl->pool.reset(av_buffer_pool_init(impl->poolSize, nullptr));
    if (!impl->pool) return kErrOutOfMemory;
    c->opaque = impl->pool.get();
    c->get_encode_buffer = pooledEncodeBuffer;
  }
  impl_ = std::move(impl);
  return kNoErr;
}

int ImageCompressor::CompressImage(const WorkingImage& src, uint8_t* out, size_t capacity,
                                   size_t& dataSize) {
  dataSize = 0;
  if (!impl_) return kErrNoCodec;
  const int bpp = src.format == PixelFormat::Rgb24 ? 3 : 2;
  if (!src.data || !out || src.width <= 0 || src.height <= 0 ||
      static_cast<long long>(src.rowBytes) < static_cast<long long>(src.width) * bpp ||
      (src.format == PixelFormat::Yuvs && (src.width & 1)))
    return kErrBadParam;
  Impl& s = *impl_;
  AVCodecContext* c = s.ctx.get();
  AVFrame* f = s.frame.get();
  if (av_frame_make_writable(f) < 0) return kErrOutOfMemory;

  int err = kNoErr;
  DvChroma layout;
  if (s.dv && src.width == c->width && src.height == c->height &&
      dvPlanesLayout(c->pix_fmt, c->width, c->height, layout)) {
    // An SD DV raster at the image's own size: our row loops instead of the library's.
    if (src.format == PixelFormat::Rgb24)
      rgbToDvPlanes(layout, src.data, src.rowBytes, src.width, src.height, f->data, f->linesize);
    else
      yuvsToDvPlanes(layout, src.data, src.rowBytes, src.width, src.height, f->data, f->linesize);
  } else {
    err = convertGeneric(s.converter, src, c, f);
    if (err != kNoErr) return err;
  }

  f->pts = s.pts++;
  f->interlaced_frame = 1;
  f->top_field_first = c->field_order == AV_FIELD_TT ? 1 : 0;
  f->pict_type = AV_PICTURE_TYPE_I;
  // Fixed-quantiser encoders read the quantiser from each picture, not from the context.
  f->quality = c->global_quality;
  f->key_frame = 1;
  err = avcodec_send_frame(c, f);
  if (err < 0) return av::mapError(err) == kErrBadParam ? kErrCodecFailed : av::mapError(err);
  AVPacket* pkt = s.packet.get();
  err = avcodec_receive_packet(c, pkt);
  if (err < 0) return kErrCodecFailed;  // an encoder that holds pictures back cannot serve here
  int result = kNoErr;
  if (static_cast<size_t>(pkt->size) > capacity) {
    result = kErrBadParam;
  } else if (s.dv && static_cast<size_t>(pkt->size) != s.dvSize) {
    result = kErrCodecFailed;
  } else {
    std::memcpy(out, pkt->data, static_cast<size_t>(pkt->size));
    dataSize = static_cast<size_t>(pkt->size);
  }
  av_packet_unref(pkt);
  return result;
}

size_t ImageCompressor::maxCompressionSize() const { return impl_ ? impl_->maxSize : 0; }

FourCC ImageCompressor::codecType() const { return impl_ ? impl_->type : FourCC(); }

void ImageCompressor::close() {
  // The codec context refers to the pool through opaque; drop the context first.
  if (impl_) impl_->ctx.reset();
  impl_.reset();
}

bool ImageCompressor::isOpen() const { return impl_ != nullptr; }

void ImageCompressor::setCodecThreads(int threads) { codecThreads_ = threads > 0 ? threads : 0; }

int CompressImage(const WorkingImage& src, FourCC codecType, const CompressSettings& settings,
                  uint8_t* out, size_t capacity, size_t& dataSize) {
  dataSize = 0;
  ImageCompressor enc;
  const int err = enc.open(codecType, src.width, src.height, settings);
  if (err != kNoErr) return err;
  return enc.CompressImage(src, out, capacity, dataSize);
}

}  // namespace kelvo
