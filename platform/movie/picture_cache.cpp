// The decoder of one video media and its small cache of decoded pictures.
#include "platform/movie/picture_cache.h"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/movie/media_tables.h"
#include "platform/movie/picture_output.h"

namespace kelvo {

struct MediaDecompressor::Impl {
  struct Slot {
    av::FramePtr frame;
    int64_t index = -1;  // picture held, -1 for none
    uint64_t used = 0;   // last use, for replacing the oldest
  };

  Media* media = nullptr;
  const movie_detail::MediaTables* tables = nullptr;
  bool dv = false;
  av::CodecContextPtr ctx;
  av::PacketPtr packet;
  av::FramePtr out;
  av::InputBuffer input;
  av::Converter converter;
  std::vector<uint8_t> sample;
  std::array<Slot, kCachedPictures> cache;
  uint64_t clock = 0;

  // Decoder position: the key frame the current run started at (-1: no run), the next sample
  // to feed (decode order), whether the end was sent, and the last picture that came out.
  int64_t runStart = -1;
  int64_t next = 0;
  bool drained = false;
  bool exhausted = false;  // drained and every picture taken
  int readError = kNoErr;  // the read that ended the run early
  int64_t lastOut = -1;
  int64_t fed = 0;

  Slot* find(int64_t k) {
    for (Slot& s : cache)
      if (s.index == k) {
        s.used = ++clock;
        return &s;
      }
    return nullptr;
  }

  // Keeps the picture in out as picture k, in place of the oldest one.
  void keep(int64_t k) {
    Slot* victim = &cache[0];
    for (Slot& s : cache) {
      if (s.index == k) {
        victim = &s;
        break;
      }
      if (s.used < victim->used) victim = &s;
    }
    av_frame_unref(victim->frame.get());
    av_frame_move_ref(victim->frame.get(), out.get());
    victim->index = k;
    victim->used = ++clock;
  }

  // The picture a decoded frame shows, from its presentation time; -1 when it matches none.
  int64_t pictureOf(const AVFrame* f) const {
    int64_t pts = f->pts != AV_NOPTS_VALUE ? f->pts : f->best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE) return -1;
    const auto& times = tables->displayTime;
    auto it = std::lower_bound(times.begin(), times.end(), pts);
    if (it == times.end() || *it != pts) return -1;
    return static_cast<int64_t>(it - times.begin());
  }

  // Takes the pictures the decoder has ready into the cache, stopping after picture target so
  // that the pictures behind it (a drained decoder hands out all it holds at once) cannot push
  // it out of the cache. Negative on a decoder failure.
  int collect(int64_t target) {
    for (;;) {
      const int err = avcodec_receive_frame(ctx.get(), out.get());
      // A drained decoder ends with EOF; one that asks for more input after the drain has
      // nothing left either.
      if (err == AVERROR_EOF || (err == AVERROR(EAGAIN) && drained)) exhausted = true;
      if (err == AVERROR(EAGAIN) || err == AVERROR_EOF) return kNoErr;
      if (err < 0) return av::mapError(err);
      const int64_t k = pictureOf(out.get());
      if (k >= 0) {
        keep(k);
        lastOut = std::max(lastOut, k);
      }
      av_frame_unref(out.get());
      if (k == target) return kNoErr;
    }
  }

  // The key frame to start decoding picture k from: the last key frame before k's sample in
  // decode order that is not shown after k (pictures shown before their key frame may lean on
  // the group before it).
  int64_t startFor(int64_t k) const {
    const auto& v = tables->video;
    const int64_t d = tables->decodeOfDisplay[static_cast<size_t>(k)];
    int64_t s = d;
    while (s > 0 && !(v[static_cast<size_t>(s)].key && v[static_cast<size_t>(s)].displayIndex <= k))
      --s;
    return s;
  }

  void restart(int64_t s) {
    avcodec_flush_buffers(ctx.get());
    runStart = s;
    next = s;
    drained = false;
    exhausted = false;
    readError = kNoErr;
    lastOut = -1;
  }

  // Feeds the next sample, or the end of the media. A sample the codec refuses is passed over:
  // the pictures that depend on it fail on their own.
  int feed(int64_t target) {
    AVPacket* pkt = packet.get();
    if (next >= static_cast<int64_t>(tables->video.size())) {
      drained = true;
      const int err = avcodec_send_packet(ctx.get(), nullptr);
      return err == AVERROR_EOF ? kNoErr : av::mapError(err);
    }
    const movie_detail::VideoEntry& e = tables->video[static_cast<size_t>(next)];
    size_t size = 0;
    int err = media->readCodedSample(next, sample, size);
    if (err != kNoErr) {
      // A sample that cannot be read ends the run here: the pictures the decoder holds still
      // come out, and a picture that needed the sample fails with the read's code.
      readError = err;
      drained = true;
      const int sent = avcodec_send_packet(ctx.get(), nullptr);
      return sent == AVERROR_EOF ? kNoErr : av::mapError(sent);
    }
    err = input.fill(pkt, sample.data(), size);
    if (err != kNoErr) return err;
    pkt->pts = e.pts;
    pkt->dts = e.dts;
    pkt->flags = e.key ? AV_PKT_FLAG_KEY : 0;
    for (;;) {
      const int sent = avcodec_send_packet(ctx.get(), pkt);
      if (sent == AVERROR(EAGAIN)) {
        // The decoder wants its pictures taken first.
        err = collect(target);
        if (err != kNoErr) break;
        continue;
      }
      if (sent == AVERROR(ENOMEM)) err = kErrOutOfMemory;
      break;
    }
    av_packet_unref(pkt);
    ++next;
    ++fed;
    return err;
  }
};

MediaDecompressor::MediaDecompressor() = default;
MediaDecompressor::~MediaDecompressor() = default;

int MediaDecompressor::open(Media& media) {
  close();
  if (media.type() != MediaType::Video || media.sampleCount() <= 0) return kErrBadParam;
  av::quietLibraryLog();
  auto impl = std::make_unique<Impl>();
  impl->media = &media;
  impl->tables = &media.tables();
  const AVCodecParameters* cp = impl->tables->codecpar.get();
  impl->dv = cp->codec_id == AV_CODEC_ID_DVVIDEO;
  const AVCodec* codec = avcodec_find_decoder(cp->codec_id);
  if (!codec) return kErrNoCodec;
  impl->ctx.reset(avcodec_alloc_context3(codec));
  impl->packet.reset(av_packet_alloc());
  impl->out.reset(av_frame_alloc());
  if (!impl->ctx || !impl->packet || !impl->out) return kErrOutOfMemory;
  for (auto& slot : impl->cache) {
    slot.frame.reset(av_frame_alloc());
    if (!slot.frame) return kErrOutOfMemory;
  }
  AVCodecContext* c = impl->ctx.get();
  if (avcodec_parameters_to_context(c, cp) < 0) return kErrOutOfMemory;
  // Timestamps are media units; the decoder only hands them back.
  c->pkt_timebase =
      AVRational{1, static_cast<int>(std::min<int64_t>(media.timeScale(), INT32_MAX))};
  if (media.interFrame() && (codec->capabilities & AV_CODEC_CAP_FRAME_THREADS)) {
    // Long-GOP pictures are decoded a few at a time on frame threads; the late pictures this
    // brings come out as the next samples are fed, or when the media is drained.
    c->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    c->thread_count = 0;
  } else {
    av::useSliceThreads(c, codec);
  }
  const int err = avcodec_open2(c, codec, nullptr);
  if (err < 0) return av::mapError(err);
  impl_ = std::move(impl);
  return kNoErr;
}

int MediaDecompressor::DecompressSample(int64_t k, WorkingImage& dst) {
  if (!impl_) return kErrNoCodec;
  if (!usableWorkingImage(dst)) return kErrBadParam;
  Impl& s = *impl_;
  if (k < 0 || k >= s.media->sampleCount()) return kErrEndOfData;
  Impl::Slot* have = s.find(k);
  if (!have) {
    // Go on from where the decoder is when that run reaches k; else start again before k.
    const int64_t start = s.startFor(k);
    const bool onTheWay =
        s.runStart >= 0 && s.runStart <= start && !s.exhausted && s.lastOut < k && s.next >= start;
    if (!onTheWay) s.restart(start);
    for (;;) {
      // Pictures the decoder already holds first, then the next sample (or the end).
      int err = s.collect(k);
      if (err == kNoErr && (have = s.find(k))) break;
      if (err == kNoErr && (s.lastOut > k || s.exhausted))  // k never came
        err = s.exhausted && s.readError != kNoErr ? s.readError : kErrCodecFailed;
      if (err == kNoErr && !s.drained) err = s.feed(k);
      if (err != kNoErr) {
        s.runStart = -1;  // leave the decoder to a fresh start next time
        return err;
      }
    }
  }
  return pictureToWorkingImage(have->frame.get(), s.dv, s.converter, dst);
}

int64_t MediaDecompressor::samplesDecoded() const { return impl_ ? impl_->fed : 0; }

void MediaDecompressor::close() { impl_.reset(); }

}  // namespace kelvo
