#include "modes/mov_movie_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/messages.h"
#include "core/result_codes.h"
#include "modes/mov_messages.h"
#include "modes/sound_to_picture_end.h"
#include "platform/movie/image_codec.h"

namespace kelvo {

namespace {

// The codec type the video sample description names.
FourCC outputCodecType(const MovieOutputSpec& plan) {
  if (!plan.codecType.isZero()) return plan.codecType;
  switch (plan.form) {
    case MovieOutputForm::Dv:
      return plan.height == 576 ? FourCC("dvcp") : FourCC("dvc ");
    case MovieOutputForm::Uncompressed:
      return FourCC("raw ");
    case MovieOutputForm::Compressed:
      break;
  }
  return plan.compression.isZero() ? FourCC("raw ") : plan.compression;
}

MovFieldOrder movFieldOrder(FieldOrder order) {
  switch (order) {
    case FieldOrder::UpperFirst:
      return MovFieldOrder::kUpperFirst;
    case FieldOrder::LowerFirst:
      return MovFieldOrder::kLowerFirst;
    case FieldOrder::Progressive:
      return MovFieldOrder::kProgressive;
    case FieldOrder::Unknown:
      break;
  }
  return MovFieldOrder::kUnknown;
}

}  // namespace

bool quickTimeTiming(uint32_t rate, uint32_t scale, int32_t& timeScale, int32_t& frameDuration) {
  if (rate == 0 || scale == 0) return false;
  const uint64_t r = rate, s = scale;
  struct Known {
    uint64_t num, den;  // frames per second as num / den
    int32_t timeScale, frameDuration;
  };
  static constexpr Known kKnown[] = {
      {24, 1, 2400, 100}, {24000, 1001, 2997, 125}, {2997, 125, 2997, 125},
      {30000, 1001, 2997, 100}, {2997, 100, 2997, 100}, {25, 1, 2500, 100}};
  for (const Known& k : kKnown) {
    if (r * k.den == s * k.num) {
      timeScale = k.timeScale;
      frameDuration = k.frameDuration;
      return true;
    }
  }
  if (rate > INT32_MAX || scale > INT32_MAX) return false;
  timeScale = static_cast<int32_t>(rate);
  frameDuration = static_cast<int32_t>(scale);
  return true;
}

MovMovieWriter::~MovMovieWriter() = default;

void MovMovieWriter::drop() {
  movie_.reset();
  video_ = sound_ = -1;
  route_ = nullptr;
  soundPending_ = false;
  carried_ = 0;
}

bool MovMovieWriter::begin(const std::string& path, const MovieOutputSpec& plan) {
  drop();
  pictures_ = 0;
  writeTimecode_ = false;
  timeScale_ = plan.timeScale;
  frameDuration_ = plan.frameDuration;
  if ((timeScale_ <= 0 || frameDuration_ <= 0) &&
      !quickTimeTiming(plan.rate, plan.scale, timeScale_, frameDuration_)) {
    reportStatus(kErrBadParam, kMsgNewTrackMedia);
    return false;
  }

  int r = kNoErr;
  movie_ = MovWriter::createMovieFile(path, timeScale_, &r);
  if (!movie_) {
    reportStatus(r != kNoErr ? r : kErrFile, kMsgCreateMovieFile);
    return false;
  }

  MovVideoFormat video;
  video.codec = outputCodecType(plan);
  video.width = plan.width;
  video.height = plan.height;
  video.fieldOrder = movFieldOrder(plan.fieldOrder);
  // 'pasp': the spacing that shows the raster at the planned display aspect. DVCPRO HD frames
  // are stored narrower than the raster the image description names and say 16:9 themselves; a
  // spacing for the named raster would be wrong for the stored one, so they get none.
  if (!(plan.height > 576 && isDvCodecType(video.codec))) {
    const PixelAspect pixels = pixelAspectFor(plan.displayAspect, plan.width, plan.height);
    video.pixelAspectH = pixels.h;
    video.pixelAspectV = pixels.v;
  }
  r = movie_->newVideoTrack(video, timeScale_, &video_);
  if (r != kNoErr) {
    drop();
    reportStatus(r, kMsgNewMovieTrack);
    return false;
  }
  width_ = plan.width;
  height_ = plan.height;
  rawRgb_ = video.codec == FourCC("raw ");
  if (rawRgb_) rgb_.resize(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 3);

  soundPending_ = false;
  if (plan.soundRate > 0) {
    const AviAudioFormat& in = plan.sound;
    // The blocks are stored as they come, so only little-endian PCM makes a 'sowt' track.
    const bool pcm = in.formatTag == 1 && (in.bitsPerSample == 16 || in.bitsPerSample == 24) &&
                     in.channels >= 1 && in.channels <= 64;
    if (!pcm) {
      // As with AVI output: the pictures are written, the sound is left out.
      noticeBox(kMsgUnknownSoundFormat);
    } else {
      // Made with the first sound, so that an output that gets none has no empty track, and
      // beginSoundTrack can still describe it otherwise.
      pendingSound_.format = FourCC("sowt");
      pendingSound_.channels = in.channels;
      pendingSound_.bitsPerSample = in.bitsPerSample;
      pendingSound_.sampleRate = plan.soundRate;
      if (pendingSound_.sampleRate > 0xFFFF) {
        drop();
        reportStatus(kErrBadParam, kMsgNewTrackMedia);
        return false;
      }
      soundPending_ = true;
    }
  }

  writeTimecode_ = plan.writeTimecode;
  start_.hours = plan.startTimecode.hours;
  start_.minutes = plan.startTimecode.minutes;
  start_.seconds = plan.startTimecode.seconds;
  start_.frames = plan.startTimecode.frames;
  start_.dropFrame = plan.startTimecode.dropFrame;
  return true;
}

bool MovMovieWriter::writePicture(const uint8_t* data, size_t size) {
  if (!movie_) return false;
  const void* stored = data;
  if (rawRgb_) {
    // Bottom-up BGR rows become the top-down RGB rows a 'raw ' sample holds.
    const size_t row = static_cast<size_t>(width_) * 3;
    if (!data || size != rgb_.size()) {
      reportStatus(kErrBadParam, "AddMediaSample Error");
      return false;
    }
    for (int y = 0; y < height_; ++y) {
      const uint8_t* src = data + static_cast<size_t>(height_ - 1 - y) * row;
      uint8_t* dst = rgb_.data() + static_cast<size_t>(y) * row;
      for (size_t x = 0; x < row; x += 3) {
        dst[x] = src[x + 2];
        dst[x + 1] = src[x + 1];
        dst[x + 2] = src[x];
      }
    }
    stored = rgb_.data();
  }
  const int r = movie_->addMediaSample(video_, stored, size, static_cast<uint32_t>(frameDuration_));
  if (r != kNoErr) {
    char text[96];
    std::snprintf(text, sizeof text, kMsgAddMediaSample, r);
    reportStatus(r, text);
    return false;
  }
  ++pictures_;
  return true;
}

bool MovMovieWriter::writeSourceSample(const uint8_t* data, size_t size) {
  return writePicture(data, size);
}

bool MovMovieWriter::writeEncodedFrame(const uint8_t* data, size_t size) {
  return writePicture(data, size);
}

int MovMovieWriter::appendSound(const uint8_t* data, size_t size) {
  if (!movie_ || sound_ < 0) return kErrBadParam;
  if (size == 0) return kNoErr;
  if (!data) return kErrBadParam;
  const size_t fb = soundFrameBytes_;
  // A block need not end on a sample frame: the split frame is completed by the next block.
  if (carried_ > 0) {
    const size_t take = std::min(fb - carried_, size);
    std::memcpy(carry_.data() + carried_, data, take);
    carried_ += take;
    data += take;
    size -= take;
    if (carried_ < fb) return kNoErr;
    carried_ = 0;
    const int r = movie_->addMediaSample(sound_, carry_.data(), fb, 1, 1);
    if (r != kNoErr) return r;
    ++soundFrames_;
  }
  const size_t frames = size / fb;
  if (frames > UINT32_MAX) return kErrBadParam;
  if (frames > 0) {
    const int r = movie_->addMediaSample(sound_, data, frames * fb, 1, static_cast<uint32_t>(frames));
    if (r != kNoErr) return r;
    soundFrames_ += static_cast<int64_t>(frames);
  }
  const size_t rest = size - frames * fb;
  if (rest > 0) {
    std::memcpy(carry_.data(), data + frames * fb, rest);
    carried_ = rest;
  }
  return kNoErr;
}

bool MovMovieWriter::writeSound(const uint8_t* data, size_t size) {
  if (!movie_) return false;
  if (route_) return route_->soundBlock(data, size);
  if (size == 0) return true;
  if (!data) return false;
  if (sound_ < 0 && soundPending_) {
    soundPending_ = false;
    const int made = movie_->newSoundTrack(pendingSound_, &sound_);
    if (made != kNoErr) {
      reportStatus(made, kMsgNewTrackMedia);
      return false;
    }
    soundTrackMade(pendingSound_);
  }
  // Sound the output cannot store (see begin) is left out; the pictures go on.
  if (sound_ < 0) return true;
  const int r = appendSound(data, size);
  if (r != kNoErr) {
    reportStatus(r, kMsgAddSoundSample);
    return false;
  }
  return true;
}

int MovMovieWriter::addSoundSamples(const uint8_t* data, size_t size, int64_t,
                                    const SoundDescription&) {
  return appendSound(data, size);
}

int MovMovieWriter::beginSoundTrack(const SoundDescription& d, uint32_t rate,
                                    SoundTrackOutput** track) {
  if (!movie_ || !track) return kErrBadParam;
  if (d.compressed || d.channels < 1 || rate == 0) return kErrBadParam;
  MovSoundFormat f;
  f.format = d.format;
  f.channels = d.channels;
  f.bitsPerSample = d.sampleSize;
  f.sampleRate = rate;
  if (d.format == FourCC("lpcm")) {
    f.lpcmFlags = kMovLpcmPacked | (d.isFloat ? kMovLpcmFloat : 0) |
                  (d.bigEndian ? kMovLpcmBigEndian : 0) |
                  (!d.isFloat && d.isSigned ? kMovLpcmSignedInteger : 0);
  }
  if (sound_ >= 0) return kErrBadParam;  // sound was written already
  const int r = movie_->newSoundTrack(f, &sound_);
  if (r != kNoErr) return r;
  soundPending_ = false;
  soundTrackMade(f);
  *track = this;
  return kNoErr;
}

void MovMovieWriter::soundTrackMade(const MovSoundFormat& format) {
  soundFormat_ = format;
  soundFrameBytes_ =
      static_cast<size_t>(format.channels) * static_cast<size_t>(format.bitsPerSample / 8);
  carry_.resize(soundFrameBytes_);
  carried_ = 0;
  soundFrames_ = 0;
}

bool MovMovieWriter::padSoundToPictures() {
  if (!movie_) return false;
  if (sound_ < 0 || soundFrameBytes_ == 0) return true;
  int64_t missing = silenceToPictureEnd(pictures_, timeScale_, frameDuration_,
                                        soundFormat_.sampleRate, soundFrames_);
  if (missing <= 0) return true;
  // A frame split at the end has no sample to become; the silence starts on a whole frame.
  carried_ = 0;
  const MovSoundFormat& f = soundFormat_;
  const bool lpcmUnsigned =
      f.format == FourCC("lpcm") && (f.lpcmFlags & (kMovLpcmFloat | kMovLpcmSignedInteger)) == 0;
  const bool unsignedSamples = f.format == FourCC("raw ") || (lpcmUnsigned && f.bitsPerSample == 8);
  const int64_t perChunk = std::clamp<int64_t>(f.sampleRate, 1, 96000);
  std::vector<uint8_t> silence(static_cast<size_t>(std::min(missing, perChunk)) * soundFrameBytes_,
                               unsignedSamples ? 0x80 : 0);
  while (missing > 0) {
    const int64_t n = std::min(missing, perChunk);
    const int r = appendSound(silence.data(), static_cast<size_t>(n) * soundFrameBytes_);
    if (r != kNoErr) {
      reportStatus(r, kMsgAddSoundSample);
      return false;
    }
    missing -= n;
  }
  return true;
}

bool MovMovieWriter::finish() {
  if (!movie_) return false;
  bool ok = true;
  if (writeTimecode_) {
    const int r = movie_->addTimecodeTrack(video_, timeScale_, frameDuration_, start_);
    if (r != kNoErr) {
      reportStatus(r, kMsgTimecodeTrack);
      ok = false;
    }
  }
  // A sound frame left incomplete at the end has no sample to become.
  const int r = movie_->addMovieResource();
  if (r != kNoErr) {
    if (ok) reportStatus(r, kMsgAddMovieResource);
    ok = false;
  }
  drop();
  return ok;
}

}  // namespace kelvo
