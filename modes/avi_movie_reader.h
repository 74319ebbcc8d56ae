// The AVI reader as a MovieReader: AviSource's open, checks, frames and sound chunks.
#pragma once

#include <cstdint>
#include <string>

#include "containers/avi/avi_reader.h"
#include "modes/movie_reader.h"

namespace kelvo {

class AviMovieReader : public MovieReader {
 public:
  // Reads through source, which the engine owns (one per process).
  explicit AviMovieReader(AviSource& source) : avi_(source) {}

  std::string open(const std::string& path) override;
  std::string check(bool salvage) override;
  void close() override;
  int64_t frameCount() const override { return avi_.frameCount(); }
  const MovieFormat& format() const override { return format_; }
  SampleRead readSample(int64_t k, uint8_t* buffer, size_t capacity,
                        MovieSoundSink* sound) override;
  bool transferRemainingSound(MovieSoundSink& sound) override;

 private:
  // Hands each audio chunk on as a sound block.
  struct SoundForward : AviAudioSink {
    MovieSoundSink* target = nullptr;
    bool audioChunk(FourCC id, const uint8_t* data, size_t size) override;
  };

  AviSource& avi_;
  MovieFormat format_;
  int64_t nextSample_ = 0;  // the sample a read in order takes next
  SoundForward forward_;
};

}  // namespace kelvo
