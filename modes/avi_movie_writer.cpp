#include "modes/avi_movie_writer.h"

namespace kelvo {

bool AviMovieWriter::begin(const std::string& path, const MovieOutputSpec& spec) {
  // The sound chunks are copied as they are, so the sound header takes the source's format.
  writer_.setAudioFormat(spec.sound);
  int begun = 0;
  bool fullFrames = false;
  switch (spec.form) {
    case MovieOutputForm::Dv:
      begun = writer_.beginDvAviOutput(path, spec.frameCount, spec.height == 576, spec.rate,
                                       spec.scale, false, 0, spec.tapeName);
      break;
    case MovieOutputForm::Uncompressed:
      fullFrames = true;
      begun = writer_.beginRgbAviOutput(path, spec.frameCount, spec.rate, spec.scale, spec.height,
                                        spec.width, 0, spec.tapeName);
      break;
    case MovieOutputForm::Compressed: {
      AviBitmapHeader header;
      header.width = spec.width;
      header.height = spec.height;
      header.planes = static_cast<uint16_t>(spec.planes);
      header.bitCount = static_cast<uint16_t>(spec.bitCount);
      header.compression = spec.compression;
      header.imageSize = spec.imageSize;
      header.extra = spec.extraData;
      header.size = static_cast<uint32_t>(40 + spec.extraData.size());
      fullFrames = spec.compression.isZero();
      begun = writer_.beginAviOutput(path, spec.frameCount, spec.scale, spec.rate, spec.tapeName,
                                     0, header);
      break;
    }
  }
  writer_.setAviOutputGeometry(spec.width, spec.height, fullFrames);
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
