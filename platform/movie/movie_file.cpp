// OpenMovie: the movie's header is parsed by libavformat, once; from its tables each media gets
// sample tables of its own, and samples are then read straight from the file by offset.
#include "platform/movie/movie_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/movie/dv_stream_sound.h"
#include "platform/movie/media_tables.h"

namespace kelvo {

namespace {

using movie_detail::MediaTables;
using movie_detail::SoundRun;
using movie_detail::VideoEntry;

struct InputDeleter {
  void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
using InputPtr = std::unique_ptr<AVFormatContext, InputDeleter>;

// Media time of a stream timestamp: the media counts in 1/den of a second, so a time base of
// 1001/30000 becomes steps of 1001 in a scale of 30000.
int64_t toMedia(int64_t ts, AVRational tb) { return ts * tb.num; }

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
FourCC dvStreamCodecType(size_t frameSize, int width, int height) {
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
  (void)width;
  return FourCC("dvsd");
}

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
  t.image.codecType =
      dvStreamCodecType(static_cast<size_t>(frameSize), t.image.width, t.image.height);
  return kNoErr;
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

}  // namespace

namespace movie_detail {
MediaTables::MediaTables() = default;
MediaTables::~MediaTables() = default;
}  // namespace movie_detail

Media::Media(int fd, std::unique_ptr<movie_detail::MediaTables> tables)
    : fd_(fd), tables_(std::move(tables)) {}
Media::~Media() = default;

MediaType Media::type() const { return tables_->type; }
int64_t Media::timeScale() const { return tables_->timeScale; }
int64_t Media::duration() const { return tables_->duration; }
int64_t Media::sampleCount() const {
  switch (tables_->type) {
    case MediaType::Video:
      return static_cast<int64_t>(tables_->video.size());
    case MediaType::Sound:
      return tables_->soundFrames;
    default:
      return 0;
  }
}
int64_t Media::sampleTimeStep() const { return tables_->step; }
bool Media::interFrame() const { return tables_->interFrame; }
const ImageDescription& Media::imageDescription() const { return tables_->image; }
const SoundDescription& Media::soundDescription() const { return tables_->sound; }

int64_t Media::sampleTime(int64_t k) const {
  const auto& times = tables_->displayTime;
  if (times.empty()) return 0;
  k = std::clamp<int64_t>(k, 0, static_cast<int64_t>(times.size()) - 1);
  return times[static_cast<size_t>(k)];
}

int64_t Media::sampleIndexAt(int64_t t) const {
  const MediaTables& m = *tables_;
  if (m.type == MediaType::Sound)
    return std::clamp<int64_t>(t, 0, m.soundFrames > 0 ? m.soundFrames - 1 : 0);
  const auto& times = m.displayTime;
  if (times.empty()) return 0;
  auto it = std::upper_bound(times.begin(), times.end(), t);
  if (it == times.begin()) return 0;
  return static_cast<int64_t>(it - times.begin()) - 1;
}

int Media::readAt(int64_t pos, size_t size, uint8_t* out) const {
  size_t done = 0;
  while (done < size) {
    const ssize_t got = ::pread(fd_, out + done, size - done, static_cast<off_t>(pos + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return kErrFile;  // a read error, or a sample cut off by the end of the file
    done += static_cast<size_t>(got);
  }
  return kNoErr;
}

Movie::~Movie() {
  media_.clear();
  if (fd_ >= 0) ::close(fd_);
}

int Movie::OpenMovie(const std::string& path, std::unique_ptr<Movie>& movie) {
  movie.reset();
  av::quietLibraryLog();
  std::unique_ptr<Movie> m(new Movie());
  m->fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (m->fd_ < 0) return kErrFile;
  struct stat st {};
  if (::fstat(m->fd_, &st) != 0 || !S_ISREG(st.st_mode)) return kErrFile;
  const int64_t fileSize = st.st_size;

  // Only the two formats the movie toolbox opened as movies; the demuxer is named so that a
  // file is never read by a guess.
  const char* name = "mov";
  {
    const auto dot = path.find_last_of('.');
    std::string ext = dot == std::string::npos ? "" : path.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == "dv" || ext == "dif") name = "dv";
    if (ext == "aif" || ext == "aiff" || ext == "aifc") name = "aiff";
    if (ext == "jpg" || ext == "jpeg" || ext == "png" || ext == "bmp") name = "image2";
  }
  const AVInputFormat* fmt = av_find_input_format(name);
  if (!fmt) return kErrFormat;
  AVDictionary* opts = nullptr;
  // Media time is the media's own time line; edit lists belong to the track.
  av_dict_set(&opts, "ignore_editlist", "1", 0);
  // A still's name is a name, never a numbered pattern ("clip%03d.jpg").
  if (std::strcmp(name, "image2") == 0) av_dict_set(&opts, "pattern_type", "none", 0);
  AVFormatContext* raw = nullptr;
  const int err = avformat_open_input(&raw, path.c_str(), fmt, &opts);
  av_dict_free(&opts);
  if (err < 0) return err == AVERROR(ENOMEM) ? kErrOutOfMemory : kErrFormat;
  InputPtr fc(raw);
  m->dvStream_ = std::strcmp(name, "dv") == 0;
  const bool movieFile = std::strcmp(name, "mov") == 0;
  // An image header names no size; the image reader learns it by decoding the picture.
  if (std::strcmp(name, "image2") == 0 && avformat_find_stream_info(fc.get(), nullptr) < 0)
    return kErrFormat;

  std::vector<std::unique_ptr<MediaTables>> tables(fc->nb_streams);
  std::vector<MediaTables*> byStream(fc->nb_streams, nullptr);
  for (unsigned i = 0; i < fc->nb_streams; ++i) {
    AVStream* s = fc->streams[i];
    auto t = std::make_unique<MediaTables>();
    t->codecpar.reset(avcodec_parameters_alloc());
    if (!t->codecpar || avcodec_parameters_copy(t->codecpar.get(), s->codecpar) < 0)
      return kErrOutOfMemory;
    t->timeScale = s->time_base.den > 0 ? s->time_base.den : 1;
    t->fileSize = fileSize;
    int r = kNoErr;
    switch (s->codecpar->codec_type) {
      case AVMEDIA_TYPE_VIDEO:
        t->type = MediaType::Video;
        describeImage(*t, s->codecpar);
        if (m->dvStream_) {
          t->interFrame = false;
          r = indexDvStream(fc.get(), fileSize, *t, static_cast<int>(i));
        } else if (!movieFile) {
          r = indexStill(fc.get(), fileSize, *t, static_cast<int>(i));
        } else if (!t->interFrame) {
          r = indexVideo(*t, s);
        }
        break;
      case AVMEDIA_TYPE_AUDIO:
        // The sound of a raw DV stream lives inside its frames: one media for it is made
        // after the video's.
        if (m->dvStream_) continue;
        t->type = MediaType::Sound;
        r = indexSound(*t, s);
        if (r == kNoErr && !movieFile)
          r = indexSoundFile(fc.get(), fileSize, *t, static_cast<int>(i));
        break;
      default:
        t->type = MediaType::Other;
        break;
    }
    if (r != kNoErr) return r;
    byStream[i] = t.get();
    tables[i] = std::move(t);
  }
  if (movieFile) {
    const int r = scanReorderedVideo(fc.get(), byStream);
    if (r != kNoErr) return r;
  }
  for (auto& t : tables) {
    if (!t) continue;
    if (t->type == MediaType::Video) {
      const int r = finishVideo(*t);
      if (r != kNoErr) return r;
    }
    m->media_.push_back(std::unique_ptr<Media>(new Media(m->fd_, std::move(t))));
  }
  if (m->dvStream_ && !m->media_.empty()) {
    const MediaTables& v = m->media_.front()->tables();
    if (!v.video.empty()) {
      auto t = std::make_unique<MediaTables>();
      t->type = MediaType::Sound;
      t->fileSize = fileSize;
      // A stream whose frames carry no sound has no sound media.
      if (movie_detail::DvStreamSound::open(path, v.video.front().pos, v.video.front().size,
                                            static_cast<int64_t>(v.video.size()), t->dvSound,
                                            t->sound) == kNoErr) {
        // Its length as the frames' duration says; the frames' own counts decide at the end.
        t->timeScale = t->sound.rateHz;
        t->soundFrames = t->duration = av_rescale(v.duration, t->sound.rateHz, v.timeScale);
        m->media_.push_back(std::unique_ptr<Media>(new Media(m->fd_, std::move(t))));
      }
    }
  }
  if (m->media_.empty()) return kErrFormat;
  movie = std::move(m);
  return kNoErr;
}

int Movie::trackCount() const { return static_cast<int>(media_.size()); }

Media* Movie::trackMedia(int i) {
  return i >= 0 && i < trackCount() ? media_[static_cast<size_t>(i)].get() : nullptr;
}

Media* Movie::GetMovieIndTrackType(MediaType type, int n) {
  for (auto& media : media_)
    if (media->type() == type && --n == 0) return media.get();
  return nullptr;
}

int Movie::roundedFrameRate() {
  Media* v = GetMovieIndTrackType(MediaType::Video);
  if (!v || v->sampleTimeStep() <= 0 || v->timeScale() <= 0) return 0;
  // Movie times are whole units: the step is truncated to them before the division.
  const int64_t step = v->sampleTimeStep() * kMovieTimeScale / v->timeScale();
  return step > 0 ? static_cast<int>(kMovieTimeScale / step) : 0;
}

}  // namespace kelvo
