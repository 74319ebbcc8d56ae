#include "platform/export/movie_export.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include "platform/movie/av_support.h"

namespace kelvo {
namespace {

struct Pair {
  const char* id;
  const char* name;
  const char* extension;
  const char* muxer;
  const char* videoEncoder;
  AVPixelFormat pixFmt;
  const char* soundEncoder;
};

constexpr Pair kPairs[] = {
    {"h264-mp4", "H.264 movie (.mp4)", ".mp4", "mp4", "libx264", AV_PIX_FMT_YUV420P, "aac"},
    {"prores-mov", "ProRes 422 QuickTime movie (.mov)", ".mov", "mov", "prores_ks",
     AV_PIX_FMT_YUV422P10LE, "pcm_s16le"},
    {"ffv1-mkv", "FFV1 lossless Matroska (.mkv)", ".mkv", "matroska", "ffv1", AV_PIX_FMT_YUV444P,
     "pcm_s16le"},
    {"dv-dv", "DV stream (.dv)", ".dv", "dv", "dvvideo", AV_PIX_FMT_NONE, "pcm_s16le"},
};

const Pair* findPair(const std::string& id) {
  for (const Pair& p : kPairs)
    if (id == p.id) return &p;
  return nullptr;
}

bool available(const Pair& p) {
  return av_guess_format(p.muxer, nullptr, nullptr) != nullptr &&
         avcodec_find_encoder_by_name(p.videoEncoder) != nullptr &&
         avcodec_find_encoder_by_name(p.soundEncoder) != nullptr;
}

struct OutputDeleter {
  void operator()(AVFormatContext* c) const {
    if (c->pb) avio_closep(&c->pb);
    avformat_free_context(c);
  }
};
struct SwrDeleter {
  void operator()(SwrContext* s) const { swr_free(&s); }
};
struct FifoDeleter {
  void operator()(AVAudioFifo* f) const { av_audio_fifo_free(f); }
};

}  // namespace

std::vector<ExportFormat> listExportFormats() {
  std::vector<ExportFormat> out;
  for (const Pair& p : kPairs)
    if (available(p)) out.push_back({p.id, p.name, p.extension});
  return out;
}

struct MovieExport::Impl {
  std::string target, scratch;
  std::unique_ptr<AVFormatContext, OutputDeleter> out;
  av::CodecContextPtr video, sound;
  AVStream* videoStream = nullptr;
  AVStream* soundStream = nullptr;
  av::FramePtr picture, samples;
  av::PacketPtr packet;
  av::SwsPtr sws;
  std::unique_ptr<SwrContext, SwrDeleter> swr;
  std::unique_ptr<AVAudioFifo, FifoDeleter> fifo;
  int inWidth = 0, inHeight = 0, inChannels = 0;
  int64_t nextPicture = 0, nextSample = 0;
  bool headerWritten = false, finished = false;
  uint8_t* converted[AV_NUM_DATA_POINTERS] = {};  // writeSound's converted samples
  int convertedCapacity = 0;

  ~Impl() { av_freep(&converted[0]); }

  // Sends frame (null: drain) to ctx and writes every packet that comes out.
  int encode(AVCodecContext* ctx, AVStream* stream, AVFrame* frame) {
    int err = avcodec_send_frame(ctx, frame);
    if (err < 0 && !(frame == nullptr && err == AVERROR_EOF)) return av::mapError(err);
    for (;;) {
      err = avcodec_receive_packet(ctx, packet.get());
      if (err == AVERROR(EAGAIN) || err == AVERROR_EOF) return kNoErr;
      if (err < 0) return av::mapError(err);
      av_packet_rescale_ts(packet.get(), ctx->time_base, stream->time_base);
      packet->stream_index = stream->index;
      err = av_interleaved_write_frame(out.get(), packet.get());
      if (err < 0) return kErrFile;
    }
  }

  // Encodes whole sound frames from the FIFO; all that is left when last.
  int encodeSound(bool last) {
    const int frameSize = sound->frame_size > 0 ? sound->frame_size : 1024;
    while (av_audio_fifo_size(fifo.get()) >= frameSize ||
           (last && av_audio_fifo_size(fifo.get()) > 0)) {
      const int n = std::min(frameSize, av_audio_fifo_size(fifo.get()));
      // The frame made in begin is reused; it is copied only while the encoder still holds it.
      if (av_frame_make_writable(samples.get()) < 0) return kErrOutOfMemory;
      samples->nb_samples = n;
      if (av_audio_fifo_read(fifo.get(), reinterpret_cast<void**>(samples->data), n) != n)
        return kErrGeneric;
      samples->pts = nextSample;
      nextSample += n;
      const int rc = encode(sound.get(), soundStream, samples.get());
      if (rc != kNoErr) return rc;
    }
    return kNoErr;
  }

  // The converter's held-back samples into the FIFO, then silence up to the pictures' length:
  // a container that interleaves sound into every picture (DV) drops pictures without it.
  int flushSound() {
    AVCodecContext* a = sound.get();
    for (;;) {
      uint8_t* planes[AV_NUM_DATA_POINTERS] = {};
      const int room = 1024;
      if (av_samples_alloc(planes, nullptr, a->ch_layout.nb_channels, room, a->sample_fmt, 0) < 0)
        return kErrOutOfMemory;
      const int got = swr_convert(swr.get(), planes, room, nullptr, 0);
      if (got > 0) av_audio_fifo_write(fifo.get(), reinterpret_cast<void**>(planes), got);
      av_freep(&planes[0]);
      if (got <= 0) break;
    }
    const AVRational pictureTime = video->time_base;
    const int64_t wanted = av_rescale(nextPicture, int64_t(a->sample_rate) * pictureTime.num,
                                      pictureTime.den);
    const int64_t have = nextSample + av_audio_fifo_size(fifo.get());
    if (have < wanted) {
      const int n = static_cast<int>(wanted - have);
      uint8_t* planes[AV_NUM_DATA_POINTERS] = {};
      if (av_samples_alloc(planes, nullptr, a->ch_layout.nb_channels, n, a->sample_fmt, 0) < 0)
        return kErrOutOfMemory;
      av_samples_set_silence(planes, 0, n, a->ch_layout.nb_channels, a->sample_fmt);
      const int wrote = av_audio_fifo_write(fifo.get(), reinterpret_cast<void**>(planes), n);
      av_freep(&planes[0]);
      if (wrote != n) return kErrOutOfMemory;
    }
    return kNoErr;
  }

  void removeScratch() {
    out.reset();
    std::error_code ec;
    if (!scratch.empty()) std::filesystem::remove(scratch, ec);
  }
};

MovieExport::MovieExport() = default;
MovieExport::~MovieExport() { abort(); }

int MovieExport::begin(const std::string& target, const std::string& formatId,
                       const ExportVideo& v, const ExportSound& s) {
  abort();
  av::quietLibraryLog();
  const Pair* pair = findPair(formatId);
  if (pair == nullptr || !available(*pair)) return kErrNoCodec;
  if (v.width <= 0 || v.height <= 0 || v.rate <= 0 || v.scale <= 0) return kErrBadParam;
  auto impl = std::make_unique<Impl>();
  Impl& m = *impl;
  m.target = target;
  m.scratch = target + ".part";
  m.inWidth = v.width;
  m.inHeight = v.height;

  AVFormatContext* raw = nullptr;
  if (avformat_alloc_output_context2(&raw, nullptr, pair->muxer, m.scratch.c_str()) < 0 || !raw)
    return kErrNoCodec;
  m.out.reset(raw);

  // The picture encoder.
  const AVCodec* vc = avcodec_find_encoder_by_name(pair->videoEncoder);
  m.video.reset(avcodec_alloc_context3(vc));
  m.packet.reset(av_packet_alloc());
  m.picture.reset(av_frame_alloc());
  m.samples.reset(av_frame_alloc());
  if (!m.video || !m.packet || !m.picture || !m.samples) return kErrOutOfMemory;
  AVCodecContext* c = m.video.get();
  AVRational rate{v.rate, v.scale};
  av_reduce(&rate.num, &rate.den, v.rate, v.scale, 1 << 30);
  c->width = v.width & ~1;
  c->height = v.height & ~1;
  c->pix_fmt = pair->pixFmt;
  c->sample_aspect_ratio = AVRational{1, 1};
  if (std::string(pair->videoEncoder) == "dvvideo") {
    const bool pal = v.height > 500;
    c->width = 720;
    c->height = pal ? 576 : 480;
    c->pix_fmt = pal ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_YUV411P;
    rate = pal ? AVRational{25, 1} : AVRational{30000, 1001};
    c->sample_aspect_ratio = pal ? AVRational{12, 11} : AVRational{10, 11};
  }
  if (c->width <= 0 || c->height <= 0) return kErrBadParam;
  c->time_base = av_inv_q(rate);
  c->framerate = rate;
  c->color_range = AVCOL_RANGE_MPEG;
  if (m.out->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  AVDictionary* opts = nullptr;
  if (std::string(pair->videoEncoder) == "libx264") {
    av_dict_set(&opts, "preset", "medium", 0);
    av_dict_set(&opts, "crf", "18", 0);
  }
  if (std::string(pair->videoEncoder) == "prores_ks") av_dict_set(&opts, "profile", "2", 0);
  const int verr = avcodec_open2(c, vc, &opts);
  av_dict_free(&opts);
  if (verr < 0) return verr == AVERROR(EINVAL) ? kErrBadParam : av::mapError(verr);
  m.videoStream = avformat_new_stream(m.out.get(), nullptr);
  if (!m.videoStream) return kErrOutOfMemory;
  m.videoStream->time_base = c->time_base;
  m.videoStream->avg_frame_rate = rate;
  if (avcodec_parameters_from_context(m.videoStream->codecpar, c) < 0) return kErrOutOfMemory;
  m.picture->format = c->pix_fmt;
  m.picture->width = c->width;
  m.picture->height = c->height;
  if (av_frame_get_buffer(m.picture.get(), 0) < 0) return kErrOutOfMemory;
  m.sws.reset(sws_getContext(v.width, v.height, AV_PIX_FMT_RGB24, c->width, c->height, c->pix_fmt,
                             SWS_BICUBIC, nullptr, nullptr, nullptr));
  if (!m.sws) return kErrBadParam;

  // The sound encoder, converting from 16-bit interleaved at the movie's rate.
  if (s.rateHz > 0 && s.channels > 0) {
    const AVCodec* sc = avcodec_find_encoder_by_name(pair->soundEncoder);
    m.sound.reset(avcodec_alloc_context3(sc));
    if (!m.sound) return kErrOutOfMemory;
    AVCodecContext* a = m.sound.get();
    const bool dv = std::string(pair->muxer) == "dv";
    const int outChannels = dv ? 2 : std::min(s.channels, 2);
    av_channel_layout_default(&a->ch_layout, outChannels);
    a->sample_rate = dv ? 48000 : s.rateHz;
    a->sample_fmt = sc->sample_fmts ? sc->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    a->time_base = AVRational{1, a->sample_rate};
    if (std::string(pair->soundEncoder) == "aac") a->bit_rate = 192000;
    if (m.out->oformat->flags & AVFMT_GLOBALHEADER) a->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(a, sc, nullptr) < 0) return kErrNoCodec;
    m.soundStream = avformat_new_stream(m.out.get(), nullptr);
    if (!m.soundStream) return kErrOutOfMemory;
    m.soundStream->time_base = a->time_base;
    if (avcodec_parameters_from_context(m.soundStream->codecpar, a) < 0) return kErrOutOfMemory;
    AVChannelLayout in{};
    av_channel_layout_default(&in, s.channels);
    SwrContext* swr = nullptr;
    const int serr = swr_alloc_set_opts2(&swr, &a->ch_layout, a->sample_fmt, a->sample_rate, &in,
                                         AV_SAMPLE_FMT_S16, s.rateHz, 0, nullptr);
    av_channel_layout_uninit(&in);
    if (serr < 0 || !swr) return kErrOutOfMemory;
    m.swr.reset(swr);
    if (swr_init(m.swr.get()) < 0) return kErrBadParam;
    m.fifo.reset(av_audio_fifo_alloc(a->sample_fmt, outChannels, 4096));
    if (!m.fifo) return kErrOutOfMemory;
    m.samples->nb_samples = a->frame_size > 0 ? a->frame_size : 1024;
    m.samples->format = a->sample_fmt;
    m.samples->sample_rate = a->sample_rate;
    if (av_channel_layout_copy(&m.samples->ch_layout, &a->ch_layout) < 0 ||
        av_frame_get_buffer(m.samples.get(), 0) < 0)
      return kErrOutOfMemory;
    m.inChannels = s.channels;
  }

  if (!(m.out->oformat->flags & AVFMT_NOFILE) &&
      avio_open(&m.out->pb, m.scratch.c_str(), AVIO_FLAG_WRITE) < 0)
    return kErrFile;
  impl_ = std::move(impl);
  if (avformat_write_header(impl_->out.get(), nullptr) < 0) {
    abort();
    return kErrBadParam;
  }
  impl_->headerWritten = true;
  return kNoErr;
}

int MovieExport::writeFrame(const Image& rgb) {
  if (!impl_ || impl_->finished) return kErrBadParam;
  Impl& m = *impl_;
  if (rgb.format != PixelFormat::Rgb24 || rgb.width != m.inWidth || rgb.height != m.inHeight ||
      rgb.data == nullptr)
    return kErrBadParam;
  if (av_frame_make_writable(m.picture.get()) < 0) return kErrOutOfMemory;
  const uint8_t* src[1] = {rgb.data};
  const int stride[1] = {rgb.rowBytes};
  sws_scale(m.sws.get(), src, stride, 0, rgb.height, m.picture->data, m.picture->linesize);
  m.picture->pts = m.nextPicture++;
  return m.encode(m.video.get(), m.videoStream, m.picture.get());
}

int MovieExport::writeSound(const uint8_t* pcm, size_t frames) {
  if (!impl_ || impl_->finished) return kErrBadParam;
  Impl& m = *impl_;
  if (!m.sound || frames == 0) return kNoErr;
  const int outMax = swr_get_out_samples(m.swr.get(), static_cast<int>(frames));
  if (outMax <= 0) return kNoErr;
  // The converted samples pass through a buffer that grows to the largest call and stays.
  if (outMax > m.convertedCapacity) {
    av_freep(&m.converted[0]);
    if (av_samples_alloc(m.converted, nullptr, m.sound->ch_layout.nb_channels, outMax,
                         m.sound->sample_fmt, 0) < 0)
      return kErrOutOfMemory;
    m.convertedCapacity = outMax;
  }
  const uint8_t* in[1] = {pcm};
  const int got = swr_convert(m.swr.get(), m.converted, outMax, in, static_cast<int>(frames));
  if (got < 0) return kErrCodecFailed;
  if (got > 0 &&
      av_audio_fifo_write(m.fifo.get(), reinterpret_cast<void**>(m.converted), got) != got)
    return kErrOutOfMemory;
  return m.encodeSound(false);
}

int MovieExport::finish() {
  if (!impl_ || impl_->finished) return kErrBadParam;
  Impl& m = *impl_;
  int rc = kNoErr;
  if (m.sound) {
    rc = m.flushSound();
    if (rc == kNoErr) rc = m.encodeSound(true);
    if (rc == kNoErr) rc = m.encode(m.sound.get(), m.soundStream, nullptr);
  }
  if (rc == kNoErr) rc = m.encode(m.video.get(), m.videoStream, nullptr);
  if (rc == kNoErr && av_write_trailer(m.out.get()) < 0) rc = kErrFile;
  if (rc == kNoErr && m.out->pb && avio_closep(&m.out->pb) < 0) rc = kErrFile;
  if (rc != kNoErr) {
    abort();
    return rc;
  }
  m.out.reset();
  std::error_code ec;
  std::filesystem::rename(m.scratch, m.target, ec);
  if (ec) {
    abort();
    return kErrFile;
  }
  m.finished = true;
  impl_.reset();
  return kNoErr;
}

void MovieExport::abort() {
  if (!impl_) return;
  impl_->removeScratch();
  impl_.reset();
}

}  // namespace kelvo
