#include "modes/avi_movie_reader.h"

#include <memory>
#include <vector>

#include "modes/avi_source_checks.h"
#include "modes/dv_audio_blocks.h"

namespace kelvo {
namespace {

// The display aspect and scan a DV-AVI's first frame says, read through a second view of the
// file so that the walk of the frames still starts at the first one with its sound.
void readFirstDvLabels(const std::string& path, MovieFormat& format) {
  auto view = std::make_unique<AviSource>();
  if (view->openAviSource(path) != kAviOpenOk) return;
  std::vector<uint8_t> frame(2 * dvFrameBytes(true));
  const int64_t size = view->readAviFrame(frame.data(), frame.size(), nullptr);
  view->closeAviSource();
  DisplayAspect aspect;
  bool interlaced = true;
  if (size <= 0 || !readDvFrameLabels(frame.data(), static_cast<size_t>(size), aspect, interlaced))
    return;
  format.displayAspect = aspect;
  // Interlaced DV is lower field first on both systems.
  format.fieldOrder = interlaced ? FieldOrder::LowerFirst : FieldOrder::Progressive;
}

}  // namespace

bool AviMovieReader::SoundForward::audioChunk(FourCC, const uint8_t* data, size_t size) {
  // The output's sound is one stream, whatever number the source gave it.
  return target == nullptr || target->soundBlock(data, size);
}

std::string AviMovieReader::open(const std::string& path) {
  uint32_t frames = 0;
  int continuation = 0;
  nextSample_ = 0;
  format_ = MovieFormat{};
  const int code = avi_.openAviSource(path, frames, continuation);
  if (code != kAviOpenOk) return aviErrorMessage(code);
  format_.width = static_cast<int>(avi_.width());
  format_.height = static_cast<int>(avi_.height());
  format_.rate = avi_.rate();
  format_.scale = avi_.scale();
  if (avi_.isDv()) {
    format_.codec = MovieCodec::Dv;
    format_.fieldOrder = FieldOrder::LowerFirst;  // DV25 is lower field first on both systems
  } else if (avi_.isUncompressed()) {
    format_.codec = MovieCodec::Uncompressed;
  } else {
    format_.codec = MovieCodec::Compressed;
  }
  format_.bitsPerPixel = avi_.bitsPerPixel();
  const AviBitmapHeader& header = avi_.bitmapHeader();
  format_.handler = avi_.handler();
  format_.compression = header.compression;
  format_.codedWidth = header.width;
  format_.codedHeight = header.height;
  format_.planes = header.planes;
  format_.bitCount = header.bitCount;
  format_.imageSize = header.imageSize;
  format_.extraData = header.extra;
  format_.sound = avi_.audioFormat();
  // The OpenDML properties header, where the file has one; DV frames say their own.
  const AviVideoProperties& properties = avi_.videoProperties();
  if (properties.aspectX != 0 && properties.aspectY != 0) {
    format_.displayAspect = reducedAspect(properties.aspectX, properties.aspectY);
    if (format_.codec != MovieCodec::Dv) {
      format_.fieldOrder = properties.progressive       ? FieldOrder::Progressive
                           : properties.upperFieldFirst ? FieldOrder::UpperFirst
                                                        : FieldOrder::LowerFirst;
    }
  }
  if (format_.codec == MovieCodec::Dv) readFirstDvLabels(path, format_);
  // Without an audio stream there is no sound to hand on (the reader's format still names its
  // 48 kHz stereo default).
  if (!avi_.hasAudioStream()) format_.sound.channels = 0;
  return {};
}

std::string AviMovieReader::check(bool salvage) {
  uint32_t frames = avi_.frameCount();
  return checkAviSource(avi_, salvage, frames);
}

void AviMovieReader::close() { avi_.closeAviSource(); }

SampleRead AviMovieReader::readSample(int64_t k, uint8_t* buffer, size_t capacity,
                                      MovieSoundSink* sound) {
  SampleRead r;
  // The AVI walk reads its frames in file order, with the audio chunks between them.
  if (k != nextSample_) {
    r.size = -1;
    return r;
  }
  ++nextSample_;
  forward_.target = sound;
  const uint32_t before = avi_.framesRead();
  r.size = avi_.readAviFrame(buffer, capacity, sound ? &forward_ : nullptr);
  r.delivered = avi_.framesRead() != before;
  r.cutShort = r.size == 0 && !r.delivered && before < avi_.frameCount();
  forward_.target = nullptr;
  return r;
}

bool AviMovieReader::transferRemainingSound(MovieSoundSink& sound) {
  // A salvaged source: what lies behind the last whole frame belongs to the frames that were
  // dropped at the damage, so the sound ends with the pictures.
  if (avi_.endsAtDamage()) return true;
  forward_.target = &sound;
  const int rc = avi_.transferAviAudio(forward_);
  forward_.target = nullptr;
  return rc != 0;
}

}  // namespace kelvo
