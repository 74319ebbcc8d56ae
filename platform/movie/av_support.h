// Pieces both codec stand-ins share: owners for the codec library's objects, the mapping of its
// errors to our result codes, codec lookup by FourCC, input buffers that are reused from frame
// to frame, and a cached pixel converter. Header-only so the movie and the AVI layers can use it
// without linking each other; included only by .cpp files under platform/.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>

#include "core/fourcc.h"
#include "core/result_codes.h"

namespace kelvo::av {

struct CodecContextDeleter {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameDeleter {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwsDeleter {
  void operator()(SwsContext* s) const { sws_freeContext(s); }
};
struct BufferRefDeleter {
  void operator()(AVBufferRef* b) const { av_buffer_unref(&b); }
};
struct BufferPoolDeleter {
  void operator()(AVBufferPool* p) const { av_buffer_pool_uninit(&p); }
};

using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
using SwsPtr = std::unique_ptr<SwsContext, SwsDeleter>;
using BufferRefPtr = std::unique_ptr<AVBufferRef, BufferRefDeleter>;
using BufferPoolPtr = std::unique_ptr<AVBufferPool, BufferPoolDeleter>;

// Keeps the codec library quiet: its failures reach the user as our result codes, and its
// warnings about damaged samples would only clutter the console.
inline void quietLibraryLog() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

// Maps a codec-library error to one of our result codes (0 stays 0).
inline int mapError(int averror) {
  if (averror >= 0) return kNoErr;
  if (averror == AVERROR(ENOMEM)) return kErrOutOfMemory;
  if (averror == AVERROR(EINVAL)) return kErrBadParam;
  if (averror == AVERROR_EOF) return kErrEndOfData;
  if (averror == AVERROR_DECODER_NOT_FOUND || averror == AVERROR_ENCODER_NOT_FOUND) return kErrNoCodec;
  return kErrCodecFailed;
}

// The codec id of a movie-file video tag (e.g. 'jpeg', 'apch'); AV_CODEC_ID_NONE when unknown.
inline AVCodecID movCodecId(FourCC tag) {
  const AVCodecTag* tables[] = {avformat_get_mov_video_tags(), nullptr};
  return av_codec_get_id(tables, tag.value());
}

// The codec id of an AVI video tag (e.g. 'FFV1', 'MJPG'); AV_CODEC_ID_NONE when unknown.
inline AVCodecID riffCodecId(FourCC tag) {
  const AVCodecTag* tables[] = {avformat_get_riff_video_tags(), nullptr};
  return av_codec_get_id(tables, tag.value());
}

// Asks the codec for its own slice threads (frame threads would hand frames back late).
// threads > 0 asks for that many threads instead of one per processor; callers that run several
// codecs side by side ask for 1, so no codec keeps a pool of waiting threads.
inline void useSliceThreads(AVCodecContext* ctx, const AVCodec* codec, int threads = 0) {
  if (threads > 0) {
    ctx->thread_count = threads;
    if (threads > 1) ctx->thread_type = FF_THREAD_SLICE;
  } else if (codec->capabilities & (AV_CODEC_CAP_SLICE_THREADS | AV_CODEC_CAP_OTHER_THREADS)) {
    ctx->thread_type = FF_THREAD_SLICE;
    ctx->thread_count = 0;
  } else {
    ctx->thread_count = 1;
  }
}

// A reference-counted input buffer with the padding the decoders read past the end. It is
// reused while nobody else holds it, so a steady stream of samples allocates nothing.
class InputBuffer {
 public:
  // Copies size bytes into the buffer and points pkt at them. Negative on allocation failure.
  int fill(AVPacket* pkt, const uint8_t* data, size_t size) {
    const size_t need = size + AV_INPUT_BUFFER_PADDING_SIZE;
    if (!buf_ || buf_->size < need || !av_buffer_is_writable(buf_.get())) {
      const size_t cap = need > capacity_ ? need : capacity_;
      buf_.reset(av_buffer_allocz(cap));
      if (!buf_) return kErrOutOfMemory;
      capacity_ = cap;
    }
    std::memcpy(buf_->data, data, size);
    std::memset(buf_->data + size, 0, AV_INPUT_BUFFER_PADDING_SIZE);
    av_packet_unref(pkt);
    pkt->buf = av_buffer_ref(buf_.get());
    if (!pkt->buf) return kErrOutOfMemory;
    pkt->data = buf_->data;
    pkt->size = static_cast<int>(size);
    return kNoErr;
  }
  // Drops the buffer.
  void reset() {
    buf_.reset();
    capacity_ = 0;
  }

 private:
  BufferRefPtr buf_;
  size_t capacity_ = 0;
};

// One pixel conversion (and scaling when the sizes differ), rebuilt only when its parameters
// change. Matrix coefficients are BT.601 unless told otherwise.
// Decodes one whole picture from one sample into frame: the codecs this layer drives give a
// picture per sample. A refused sample, or one that gives no picture, leaves the decoder usable
// for the next sample.
inline int decodeOnePicture(AVCodecContext* ctx, AVPacket* packet, InputBuffer& input,
                            const uint8_t* data, size_t size, AVFrame* frame) {
  int err = input.fill(packet, data, size);
  if (err != kNoErr) return err;
  err = avcodec_send_packet(ctx, packet);
  av_packet_unref(packet);
  if (err < 0) {
    avcodec_flush_buffers(ctx);
    return mapError(err) == kErrBadParam ? kErrCodecFailed : mapError(err);
  }
  if (avcodec_receive_frame(ctx, frame) < 0) {
    // No picture from one sample: the data was not a whole picture of this codec.
    avcodec_flush_buffers(ctx);
    return kErrCodecFailed;
  }
  return kNoErr;
}

class Converter {
 public:
  struct Params {
    int srcW = 0, srcH = 0;
    AVPixelFormat srcFmt = AV_PIX_FMT_NONE;
    int srcFullRange = 0;
    int dstW = 0, dstH = 0;
    AVPixelFormat dstFmt = AV_PIX_FMT_NONE;
    int dstFullRange = 0;
    int colorspace = SWS_CS_ITU601;
    bool operator==(const Params&) const = default;
  };

  // Makes sure the converter matches p. Negative when the library refuses the conversion.
  int configure(const Params& p) {
    if (ctx_ && p == params_) return kNoErr;
    ctx_.reset();
    SwsContext* c = sws_alloc_context();
    if (!c) return kErrOutOfMemory;
    SwsPtr owner(c);
    av_opt_set_int(c, "srcw", p.srcW, 0);
    av_opt_set_int(c, "srch", p.srcH, 0);
    av_opt_set_int(c, "src_format", p.srcFmt, 0);
    av_opt_set_int(c, "dstw", p.dstW, 0);
    av_opt_set_int(c, "dsth", p.dstH, 0);
    av_opt_set_int(c, "dst_format", p.dstFmt, 0);
    av_opt_set_int(c, "sws_flags", SWS_BILINEAR, 0);
    // Threaded conversion pays off from SD frames up; tiny pictures stay on one thread.
    threaded_ = static_cast<long long>(p.dstW) * p.dstH >= 320 * 240;
    av_opt_set_int(c, "threads", threaded_ ? 0 : 1, 0);
    if (sws_init_context(c, nullptr, nullptr) < 0) return kErrBadParam;
    const int* coeffs = sws_getCoefficients(p.colorspace);
    // Ranges only matter on the YUV side of a conversion; RGB is always full range.
    sws_setColorspaceDetails(c, coeffs, p.srcFullRange, coeffs, p.dstFullRange, 0, 1 << 16, 1 << 16);
    ctx_ = std::move(owner);
    params_ = p;
    return kNoErr;
  }

  // Converts one picture with the configured parameters. The rows are cut into slices that the
  // converter's own threads work on.
  int convert(const uint8_t* const src[], const int srcStride[], uint8_t* const dst[],
              const int dstStride[]) {
    if (!ctx_) return kErrBadParam;
    if (!threaded_) {
      const int rows = sws_scale(ctx_.get(), src, srcStride, 0, params_.srcH, dst, dstStride);
      return rows > 0 ? kNoErr : kErrCodecFailed;
    }
    if (!srcFrame_) srcFrame_.reset(av_frame_alloc());
    if (!dstFrame_) dstFrame_.reset(av_frame_alloc());
    if (!srcFrame_ || !dstFrame_) return kErrOutOfMemory;
    int err = wrap(srcFrame_.get(), const_cast<uint8_t* const*>(src), srcStride, params_.srcW,
                   params_.srcH, params_.srcFmt);
    if (err == kNoErr)
      err = wrap(dstFrame_.get(), dst, dstStride, params_.dstW, params_.dstH, params_.dstFmt);
    if (err == kNoErr && sws_scale_frame(ctx_.get(), dstFrame_.get(), srcFrame_.get()) < 0)
      err = kErrCodecFailed;
    av_frame_unref(srcFrame_.get());
    av_frame_unref(dstFrame_.get());
    return err;
  }

  // Drops the converter.
  void reset() { ctx_.reset(); }

 private:
  // Points frame at caller memory. The frame's buffer reference only keeps the scaler's
  // bookkeeping happy: it frees nothing, the memory stays the caller's.
  static int wrap(AVFrame* frame, uint8_t* const data[], const int stride[], int w, int h,
                  AVPixelFormat fmt) {
    static uint8_t anchor = 0;
    frame->buf[0] = av_buffer_create(&anchor, 1, [](void*, uint8_t*) {}, nullptr, 0);
    if (!frame->buf[0]) return kErrOutOfMemory;
    for (int i = 0; i < 4; ++i) {
      frame->data[i] = data[i];
      frame->linesize[i] = stride[i];
    }
    frame->width = w;
    frame->height = h;
    frame->format = fmt;
    return kNoErr;
  }

  SwsPtr ctx_;
  Params params_;
  bool threaded_ = false;
  FramePtr srcFrame_, dstFrame_;
};

// True when a YUV pixel format stores full-range samples.
inline int isFullRange(AVPixelFormat fmt, AVColorRange range) {
  if (range == AVCOL_RANGE_JPEG) return 1;
  switch (fmt) {
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUVJ444P:
    case AV_PIX_FMT_YUVJ440P:
    case AV_PIX_FMT_YUVJ411P:
      return 1;
    default:
      return 0;
  }
}

// The conversion matrix for a frame's colour space tag (BT.601 when it names none).
inline int swsColorspace(AVColorSpace cs) {
  switch (cs) {
    case AVCOL_SPC_BT709:
      return SWS_CS_ITU709;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
      return SWS_CS_BT2020;
    default:
      return SWS_CS_ITU601;
  }
}

}  // namespace kelvo::av
