#include "platform/movie/dv_stream_sound.h"

#include <algorithm>
#include <cstring>

namespace kelvo::movie_detail {

namespace {
constexpr int kBytesPerFrame = 4;  // 16-bit stereo
}

DvStreamSound::~DvStreamSound() = default;

int DvStreamSound::open(const std::string& path, int64_t base, int64_t frameSize, int64_t frames,
                        std::unique_ptr<DvStreamSound>& out, SoundDescription& d) {
  const AVInputFormat* fmt = av_find_input_format("dv");
  if (!fmt) return kErrFormat;
  AVFormatContext* raw = nullptr;
  if (avformat_open_input(&raw, path.c_str(), fmt, nullptr) < 0) return kErrFormat;
  std::unique_ptr<DvStreamSound> s(new DvStreamSound());
  s->fc_.reset(raw);
  s->packet_.reset(av_packet_alloc());
  if (!s->packet_) return kErrOutOfMemory;
  // The demuxer makes its sound streams when it meets the first frame's audio blocks.
  for (int i = 0; i < 4 && raw->nb_streams < 2; ++i) {
    if (av_read_frame(raw, s->packet_.get()) < 0) break;
    av_packet_unref(s->packet_.get());
  }
  for (unsigned i = 0; i < raw->nb_streams; ++i) {
    const AVMediaType type = raw->streams[i]->codecpar->codec_type;
    if (type == AVMEDIA_TYPE_AUDIO && s->audioIndex_ < 0) s->audioIndex_ = static_cast<int>(i);
    if (type == AVMEDIA_TYPE_VIDEO && s->videoIndex_ < 0) s->videoIndex_ = static_cast<int>(i);
  }
  if (s->audioIndex_ < 0 || s->videoIndex_ < 0) return kErrFormat;
  const AVCodecParameters* cp = raw->streams[s->audioIndex_]->codecpar;
  if (cp->codec_id != AV_CODEC_ID_PCM_S16LE || cp->ch_layout.nb_channels != 2 ||
      cp->sample_rate <= 0)
    return kErrFormat;
  s->base_ = base;
  s->frameSize_ = frameSize;
  s->frames_ = frames;
  s->start_.reserve(static_cast<size_t>(frames) + 1);
  s->start_.push_back(0);
  s->next_ = -1;  // the first read seeks back to frame 0
  d = SoundDescription{};
  d.format = FourCC("sowt");
  d.channels = 2;
  d.sampleSize = 16;
  d.rateHz = static_cast<uint32_t>(cp->sample_rate);
  d.sampleRate = static_cast<uint32_t>(std::min(cp->sample_rate, 65535)) << 16;
  d.bytesPerFrame = kBytesPerFrame;
  out = std::move(s);
  return kNoErr;
}

int DvStreamSound::load(int64_t f) {
  if (f == current_) return kNoErr;
  if (f < 0 || f >= frames_) return kErrEndOfData;
  AVFormatContext* fc = fc_.get();
  if (f != next_) {
    // The demuxer finds a frame by its offset; its sound state starts again there.
    AVStream* v = fc->streams[videoIndex_];
    const AVRational frame =
        av_inv_q(v->avg_frame_rate.num > 0 ? v->avg_frame_rate : v->r_frame_rate);
    if (av_seek_frame(fc, videoIndex_, av_rescale_q(f, frame, v->time_base), AVSEEK_FLAG_ANY) < 0)
      return kErrFile;
    next_ = f;
  }
  // Each frame gives its picture first, then the sound of each audio pair.
  pcmSize_ = 0;
  bool seenFrame = false;
  current_ = -1;
  for (;;) {
    AVPacket* pkt = packet_.get();
    const int err = av_read_frame(fc, pkt);
    if (err < 0) {
      next_ = -1;
      if (seenFrame) break;  // the last frame, without sound
      return err == AVERROR_EOF ? kErrEndOfData : kErrFile;
    }
    const bool video = fc->streams[pkt->stream_index]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
    if (video) {
      if (seenFrame) {
        // The next frame began: this one had no sound of the first pair. Read it again next time.
        av_packet_unref(pkt);
        next_ = -1;
        break;
      }
      // The frame read must be the frame asked for.
      if (pkt->pos >= 0 && pkt->pos != base_ + f * frameSize_) {
        av_packet_unref(pkt);
        next_ = -1;
        return kErrFile;
      }
      seenFrame = true;
    } else if (pkt->stream_index == audioIndex_ && seenFrame) {
      const size_t size = static_cast<size_t>(pkt->size) / kBytesPerFrame * kBytesPerFrame;
      if (pcm_.size() < size) pcm_.resize(size);
      std::memcpy(pcm_.data(), pkt->data, size);
      pcmSize_ = size;
      av_packet_unref(pkt);
      next_ = f + 1;
      break;
    }
    av_packet_unref(pkt);
  }
  current_ = f;
  const int64_t have = static_cast<int64_t>(start_.size()) - 1;  // frames whose start is known
  if (f == have) start_.push_back(start_.back() + static_cast<int64_t>(pcmSize_ / kBytesPerFrame));
  return kNoErr;
}

int64_t DvStreamSound::frameOf(int64_t t) {
  // Visit frames forward until one whose sound ends after t is known.
  while (start_.back() <= t) {
    const int64_t f = static_cast<int64_t>(start_.size()) - 1;
    if (f >= frames_ || load(f) != kNoErr) return -1;
  }
  auto it = std::upper_bound(start_.begin(), start_.end(), t);
  return static_cast<int64_t>(it - start_.begin()) - 1;
}

int DvStreamSound::read(int64_t t, int64_t maxFrames, std::vector<uint8_t>& buffer,
                        MediaSample& sample) {
  int64_t done = 0;
  while (done < maxFrames) {
    const int64_t f = frameOf(t + done);
    if (f < 0) break;
    const int err = load(f);
    if (err != kNoErr) break;
    const int64_t from = t + done - start_[static_cast<size_t>(f)];
    const int64_t have = static_cast<int64_t>(pcmSize_ / kBytesPerFrame) - from;
    if (have <= 0) break;
    const int64_t take = std::min(maxFrames - done, have);
    const size_t need = static_cast<size_t>((done + take) * kBytesPerFrame);
    if (buffer.size() < need) buffer.resize(need);
    std::memcpy(buffer.data() + done * kBytesPerFrame, pcm_.data() + from * kBytesPerFrame,
                static_cast<size_t>(take * kBytesPerFrame));
    done += take;
  }
  if (done == 0) return kErrEndOfData;
  sample.size = static_cast<size_t>(done * kBytesPerFrame);
  sample.sampleIndex = sample.sampleTime = t;
  sample.duration = sample.numSamples = done;
  return kNoErr;
}

}  // namespace kelvo::movie_detail
