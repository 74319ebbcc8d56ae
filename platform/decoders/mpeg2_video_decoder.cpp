// The MPEG-2 video decoder on the codec library's MPEG-2 decoder.
#include "platform/decoders/mpeg2_video_decoder.h"

#include "platform/movie/av_support.h"

namespace kelvo {

struct Mpeg2VideoDecoder::Impl {
  av::CodecContextPtr ctx;
  av::FramePtr frame;
  av::PacketPtr packet;
  av::InputBuffer input;
  uint64_t damaged = 0;
  bool draining = false;
};

Mpeg2VideoDecoder::Mpeg2VideoDecoder() = default;
Mpeg2VideoDecoder::~Mpeg2VideoDecoder() = default;

int Mpeg2VideoDecoder::open(int threads) {
  impl_.reset();
  av::quietLibraryLog();
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MPEG2VIDEO);
  if (!codec) return kErrNoCodec;
  auto impl = std::make_unique<Impl>();
  impl->ctx.reset(avcodec_alloc_context3(codec));
  impl->frame.reset(av_frame_alloc());
  impl->packet.reset(av_packet_alloc());
  if (!impl->ctx || !impl->frame || !impl->packet) return kErrOutOfMemory;
  // Slice threads only: frame threads would hold frames back beyond the codec's own reorder.
  av::useSliceThreads(impl->ctx.get(), codec, threads);
  const int err = avcodec_open2(impl->ctx.get(), codec, nullptr);
  if (err < 0) return av::mapError(err);
  impl_ = std::move(impl);
  return kNoErr;
}

bool Mpeg2VideoDecoder::isOpen() const { return impl_ != nullptr; }

uint64_t Mpeg2VideoDecoder::damagedPictures() const { return impl_ ? impl_->damaged : 0; }

int Mpeg2VideoDecoder::decode(const uint8_t* data, size_t size) {
  if (!impl_ || (!data && size > 0)) return kErrBadParam;
  if (size == 0 || impl_->draining) return kNoErr;
  int err = impl_->input.fill(impl_->packet.get(), data, size);
  if (err != kNoErr) return err;
  err = avcodec_send_packet(impl_->ctx.get(), impl_->packet.get());
  av_packet_unref(impl_->packet.get());
  if (err == AVERROR(ENOMEM)) return kErrOutOfMemory;
  if (err < 0) ++impl_->damaged;
  return kNoErr;
}

int Mpeg2VideoDecoder::receive(Mpeg2Picture& pic) {
  if (!impl_) return kErrBadParam;
  AVFrame* f = impl_->frame.get();
  av_frame_unref(f);
  for (;;) {
    const int r = avcodec_receive_frame(impl_->ctx.get(), f);
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return kErrEndOfData;
    if (r == AVERROR(ENOMEM)) return kErrOutOfMemory;
    if (r < 0) {
      ++impl_->damaged;
      continue;
    }
    break;
  }
  switch (f->format) {
    case AV_PIX_FMT_YUV420P:
      pic.chroma = Mpeg2Chroma::k420;
      break;
    case AV_PIX_FMT_YUV422P:
      pic.chroma = Mpeg2Chroma::k422;
      break;
    case AV_PIX_FMT_YUV444P:
      pic.chroma = Mpeg2Chroma::k444;
      break;
    default:
      // Hardware or other formats never come from this decoder; refuse rather than misread.
      ++impl_->damaged;
      return kErrCodecFailed;
  }
  for (int i = 0; i < 3; ++i) {
    pic.planes[i] = f->data[i];
    pic.strides[i] = f->linesize[i];
  }
  pic.width = f->width;
  pic.height = f->height;
  pic.topFieldFirst = f->top_field_first != 0;
  pic.progressiveFrame = f->interlaced_frame == 0;
  pic.repeatFirstField = f->repeat_pict > 0;
  pic.pictureType = av_get_picture_type_char(f->pict_type);
  return kNoErr;
}

int Mpeg2VideoDecoder::flush() {
  if (!impl_) return kErrBadParam;
  if (impl_->draining) return kNoErr;
  impl_->draining = true;
  const int err = avcodec_send_packet(impl_->ctx.get(), nullptr);
  return err == AVERROR_EOF ? kNoErr : av::mapError(err);
}

void Mpeg2VideoDecoder::reset() {
  if (!impl_) return;
  avcodec_flush_buffers(impl_->ctx.get());
  av_frame_unref(impl_->frame.get());
  impl_->draining = false;
}

}  // namespace kelvo
