#include "viewer/movie_playback_source.h"

#include <algorithm>

#include "core/result_codes.h"

namespace kelvo {

bool appendPcm16(const SoundDescription& d, const uint8_t* data, int64_t n,
                 std::vector<uint8_t>& out) {
  if (d.compressed || d.isFloat || d.channels <= 0 || n <= 0) return false;
  const int64_t samples = n * d.channels;
  if (d.sampleSize == 16) {
    for (int64_t i = 0; i < samples; ++i) {
      const uint8_t* p = data + 2 * i;
      out.push_back(d.bigEndian ? p[1] : p[0]);
      out.push_back(d.bigEndian ? p[0] : p[1]);
    }
    return true;
  }
  if (d.sampleSize == 8) {
    for (int64_t i = 0; i < samples; ++i) {
      const int v = d.isSigned ? static_cast<int8_t>(data[i]) : data[i] - 128;
      const uint16_t w = static_cast<uint16_t>(v * 256);
      out.push_back(static_cast<uint8_t>(w & 0xFF));
      out.push_back(static_cast<uint8_t>(w >> 8));
    }
    return true;
  }
  if (d.sampleSize == 24) {
    for (int64_t i = 0; i < samples; ++i) {
      const uint8_t* p = data + 3 * i;
      out.push_back(p[1]);
      out.push_back(d.bigEndian ? p[0] : p[2]);
    }
    return true;
  }
  return false;
}

MoviePlaybackSource::~MoviePlaybackSource() { end(); }

bool MoviePlaybackSource::openMovie() {
  if (Movie::OpenMovie(path_, movie_) != 0 || !movie_) return false;
  video_ = movie_->GetMovieIndTrackType(MediaType::Video);
  sound_ = movie_->GetMovieIndTrackType(MediaType::Sound);
  return video_ != nullptr && video_->sampleCount() > 0;
}

bool MoviePlaybackSource::open() {
  const bool ok = openMovie();
  if (ok) {
    const ImageDescription& d = video_->imageDescription();
    width_ = d.width;
    height_ = d.height;
    if (d.pixelAspectH > 0 && d.pixelAspectV > 0)
      aspect_ = {static_cast<uint32_t>(d.pixelAspectH), static_cast<uint32_t>(d.pixelAspectV)};
    frameCount_ = static_cast<int>(std::min<int64_t>(video_->sampleCount(), 0x7FFFFFFF));
    rate_ = static_cast<uint32_t>(video_->timeScale());
    // A still has no picture period: it is shown, and nothing follows.
    scale_ = static_cast<uint32_t>(std::max<int64_t>(video_->sampleTimeStep(), 0));
    if (scale_ == 0) rate_ = 0;
    if (sound_ != nullptr) {
      const SoundDescription& d = sound_->soundDescription();
      std::vector<uint8_t> probe;
      const uint8_t zero[8] = {};
      if (d.rateHz > 0 && d.channels > 0 && d.channels <= 8 &&
          (d.sampleSize == 8 || d.sampleSize == 16 || d.sampleSize == 24) &&
          appendPcm16(d, zero, 1, probe)) {
        soundRate_ = static_cast<int>(d.rateHz);
        soundChannels_ = d.channels;
      }
    }
  }
  movie_.reset();
  video_ = sound_ = nullptr;
  if (!ok || !playablePictureSize(width_, height_)) return false;
  picture_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 3, 0);
  return true;
}

bool MoviePlaybackSource::begin() {
  if (!openMovie()) return false;
  decoderOpen_ = decoder_.open(*video_) == 0;
  return decoderOpen_;
}

ShowResult MoviePlaybackSource::showFrame(int k, bool, PlaybackPicture& picture) {
  if (!decoderOpen_ || k < 0 || k >= frameCount_) return ShowResult::NotFound;
  WorkingImage img = WorkingImage::packed(picture_.data(), width_, height_, PixelFormat::Rgb24);
  const int rc = decoder_.DecompressSample(k, img);
  if (rc == kErrEndOfData) return ShowResult::NotFound;
  if (rc != 0) return ShowResult::DecodeFailed;
  picture.data = picture_.data();
  picture.width = width_;
  picture.height = height_;
  picture.rowBytes = img.rowBytes;
  picture.layout = PictureLayout::Rgb24;
  picture.bottomUp = false;
  return ShowResult::Shown;
}

bool MoviePlaybackSource::soundForFrame(int k, PlaybackSound& sound) {
  if (sound_ == nullptr || video_ == nullptr) return false;
  const SoundDescription& d = sound_->soundDescription();
  const int64_t videoScale = video_->timeScale();
  if (videoScale <= 0 || d.rateHz == 0) return false;
  const int64_t rateHz = d.rateHz;
  const int64_t from = video_->sampleTime(k) * rateHz / videoScale;
  const int64_t to = (k + 1 < frameCount_ ? video_->sampleTime(k + 1)
                                          : video_->duration()) * rateHz / videoScale;
  pcm_.clear();
  int64_t t = from;
  while (t < to) {
    MediaSample got;
    // The sound media counts in its own time scale, which for PCM is the sample rate.
    const int64_t mediaT = t * sound_->timeScale() / rateHz;
    if (sound_->GetMediaSample(mediaT, to - t, read_, got) != 0 || got.numSamples <= 0) break;
    if (!appendPcm16(d, read_.data(), got.numSamples, pcm_)) return false;
    t += got.numSamples;
  }
  if (pcm_.empty()) return false;
  sound.data = pcm_.data();
  sound.bytes = pcm_.size();
  sound.channels = d.channels;
  sound.rateHz = static_cast<int>(d.rateHz);
  return true;
}

bool MoviePlaybackSource::soundFormat(int& rateHz, int& channels) const {
  if (soundRate_ == 0) return false;
  rateHz = soundRate_;
  channels = soundChannels_;
  return true;
}

void MoviePlaybackSource::end() {
  if (decoderOpen_) decoder_.close();
  decoderOpen_ = false;
  movie_.reset();
  video_ = sound_ = nullptr;
}

}  // namespace kelvo
