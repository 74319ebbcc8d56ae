#include "modes/avi_movie_writer.h"

#include <algorithm>
#include <vector>

#include "filters/retiming.h"
#include "modes/sound_to_picture_end.h"

namespace kelvo {
namespace {

// The plan's labels as the video properties header states them.
AviVideoProperties videoPropertiesOf(const MovieOutputSpec& plan) {
  AviVideoProperties p;
  const DisplayAspect a = reducedAspect(plan.displayAspect.num, plan.displayAspect.den);
  if (!a.known() || a.num > 0xFFFF || a.den > 0xFFFF) return p;
  p.aspectX = static_cast<uint16_t>(a.num);
  p.aspectY = static_cast<uint16_t>(a.den);
  switch (plan.fieldOrder) {
    case FieldOrder::Progressive:
      p.progressive = true;
      break;
    case FieldOrder::UpperFirst:
      p.upperFieldFirst = true;
      break;
    case FieldOrder::LowerFirst:
      break;
    case FieldOrder::Unknown:
      // Interlaced as video is, in the order of the frame's width (DV and SD lower first).
      p.upperFieldFirst = fieldOrderForWidth(plan.width) == kUpperFieldFirst;
      break;
  }
  return p;
}

}  // namespace

bool AviMovieWriter::begin(const std::string& path, const MovieOutputSpec& plan) {
  // The sound chunks are copied as they are, so the sound header takes the source's format.
  writer_.setAudioFormat(plan.sound);
  std::optional<AviTimecode> timecode;
  if (plan.writeTimecode) {
    const MovieTimecode& t = plan.startTimecode;
    timecode = AviTimecode{t.hours, t.minutes, t.seconds, t.frames, t.dropFrame};
  }
  writer_.setStartTimecode(timecode);
  writer_.setVideoProperties(videoPropertiesOf(plan));
  rate_ = plan.rate;
  scale_ = plan.scale;
  int begun = 0;
  bool fullFrames = false;
  switch (plan.form) {
    case MovieOutputForm::Dv:
      begun = writer_.beginDvAviOutput(path, plan.frameCount, plan.height == 576, plan.rate,
                                       plan.scale, false, 0, plan.tapeName);
      break;
    case MovieOutputForm::Uncompressed:
      fullFrames = true;
      begun = writer_.beginRgbAviOutput(path, plan.frameCount, plan.rate, plan.scale, plan.height,
                                        plan.width, 0, plan.tapeName);
      break;
    case MovieOutputForm::Compressed: {
      AviBitmapHeader header;
      header.width = plan.width;
      header.height = plan.height;
      header.planes = static_cast<uint16_t>(plan.planes);
      header.bitCount = static_cast<uint16_t>(plan.bitCount);
      header.compression = plan.compression;
      header.imageSize = plan.imageSize;
      header.extra = plan.extraData;
      header.size = static_cast<uint32_t>(40 + plan.extraData.size());
      fullFrames = plan.compression.isZero();
      begun = writer_.beginAviOutput(path, plan.frameCount, plan.scale, plan.rate, plan.tapeName,
                                     0, header);
      break;
    }
  }
  writer_.setAviOutputGeometry(plan.width, plan.height, fullFrames);
  return begun != 0;
}

bool AviMovieWriter::writeSourceSample(const uint8_t* data, size_t size) {
  return writer_.writeAviVideoChunk(data, static_cast<uint32_t>(size)) != 0;
}

bool AviMovieWriter::writeEncodedFrame(const uint8_t* data, size_t size) {
  return writer_.writeAviVideoChunk(data, static_cast<uint32_t>(size)) != 0;
}

bool AviMovieWriter::writeSound(const uint8_t* data, size_t size) {
  return writer_.writeAviAudioChunk(kAviAudioChunkId, data, static_cast<uint32_t>(size)) != 0;
}

bool AviMovieWriter::padSoundToPictures() {
  if (!writer_.isOpen()) return false;
  const AviAudioFormat& f = writer_.audioFormat();
  // Only PCM has a silence to write; other sound is copied as it came.
  if (!writer_.hasAudioStream() || f.formatTag != 1 || f.channels <= 0 || f.bitsPerSample <= 0)
    return true;
  int64_t missing = silenceToPictureEnd(writer_.totalFrames(), rate_, scale_, f.sampleRate,
                                        static_cast<int64_t>(writer_.totalAudioSamples()));
  if (missing <= 0) return true;
  const size_t frameBytes =
      static_cast<size_t>(f.channels) * ((static_cast<size_t>(f.bitsPerSample) + 7) / 8);
  // 8-bit PCM is unsigned: its silence is 0x80. At most a second of sound per chunk.
  const int64_t perChunk = std::clamp<int64_t>(f.sampleRate, 1, 96000);
  std::vector<uint8_t> silence(static_cast<size_t>(std::min(missing, perChunk)) * frameBytes,
                               f.bitsPerSample == 8 ? 0x80 : 0);
  while (missing > 0) {
    const int64_t n = std::min(missing, perChunk);
    if (!writeSound(silence.data(), static_cast<size_t>(n) * frameBytes)) return false;
    missing -= n;
  }
  return true;
}

bool AviMovieWriter::finish() { return writer_.finishAviOutput() != 0; }

}  // namespace kelvo
