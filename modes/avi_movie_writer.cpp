#include "modes/avi_movie_writer.h"

#include "filters/retiming.h"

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

bool AviMovieWriter::finish() { return writer_.finishAviOutput() != 0; }

}  // namespace kelvo
