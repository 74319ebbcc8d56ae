// The AC-3 decoder on the codec library's AC-3 parser and decoder, with the resampling library
// mixing and resampling to 48000 Hz stereo.
#include "platform/decoders/ac3_decoder.h"

extern "C" {
#include <libswresample/swresample.h>
}

#include <vector>

#include "platform/movie/av_support.h"

namespace kelvo {
namespace {

struct ParserDeleter {
  void operator()(AVCodecParserContext* p) const { av_parser_close(p); }
};
struct SwrDeleter {
  void operator()(SwrContext* s) const { swr_free(&s); }
};
using ParserPtr = std::unique_ptr<AVCodecParserContext, ParserDeleter>;
using SwrPtr = std::unique_ptr<SwrContext, SwrDeleter>;

// What the resampler was built for; it is rebuilt when a frame brings another layout or rate.
struct SourceFormat {
  int rate = 0;
  int format = AV_SAMPLE_FMT_NONE;
  AVChannelLayout layout{};
};

}  // namespace

struct Ac3Decoder::Impl {
  av::CodecContextPtr ctx;
  ParserPtr parser;
  av::FramePtr frame;
  av::PacketPtr packet;
  av::InputBuffer input;
  SwrPtr swr;
  SourceFormat source;
  std::vector<uint8_t> pcm;  // PCM of the current call; grows, never shrinks
  size_t pcmUsed = 0;
  uint64_t damaged = 0;

  ~Impl() { av_channel_layout_uninit(&source.layout); }

  // Makes the resampler fit the decoded frame.
  int configure(const AVFrame* f) {
    if (swr && source.rate == f->sample_rate && source.format == f->format &&
        av_channel_layout_compare(&source.layout, &f->ch_layout) == 0)
      return kNoErr;
    swr.reset();
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    SwrContext* s = nullptr;
    int err = swr_alloc_set_opts2(
        &s, &stereo, AV_SAMPLE_FMT_S16, kOutputRate, const_cast<AVChannelLayout*>(&f->ch_layout),
        static_cast<AVSampleFormat>(f->format), f->sample_rate, 0, nullptr);
    SwrPtr owner(s);
    if (err < 0) return av::mapError(err);
    err = swr_init(s);
    if (err < 0) return av::mapError(err);
    av_channel_layout_uninit(&source.layout);
    err = av_channel_layout_copy(&source.layout, &f->ch_layout);
    if (err < 0) return av::mapError(err);
    source.rate = f->sample_rate;
    source.format = f->format;
    swr = std::move(owner);
    return kNoErr;
  }

  // Appends the resampler's output for inSamples samples of in (none: drains it).
  int convert(const uint8_t* const* in, int inSamples) {
    if (!swr) return kNoErr;
    const int room = swr_get_out_samples(swr.get(), inSamples);
    if (room < 0) return av::mapError(room);
    const size_t need = pcmUsed + static_cast<size_t>(room) * kBytesPerSample;
    if (pcm.size() < need) pcm.resize(need);
    uint8_t* out = pcm.data() + pcmUsed;
    const int got = swr_convert(swr.get(), &out, room, const_cast<const uint8_t**>(in), inSamples);
    if (got < 0) return av::mapError(got);
    pcmUsed += static_cast<size_t>(got) * kBytesPerSample;
    return kNoErr;
  }

  // Converts every frame the decoder has ready.
  int receive() {
    for (;;) {
      const int r = avcodec_receive_frame(ctx.get(), frame.get());
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return kNoErr;
      if (r < 0) {
        ++damaged;
        return kNoErr;
      }
      int err = configure(frame.get());
      if (err == kNoErr) err = convert(frame->extended_data, frame->nb_samples);
      av_frame_unref(frame.get());
      if (err != kNoErr) return err;
    }
  }

  // Decodes one whole frame the parser cut out; a refused frame is counted and skipped.
  int decodeFrame(const uint8_t* data, int size) {
    int err = input.fill(packet.get(), data, static_cast<size_t>(size));
    if (err != kNoErr) return err;
    err = avcodec_send_packet(ctx.get(), packet.get());
    av_packet_unref(packet.get());
    if (err == AVERROR(ENOMEM)) return kErrOutOfMemory;
    if (err < 0) {
      ++damaged;
      return kNoErr;
    }
    return receive();
  }

  // Runs bytes through the parser; size 0 makes it give up the frame it still holds.
  int parse(const uint8_t* data, size_t size) {
    do {
      uint8_t* frameData = nullptr;
      int frameSize = 0;
      const int chunk = size > INT32_MAX ? INT32_MAX : static_cast<int>(size);
      const int used = av_parser_parse2(parser.get(), ctx.get(), &frameData, &frameSize, data,
                                        chunk, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
      if (used < 0) return av::mapError(used);
      data += used;
      size -= static_cast<size_t>(used);
      if (frameSize > 0) {
        const int err = decodeFrame(frameData, frameSize);
        if (err != kNoErr) return err;
      } else if (used == 0) {
        break;  // the parser holds what it got and waits for more
      }
    } while (size > 0);
    return kNoErr;
  }
};

Ac3Decoder::Ac3Decoder() = default;
Ac3Decoder::~Ac3Decoder() = default;

int Ac3Decoder::init() {
  impl_.reset();
  av::quietLibraryLog();
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_AC3);
  if (!codec) return kErrNoCodec;
  auto impl = std::make_unique<Impl>();
  impl->parser.reset(av_parser_init(AV_CODEC_ID_AC3));
  if (!impl->parser) return kErrNoCodec;
  impl->ctx.reset(avcodec_alloc_context3(codec));
  impl->frame.reset(av_frame_alloc());
  impl->packet.reset(av_packet_alloc());
  if (!impl->ctx || !impl->frame || !impl->packet) return kErrOutOfMemory;
  // Check every frame's checksum and refuse a frame that fails it, rather than play it damaged.
  impl->ctx->err_recognition = AV_EF_CRCCHECK | AV_EF_EXPLODE;
  impl->ctx->thread_count = 1;
  const int err = avcodec_open2(impl->ctx.get(), codec, nullptr);
  if (err < 0) return av::mapError(err);
  impl_ = std::move(impl);
  return kNoErr;
}

bool Ac3Decoder::isOpen() const { return impl_ != nullptr; }

uint64_t Ac3Decoder::damagedFrames() const { return impl_ ? impl_->damaged : 0; }

int Ac3Decoder::decode(const uint8_t* data, size_t size, const uint8_t*& pcm, size_t& pcmBytes) {
  pcm = nullptr;
  pcmBytes = 0;
  if (!impl_) return kErrBadParam;
  if (size == 0) return kNoErr;
  if (!data) return kErrBadParam;
  impl_->pcmUsed = 0;
  const int err = impl_->parse(data, size);
  pcm = impl_->pcm.data();
  pcmBytes = impl_->pcmUsed;
  return err;
}

int Ac3Decoder::flush(const uint8_t*& pcm, size_t& pcmBytes) {
  pcm = nullptr;
  pcmBytes = 0;
  if (!impl_) return kErrBadParam;
  Impl& d = *impl_;
  d.pcmUsed = 0;
  int err = d.parse(nullptr, 0);
  if (err == kNoErr && avcodec_send_packet(d.ctx.get(), nullptr) == 0) err = d.receive();
  if (err == kNoErr) err = d.convert(nullptr, 0);
  // Ready for the next stream: fresh parser, decoder out of its end state, resampler rebuilt.
  avcodec_flush_buffers(d.ctx.get());
  d.parser.reset(av_parser_init(AV_CODEC_ID_AC3));
  d.swr.reset();
  if (!d.parser) {
    impl_.reset();
    return kErrOutOfMemory;
  }
  pcm = d.pcm.data();
  pcmBytes = d.pcmUsed;
  return err;
}

}  // namespace kelvo
