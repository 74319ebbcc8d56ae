// The AVI writer as a MovieWriter: the output form picks the AviWriter entry point, and
// pictures and sound become '00db' and '01wb' chunks in the order they come.
#pragma once

#include "containers/avi/avi_writer.h"
#include "modes/movie_writer.h"

namespace kelvo {

class AviMovieWriter : public MovieWriter {
 public:
  // Writes through writer, which the engine owns (one per process).
  explicit AviMovieWriter(AviWriter& writer) : writer_(writer) {}

  bool begin(const std::string& path, const MovieOutputSpec& plan) override;
  bool writeSourceSample(const uint8_t* data, size_t size) override;
  bool writeEncodedFrame(const uint8_t* data, size_t size) override;
  bool writeSound(const uint8_t* data, size_t size) override;
  bool padSoundToPictures() override;
  bool finish() override;

 private:

  AviWriter& writer_;
  uint32_t rate_ = 0;   // the output's frame rate as rate / scale
  uint32_t scale_ = 0;
};

}  // namespace kelvo
