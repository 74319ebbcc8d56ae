// The MPEG-2 source as the mode context's movie reader: it describes the stream (size, rate,
// field order, frame count) for the code that sets up the output, and reads no samples: the
// frames of an MPEG-2 source come from its video worker, not from a reader.
#pragma once

#include "containers/mpeg2/mpeg2_worker.h"
#include "modes/movie_reader.h"

namespace kelvo {

class Mpeg2MovieReader : public MovieReader {
 public:
  explicit Mpeg2MovieReader(const Mpeg2Worker& worker) : worker_(worker) {}

  // Takes the stream's description from the worker (after its first run).
  void describe() {
    const Mpeg2SequenceInfo& s = worker_.sequence();
    format_ = MovieFormat{};
    format_.width = s.width;
    format_.height = s.height;
    format_.rate = static_cast<uint32_t>(s.frameRateNum);
    format_.scale = static_cast<uint32_t>(s.frameRateDen);
    format_.codec = MovieCodec::Compressed;
    format_.fieldOrder = s.progressiveSequence ? FieldOrder::Progressive : FieldOrder::UpperFirst;
    // The sequence header's aspect code: 2 is 4:3, 3 is 16:9, 1 square pixels.
    if (s.aspectCode == 2) format_.displayAspect = kAspect4x3;
    if (s.aspectCode == 3) format_.displayAspect = kAspect16x9;
    if (s.aspectCode == 1) format_.displayAspect = reducedAspect(s.width, s.height);
    format_.sound.channels = 0;
  }

  std::string open(const std::string&) override { return {}; }
  std::string check(bool) override { return {}; }
  void close() override {}
  int64_t frameCount() const override { return worker_.pictureCount(); }
  const MovieFormat& format() const override { return format_; }
  SampleRead readSample(int64_t, uint8_t*, size_t, MovieSoundSink*) override { return {}; }
  bool transferRemainingSound(MovieSoundSink&) override { return true; }

 private:
  const Mpeg2Worker& worker_;
  MovieFormat format_;
};

}  // namespace kelvo
