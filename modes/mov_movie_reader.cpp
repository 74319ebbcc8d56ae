#include "modes/mov_movie_reader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/result_codes.h"
#include "filters/frame_store.h"
#include "modes/dv_audio_blocks.h"
#include "modes/mode_messages.h"
#include "modes/mov_messages.h"
#include "platform/movie/image_codec.h"

namespace kelvo {

namespace {

// Sound frames read at a time: bounds the buffers when the remaining sound is long.
constexpr int64_t kSoundStep = 48000;

bool isDvCodec(FourCC c) { return c == FourCC("dvc ") || c == FourCC("dvcp") || c == FourCC("dvsd"); }

// The stored raster of a DV stream's codec type, for a stream that does not name it.
void dvStreamRaster(FourCC c, MovieFormat& f) {
  struct Raster {
    FourCC type;
    int width, height;
  };
  static constexpr Raster kRasters[] = {
      {FourCC("dvc "), 720, 480},  {FourCC("dvcp"), 720, 576},  {FourCC("dv5n"), 720, 480},
      {FourCC("dv5p"), 720, 576},  {FourCC("dvhp"), 960, 720},  {FourCC("dvhq"), 960, 720},
      {FourCC("dvh6"), 1280, 1080}, {FourCC("dvh5"), 1440, 1080}};
  for (const Raster& r : kRasters) {
    if (r.type == c) {
      f.width = f.codedWidth = r.width;
      f.height = f.codedHeight = r.height;
      return;
    }
  }
}

// DVCPRO HD and Avid DV codec types: their frames go through the HD DV decoder.
bool isHdDvCodec(FourCC c) {
  static constexpr FourCC kTypes[] = {FourCC("AVd1"), FourCC("AVdv"), FourCC("AVdh"),
                                      FourCC("dvhp"), FourCC("dvhq"), FourCC("dvh5"),
                                      FourCC("dvh6"), FourCC("dvh3"), FourCC("dvh2"),
                                      FourCC("dvh1")};
  for (const FourCC& t : kTypes)
    if (c == t) return true;
  return false;
}

// The HD DV decoder's frame kind for a frame of size bytes from a source of the given height;
// 0 when the size names none.
int hdDvFormat(size_t size, int height) {
  switch (size) {
    case 480000:
      return kBrivane1080i60;
    case 576000:
      return kBrivane1080i50;
    case 240000:
      return height == 720 ? kBrivane720p60 : kBrivaneDv50Ntsc;
    case 288000:
      return height == 720 ? kBrivane720p50 : kBrivaneDv50Pal;
    case 120000:
    case 144000:
      return kBrivaneDv;
    default:
      return 0;
  }
}

// PCM the reader can hand on as 16-bit little-endian samples.
bool soundReadable(const SoundDescription& d) {
  if (d.compressed || d.isFloat || d.channels < 1 || d.rateHz == 0) return false;
  return (d.sampleSize == 8 || d.sampleSize == 16) && d.bytesPerFrame == d.channels * d.sampleSize / 8;
}

}  // namespace

MovMovieReader::~MovMovieReader() = default;

std::string MovMovieReader::open(const std::string& path) {
  close();
  const int r = Movie::OpenMovie(path, movie_);
  if (r != kNoErr) {
    char text[96];
    std::snprintf(text, sizeof text, kMsgOpenMovie, r);
    return text;
  }
  video_ = movie_->GetMovieIndTrackType(MediaType::Video);
  if (!video_ || video_->sampleCount() < 1 || video_->sampleTimeStep() <= 0) {
    close();
    return kMsgNoVideoTrack;
  }
  frames_ = video_->sampleCount();
  const ImageDescription& image = video_->imageDescription();
  format_.width = image.width;
  format_.height = image.height;
  format_.rate = static_cast<uint32_t>(std::min<int64_t>(video_->timeScale(), UINT32_MAX));
  format_.scale = static_cast<uint32_t>(std::min<int64_t>(video_->sampleTimeStep(), UINT32_MAX));
  format_.bitsPerPixel = image.depth;
  format_.handler = format_.compression = image.codecType;
  format_.codedWidth = image.width;
  format_.codedHeight = image.height;
  format_.bitCount = image.depth;
  // A raw DV stream may not name its raster before its first frame is read: its type gives it.
  if (format_.width <= 0 || format_.height <= 0) dvStreamRaster(image.codecType, format_);
  if (isDvCodec(image.codecType)) {
    format_.codec = MovieCodec::Dv;
    format_.fieldOrder = FieldOrder::LowerFirst;  // DV25 is lower field first on both systems
  } else {
    format_.codec = MovieCodec::Compressed;
    hdDv_ = isHdDvCodec(image.codecType);
    // HD 1080-line DV is upper field first; 720-line DVCPRO HD is progressive.
    if (hdDv_ && image.height == 1080) format_.fieldOrder = FieldOrder::UpperFirst;
    // Other codecs carry interlaced pictures either way: the file says which ('fiel').
    else if (image.fieldOrder == ImageFieldOrder::UpperFirst)
      format_.fieldOrder = FieldOrder::UpperFirst;
    else if (image.fieldOrder == ImageFieldOrder::LowerFirst)
      format_.fieldOrder = FieldOrder::LowerFirst;
    else if (image.fieldOrder == ImageFieldOrder::Progressive || (hdDv_ && image.height == 720))
      format_.fieldOrder = FieldOrder::Progressive;
    // The shape the movie says its pictures are shown at ('pasp' over the stored raster).
    if (image.pixelAspectH > 0 && image.pixelAspectV > 0 && image.width > 0 && image.height > 0) {
      format_.displayAspect = reducedAspect(int64_t{image.width} * image.pixelAspectH,
                                            int64_t{image.height} * image.pixelAspectV);
    }
    // HD DV is 16:9 whatever its stored raster.
    if (hdDv_) format_.displayAspect = kAspect16x9;
    // DVCPRO HD stores its pictures narrower than they are shown (960 or 1280 x 720, 1280 or
    // 1440 x 1080); the loops work on the shown picture, which the HD DV decoder scales to, and
    // the output's description names the stored raster again.
    if (hdDv_ && format_.height == 1080 && format_.width < 1920) format_.width = 1920;
    if (hdDv_ && format_.height == 720 && format_.width < 1280) format_.width = 1280;
  }

  // DV25 and DVCPRO50 frames say their own shape and scan.
  if (format_.codec == MovieCodec::Dv || (isDvCodecType(image.codecType) && !hdDv_)) readDvLabels();

  sound_ = movie_->GetMovieIndTrackType(MediaType::Sound);
  if (sound_ && soundReadable(sound_->soundDescription())) {
    const SoundDescription& d = sound_->soundDescription();
    format_.sound = AviAudioFormat(d.channels, static_cast<int>(d.rateHz), 16);
  } else {
    sound_ = nullptr;
    format_.sound.channels = 0;  // no sound is handed on
  }
  return {};
}

void MovMovieReader::readDvLabels() {
  // The first frame's own source-control pack says 4:3 or 16:9, interlaced or progressive.
  MediaSample got;
  if (video_->GetMediaSample(video_->sampleTime(0), 1, sample_, got) != kNoErr) return;
  DisplayAspect aspect;
  bool interlaced = true;
  if (!readDvFrameLabels(sample_.data(), std::min(got.size, sample_.size()), aspect, interlaced))
    return;
  format_.displayAspect = aspect;
  // Interlaced DV is lower field first on both systems.
  format_.fieldOrder = interlaced ? FieldOrder::LowerFirst : FieldOrder::Progressive;
}

std::string MovMovieReader::check(bool) {
  if (!movie_) return kMsgNoVideoTrack;
  return frames_ > 0 ? std::string() : std::string(kMsgZeroLength);
}

void MovMovieReader::close() {
  pictures_.close();
  picturesOpen_ = false;
  hdDv_ = false;
  video_ = sound_ = nullptr;
  movie_.reset();
  format_ = MovieFormat{};
  frames_ = soundPos_ = 0;
  soundEnded_ = false;
}

int64_t MovMovieReader::soundTimeOf(int64_t k) const {
  const int64_t t = k < frames_ ? video_->sampleTime(k) : video_->duration();
  // Wide arithmetic: a damaged table may claim any time.
  const __int128 at = static_cast<__int128>(std::max<int64_t>(t, 0)) * sound_->timeScale() /
                      std::max<int64_t>(video_->timeScale(), 1);
  return at > INT64_MAX ? INT64_MAX : static_cast<int64_t>(at);
}

bool MovMovieReader::handSound(int64_t end, MovieSoundSink* sink) {
  if (!sound_ || soundEnded_) return true;
  const SoundDescription& d = sound_->soundDescription();
  while (end < 0 || soundPos_ < end) {
    const int64_t want = end < 0 ? kSoundStep : std::min(kSoundStep, end - soundPos_);
    MediaSample got;
    const int r = sound_->GetMediaSample(soundPos_, want, soundIn_, got);
    if (r != kNoErr || got.numSamples <= 0) {
      // The end of the sound, or damage in it: the pictures go on without more sound.
      soundEnded_ = true;
      return true;
    }
    soundPos_ += got.numSamples;
    const size_t samples = static_cast<size_t>(got.numSamples) * static_cast<size_t>(d.channels);
    if (soundOut_.size() < samples * 2) soundOut_.resize(samples * 2);
    uint8_t* out = soundOut_.data();
    const uint8_t* in = soundIn_.data();
    if (d.sampleSize == 16) {
      if (d.bigEndian) {
        for (size_t i = 0; i < samples; ++i) {
          out[2 * i] = in[2 * i + 1];
          out[2 * i + 1] = in[2 * i];
        }
      } else {
        std::memcpy(out, in, samples * 2);
      }
    } else {
      // 8-bit samples become the high byte of 16-bit ones ('raw ' is unsigned).
      const uint8_t flip = d.isSigned ? 0 : 0x80;
      for (size_t i = 0; i < samples; ++i) {
        out[2 * i] = 0;
        out[2 * i + 1] = static_cast<uint8_t>(in[i] ^ flip);
      }
    }
    if (sink && !sink->soundBlock(out, samples * 2)) return false;
  }
  return true;
}

SampleRead MovMovieReader::readSample(int64_t k, uint8_t* buffer, size_t capacity,
                                      MovieSoundSink* sound) {
  SampleRead r;
  if (!movie_ || k < 0 || k > frames_) {
    r.size = -1;
    return r;
  }
  if (sound_ && !sound) {
    // Nobody takes the sound (it is copied by amount): move past it without reading it.
    soundPos_ = std::max(soundPos_, soundTimeOf(k));
  } else if (sound_ && !handSound(soundTimeOf(k), sound)) {
    r.size = -1;
    return r;
  }
  if (k == frames_) return r;
  MediaSample got;
  const int err = video_->GetMediaSample(video_->sampleTime(k), 1, sample_, got);
  if (err != kNoErr || got.size > capacity || !buffer) {
    r.size = -1;
    return r;
  }
  std::memcpy(buffer, sample_.data(), got.size);
  r.size = static_cast<int64_t>(got.size);
  r.delivered = true;
  return r;
}

bool MovMovieReader::transferRemainingSound(MovieSoundSink& sound) {
  if (!movie_) return false;
  return handSound(-1, &sound);
}

Media* MovMovieReader::soundMedia(int n) {
  if (!movie_ || n < 1) return nullptr;
  return movie_->GetMovieIndTrackType(MediaType::Sound, n);
}

int MovMovieReader::soundMediaCount() const {
  if (!movie_) return 0;
  int n = 0;
  for (int i = 0; i < movie_->trackCount(); ++i) {
    if (movie_->trackMedia(i)->type() == MediaType::Sound) ++n;
  }
  return n;
}

Media* MovMovieReader::rightChannelMedia() {
  if (soundMediaCount() != 2) return nullptr;
  const SoundDescription& l = soundMedia(1)->soundDescription();
  const SoundDescription& r = soundMedia(2)->soundDescription();
  const bool pair = l.channels == 1 && r.channels == 1 && l.format == r.format &&
                    l.sampleSize == r.sampleSize && l.rateHz == r.rateHz && !l.compressed;
  return pair ? soundMedia(2) : nullptr;
}

bool MovMovieReader::decodesPictures() const { return movie_ && format_.codec != MovieCodec::Dv; }

int MovMovieReader::decodePicture(int64_t k, const uint8_t* sample, size_t size,
                                  const Image& image) {
  if (!movie_ || !video_) return kErrNoCodec;
  if (k < 0 || k >= frames_) return kErrEndOfData;
  if (hdDv_) return decodeHdDv(sample, size, image);
  if (!picturesOpen_) {
    const int r = pictures_.open(*video_);
    if (r != kNoErr) return r;
    picturesOpen_ = true;
  }
  WorkingImage dst = image;
  return pictures_.DecompressSample(k, dst);
}

// The HD DV decoder gives bottom-up BGR pictures, which become the working image's top-down RGB.
int MovMovieReader::decodeHdDv(const uint8_t* sample, size_t size, const Image& image) {
  if (image.format != PixelFormat::Rgb24 || !image.data || image.width <= 0 ||
      image.height <= 0 || image.rowBytes != image.width * 3)
    return kErrBadParam;
  if (!sample || size == 0) return kErrBadParam;
  if (!brivane_.isOpen()) {
    const int r = brivane_.init();
    if (r != kNoErr) return r;
  }
  const int kind = hdDvFormat(size, format_.height);
  if (kind == 0) return kErrCodecFailed;
  const size_t bytes = static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 3;
  if (bgr_.size() < bytes) bgr_.resize(bytes);
  const int r = brivane_.decode(bgr_.data(), image.width, image.height, sample, size, 0, kind, 24);
  if (r != kNoErr) return r;
  bitmapToFrame(image.data, bgr_.data(), image.height, image.width, 3, static_cast<size_t>(image.width) * 3);
  return kNoErr;
}

}  // namespace kelvo
