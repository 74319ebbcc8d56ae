// Building a media's sample tables from what libavformat parsed of the file's header.
#include "platform/movie/media_index.h"

#include <algorithm>

extern "C" {
#include <libavcodec/dv_profile.h>
}

namespace kelvo::movie_detail {

namespace {

bool isPcm(AVCodecID id) { return id >= AV_CODEC_ID_PCM_S16LE && id < AV_CODEC_ID_ADPCM_IMA_QT; }

bool isBigEndianPcm(AVCodecID id) {
  switch (id) {
    case AV_CODEC_ID_PCM_S16BE:
    case AV_CODEC_ID_PCM_U16BE:
    case AV_CODEC_ID_PCM_S24BE:
    case AV_CODEC_ID_PCM_U24BE:
    case AV_CODEC_ID_PCM_S32BE:
    case AV_CODEC_ID_PCM_U32BE:
    case AV_CODEC_ID_PCM_F32BE:
    case AV_CODEC_ID_PCM_F64BE:
    case AV_CODEC_ID_PCM_S64BE:
      return true;
    default:
      return false;
  }
}

bool isUnsignedPcm(AVCodecID id) {
  return id == AV_CODEC_ID_PCM_U8 || id == AV_CODEC_ID_PCM_U16LE || id == AV_CODEC_ID_PCM_U16BE ||
         id == AV_CODEC_ID_PCM_U24LE || id == AV_CODEC_ID_PCM_U24BE ||
         id == AV_CODEC_ID_PCM_U32LE || id == AV_CODEC_ID_PCM_U32BE;
}

bool isFloatPcm(AVCodecID id) {
  return id == AV_CODEC_ID_PCM_F32LE || id == AV_CODEC_ID_PCM_F32BE ||
         id == AV_CODEC_ID_PCM_F64LE || id == AV_CODEC_ID_PCM_F64BE ||
         id == AV_CODEC_ID_PCM_F16LE || id == AV_CODEC_ID_PCM_F24LE;
}

// The codec type a raw DV stream's frames would carry in a movie, from its frame size and
// raster.
FourCC dvStreamCodecType(size_t frameSize, int height) {
  switch (frameSize) {
    case 120000:
      return FourCC("dvc ");
    case 144000:
      return FourCC("dvcp");
    case 240000:
      return height == 720 ? FourCC("dvhp") : FourCC("dv5n");
    case 288000:
      return height == 720 ? FourCC("dvhq") : FourCC("dv5p");
    case 480000:
      return FourCC("dvh6");
    case 576000:
      return FourCC("dvh5");
    default:
      break;
  }
  return FourCC("dvsd");
}

// The position of the first packet of stream index: where a file without a sample table keeps
// its data. Negative when the stream gives no packet.
int64_t firstPacketPos(AVFormatContext* fc, int index, int64_t& size) {
  av::PacketPtr pkt(av_packet_alloc());
  if (!pkt) return -1;
  for (int tries = 0; tries < 16; ++tries) {
    if (av_read_frame(fc, pkt.get()) < 0) return -1;
    const bool mine = pkt->stream_index == index && pkt->size > 0;
    // The image reader reads the whole file as one packet and gives no position.
    const int64_t pos = pkt->pos >= 0 ? pkt->pos : 0;
    size = pkt->size;
    av_packet_unref(pkt.get());
    if (mine) return pos;
  }
  return -1;
}

}  // namespace

// Orders the decoded pictures for display and derives the media's step and duration.
int finishVideo(MediaTables& t) {
  auto& v = t.video;
  if (v.empty()) return kErrFormat;
  std::vector<int64_t> order(v.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int64_t>(i);
  std::stable_sort(order.begin(), order.end(),
                   [&](int64_t a, int64_t b) { return v[a].pts < v[b].pts; });
  const int64_t first = v[order[0]].pts;
  t.decodeOfDisplay = order;
  t.displayTime.resize(v.size());
  for (size_t k = 0; k < order.size(); ++k) {
    VideoEntry& e = v[order[k]];
    e.pts -= first;
    e.displayIndex = static_cast<int64_t>(k);
    t.displayTime[k] = e.pts;
  }
  const size_t n = t.displayTime.size();
  if (n >= 2) {
    t.step = t.displayTime[1] - t.displayTime[0];
    for (size_t k = 1; k < n; ++k)
      if (t.displayTime[k] <= t.displayTime[k - 1]) return kErrFormat;  // two pictures at once
  }
  if (t.step <= 0) t.step = 1;
  const int64_t last = n >= 2 ? t.displayTime[n - 1] - t.displayTime[n - 2] : t.step;
  t.duration = t.displayTime[n - 1] + last;
  t.image.dataSize = v[0].size;
  return kNoErr;
}

void describeImage(MediaTables& t, const AVCodecParameters* cp) {
  t.image.codecType = FourCC::fromLE(cp->codec_tag);
  t.image.width = cp->width;
  t.image.height = cp->height;
  t.image.depth = cp->bits_per_coded_sample > 0 ? cp->bits_per_coded_sample : 24;
  // The order the fields are shown in; the order they are stored in does not matter here.
  switch (cp->field_order) {
    case AV_FIELD_TT:
    case AV_FIELD_BT:
      t.image.fieldOrder = ImageFieldOrder::UpperFirst;
      break;
    case AV_FIELD_BB:
    case AV_FIELD_TB:
      t.image.fieldOrder = ImageFieldOrder::LowerFirst;
      break;
    case AV_FIELD_PROGRESSIVE:
      t.image.fieldOrder = ImageFieldOrder::Progressive;
      break;
    default:
      t.image.fieldOrder = ImageFieldOrder::Unstated;
      break;
  }
  if (cp->sample_aspect_ratio.num > 0 && cp->sample_aspect_ratio.den > 0) {
    t.image.pixelAspectH = cp->sample_aspect_ratio.num;
    t.image.pixelAspectV = cp->sample_aspect_ratio.den;
  }
  const AVCodecDescriptor* d = avcodec_descriptor_get(cp->codec_id);
  t.interFrame = !d || !(d->props & AV_CODEC_PROP_INTRA_ONLY);
}

// Video samples of a movie track with intra-only pictures: its index is the decode order and
// the display order at once.
int indexVideo(MediaTables& t, AVStream* st) {
  const int n = avformat_index_get_entries_count(st);
  t.video.reserve(n);
  for (int i = 0; i < n; ++i) {
    const AVIndexEntry* e = avformat_index_get_entry(st, i);
    if (!e || e->size <= 0 || e->pos < 0) return kErrFormat;
    VideoEntry v;
    v.pos = e->pos;
    v.size = static_cast<uint32_t>(e->size);
    v.dts = v.pts = toMedia(e->timestamp, st->time_base);
    v.key = (e->flags & AVINDEX_KEYFRAME) != 0;
    t.video.push_back(v);
  }
  return kNoErr;
}

// Sound runs of a movie track: PCM is addressed by byte, so its chunks are runs of whole sample
// frames; a compressed sound gives one run per packet.
int indexSound(MediaTables& t, AVStream* st) {
  const AVCodecParameters* cp = st->codecpar;
  SoundDescription& d = t.sound;
  d.format = FourCC::fromLE(cp->codec_tag);
  d.channels = cp->ch_layout.nb_channels;
  d.sampleRate = static_cast<uint32_t>(std::clamp(cp->sample_rate, 0, 65535)) << 16;
  d.rateHz = cp->sample_rate > 0 ? static_cast<uint32_t>(cp->sample_rate) : 0;
  const bool pcm = isPcm(cp->codec_id);
  d.compressed = !pcm;
  d.sampleSize = pcm ? av_get_bits_per_sample(cp->codec_id) : 16;
  d.bigEndian = isBigEndianPcm(cp->codec_id);
  d.isSigned = !isUnsignedPcm(cp->codec_id);
  d.isFloat = isFloatPcm(cp->codec_id);
  if (d.channels <= 0 || cp->sample_rate <= 0) return kErrFormat;
  if (pcm) {
    if (d.sampleSize <= 0) return kErrFormat;
    d.bytesPerFrame = d.channels * d.sampleSize / 8;
  }
  // Sound media time counts sample frames when the time base is one over the rate; anything
  // else is converted when reading.
  const int n = avformat_index_get_entries_count(st);
  int64_t frames = 0;
  for (int i = 0; i < n; ++i) {
    const AVIndexEntry* e = avformat_index_get_entry(st, i);
    if (!e || e->size <= 0 || e->pos < 0) return kErrFormat;
    SoundRun r;
    r.pos = e->pos;
    r.size = static_cast<uint32_t>(e->size);
    r.firstFrame = frames;
    if (pcm) {
      r.frames = e->size / d.bytesPerFrame;
    } else {
      const AVIndexEntry* next = i + 1 < n ? avformat_index_get_entry(st, i + 1) : nullptr;
      const int64_t end = next ? next->timestamp
                               : (st->duration > 0 ? st->duration : e->timestamp + cp->frame_size);
      r.frames = av_rescale_q(end - e->timestamp, st->time_base, AVRational{1, cp->sample_rate});
      if (r.frames <= 0) r.frames = cp->frame_size > 0 ? cp->frame_size : 1;
    }
    if (r.frames <= 0) continue;
    frames += r.frames;
    t.runs.push_back(r);
  }
  t.soundFrames = frames;
  t.timeScale = cp->sample_rate;
  t.duration = frames;
  return kNoErr;
}

// Reads every packet of the streams whose pictures are reordered, for their presentation times
// (the movie's index holds decode times only). Other streams are skipped by the demuxer.
int scanReorderedVideo(AVFormatContext* fc, std::vector<MediaTables*>& byStream) {
  bool any = false;
  for (unsigned i = 0; i < fc->nb_streams; ++i) {
    const bool scan =
        byStream[i] && byStream[i]->type == MediaType::Video && byStream[i]->interFrame;
    fc->streams[i]->discard = scan ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    any = any || scan;
  }
  if (!any) return kNoErr;
  av::PacketPtr pkt(av_packet_alloc());
  if (!pkt) return kErrOutOfMemory;
  for (;;) {
    const int err = av_read_frame(fc, pkt.get());
    if (err == AVERROR_EOF) break;
    if (err < 0) return kErrFormat;
    MediaTables* t = byStream[pkt->stream_index];
    if (t && pkt->pos >= 0 && pkt->size > 0) {
      const AVRational tb = fc->streams[pkt->stream_index]->time_base;
      VideoEntry v;
      v.pos = pkt->pos;
      v.size = static_cast<uint32_t>(pkt->size);
      v.dts = toMedia(pkt->dts != AV_NOPTS_VALUE ? pkt->dts : 0, tb);
      v.pts = pkt->pts != AV_NOPTS_VALUE ? toMedia(pkt->pts, tb) : v.dts;
      v.key = (pkt->flags & AV_PKT_FLAG_KEY) != 0;
      t->video.push_back(v);
    }
    av_packet_unref(pkt.get());
  }
  // The scan stops where the file does; a truncated movie's header still lists the samples
  // past the cut. They stay in the media (reading them fails), shown after every scanned
  // picture, so the media keeps the length its header gives.
  for (unsigned i = 0; i < fc->nb_streams; ++i) {
    MediaTables* t = byStream[i];
    if (!t || t->type != MediaType::Video || !t->interFrame) continue;
    AVStream* st = fc->streams[i];
    const int n = avformat_index_get_entries_count(st);
    int64_t offset = 0;
    for (const VideoEntry& v : t->video) offset = std::max(offset, v.pts - v.dts);
    for (int k = static_cast<int>(t->video.size()); k < n; ++k) {
      const AVIndexEntry* e = avformat_index_get_entry(st, k);
      if (!e || e->size <= 0 || e->pos < 0) return kErrFormat;
      VideoEntry v;
      v.pos = e->pos;
      v.size = static_cast<uint32_t>(e->size);
      v.dts = toMedia(e->timestamp, st->time_base);
      v.pts = v.dts + offset;
      v.key = (e->flags & AVINDEX_KEYFRAME) != 0;
      t->video.push_back(v);
    }
  }
  return kNoErr;
}

// A raw DV stream: fixed-size frames from the start of the file.
int indexDvStream(AVFormatContext* fc, int64_t fileSize, MediaTables& t, int videoIndex) {
  AVStream* st = fc->streams[videoIndex];
  av::PacketPtr pkt(av_packet_alloc());
  if (!pkt) return kErrOutOfMemory;
  int64_t frameSize = 0, base = 0;
  for (int tries = 0; tries < 16 && frameSize == 0; ++tries) {
    if (av_read_frame(fc, pkt.get()) < 0) return kErrFormat;
    if (pkt->stream_index == videoIndex && pkt->size > 0) {
      frameSize = pkt->size;
      base = pkt->pos > 0 ? pkt->pos : 0;
      // The stream's header gives no raster; the first frame's DIF header does.
      const AVDVProfile* profile = av_dv_frame_profile(nullptr, pkt->data, static_cast<unsigned>(pkt->size));
      if (profile && (t.image.width <= 0 || t.image.height <= 0)) {
        t.image.width = profile->width;
        t.image.height = profile->height;
      }
    }
    av_packet_unref(pkt.get());
  }
  if (frameSize <= 0) return kErrFormat;
  const int64_t count = (fileSize - base) / frameSize;
  if (count <= 0) return kErrFormat;
  const AVRational rate = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
  if (rate.num <= 0 || rate.den <= 0) return kErrFormat;
  // One frame lasts rate.den units of a scale of rate.num (1001 of 30000, 1 of 25).
  t.timeScale = rate.num;
  t.video.resize(static_cast<size_t>(count));
  for (int64_t k = 0; k < count; ++k) {
    VideoEntry& v = t.video[static_cast<size_t>(k)];
    v.pos = base + k * frameSize;
    v.size = static_cast<uint32_t>(frameSize);
    v.pts = v.dts = k * rate.den;
    v.key = true;
  }
  t.image.codecType = dvStreamCodecType(static_cast<size_t>(frameSize), t.image.height);
  return kNoErr;
}

// A sound file (AIFF): one run of PCM from the start of its sound data, as long as its header
// says (or as the file holds, when that is less).
int indexSoundFile(AVFormatContext* fc, int64_t fileSize, MediaTables& t, int index) {
  if (t.sound.compressed || t.sound.bytesPerFrame <= 0) return kErrFormat;
  AVStream* st = fc->streams[index];
  int64_t packetSize = 0;
  const int64_t pos = firstPacketPos(fc, index, packetSize);
  if (pos < 0) return kErrFormat;
  const int64_t bpf = t.sound.bytesPerFrame;
  int64_t frames = (fileSize - pos) / bpf;
  if (st->duration > 0)
    frames = std::min(frames, av_rescale_q(st->duration, st->time_base,
                                           AVRational{1, st->codecpar->sample_rate}));
  if (frames <= 0 || frames * bpf > UINT32_MAX) return kErrFormat;
  t.runs.assign(1, SoundRun{pos, static_cast<uint32_t>(frames * bpf), 0, frames});
  t.soundFrames = t.duration = frames;
  if (t.sound.format.isZero()) {
    // A plain AIFF names no format: give the one its samples would carry in a movie.
    switch (st->codecpar->codec_id) {
      case AV_CODEC_ID_PCM_S16LE:
        t.sound.format = FourCC("sowt");
        break;
      case AV_CODEC_ID_PCM_U8:
        t.sound.format = FourCC("raw ");
        break;
      case AV_CODEC_ID_PCM_S16BE:
      case AV_CODEC_ID_PCM_S8:
        t.sound.format = FourCC("twos");
        break;
      case AV_CODEC_ID_PCM_S24BE:
        t.sound.format = FourCC("in24");
        break;
      case AV_CODEC_ID_PCM_S32BE:
        t.sound.format = FourCC("in32");
        break;
      default:
        t.sound.format = FourCC("lpcm");
        break;
    }
  }
  return kNoErr;
}

// A still image: one picture, the whole image file.
int indexStill(AVFormatContext* fc, int64_t fileSize, MediaTables& t, int index) {
  int64_t size = 0;
  const int64_t pos = firstPacketPos(fc, index, size);
  if (pos < 0 || size <= 0 || pos + size > fileSize) return kErrFormat;
  t.video.assign(1, VideoEntry{pos, static_cast<uint32_t>(size), 0, 0, 0, true});
  t.interFrame = false;
  if (t.image.codecType.isZero()) {
    const AVCodecID id = fc->streams[index]->codecpar->codec_id;
    t.image.codecType = id == AV_CODEC_ID_MJPEG ? FourCC("jpeg")
                        : id == AV_CODEC_ID_PNG ? FourCC("png ")
                                                : FourCC("bmp ");
  }
  return kNoErr;
}

}  // namespace kelvo::movie_detail
