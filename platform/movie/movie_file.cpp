// OpenMovie: the movie's header is parsed by libavformat, once; from its tables each media gets
// sample tables of its own, and samples are then read straight from the file by offset.
#include "platform/movie/movie_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/movie/dv_stream_sound.h"
#include "platform/movie/media_index.h"
#include "platform/movie/media_tables.h"

namespace kelvo {

namespace {

using namespace movie_detail;

struct InputDeleter {
  void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
using InputPtr = std::unique_ptr<AVFormatContext, InputDeleter>;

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
        // The movie's own 'pasp' is the stream's; the codec's is the fallback.
        if (s->sample_aspect_ratio.num > 0 && s->sample_aspect_ratio.den > 0) {
          t->image.pixelAspectH = s->sample_aspect_ratio.num;
          t->image.pixelAspectV = s->sample_aspect_ratio.den;
        }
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
