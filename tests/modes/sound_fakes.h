// Fakes for the sound-copy tests: a source whose every sample frame carries its own number, and
// outputs that keep what they are given.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/messages.h"
#include "core/result_codes.h"
#include "modes/movie_writer.h"
#include "modes/sound_source.h"

namespace kelvo::test {

// PCM of frames sample frames of bytesPerFrame bytes; frame k's bytes are k as a little-endian
// number (cut to the frame's size), so any frame lost, doubled or moved shows.
class NumberedSound : public SoundSource {
 public:
  NumberedSound(int64_t frames, FourCC format, int channels, int sampleSize, uint32_t rateHz)
      : frames_(frames) {
    d_.format = format;
    d_.channels = channels;
    d_.sampleSize = sampleSize;
    d_.rateHz = rateHz;
    d_.sampleRate = rateHz << 16;
    d_.bytesPerFrame = channels * sampleSize / 8;
  }
  static NumberedSound stereo48k(int64_t frames, FourCC format = FourCC("sowt")) {
    return NumberedSound(frames, format, 2, 16, 48000);
  }

  int readSound(int64_t time, int64_t maxFrames, uint8_t* buffer, size_t capacity,
                SoundRead& read) override {
    ++calls;
    if (calls == failOnCall) return kErrFile;
    const int64_t bpf = d_.bytesPerFrame;
    const int64_t n = std::max<int64_t>(
        0, std::min({maxFrames, frames_ - time, static_cast<int64_t>(capacity) / bpf}));
    for (int64_t i = 0; i < n; ++i) {
      const uint64_t k = static_cast<uint64_t>(time + i) + salt;
      for (int64_t b = 0; b < bpf; ++b) buffer[i * bpf + b] = static_cast<uint8_t>(k >> (8 * b));
    }
    read.frames = n;
    read.bytes = static_cast<size_t>(n * bpf);
    read.description = d_;
    return kNoErr;
  }

  // The number frame k carries, as the output should hold it.
  static uint64_t frameNumber(const uint8_t* p, int bytes) {
    uint64_t k = 0;
    for (int b = 0; b < bytes; ++b) k |= static_cast<uint64_t>(p[b]) << (8 * b);
    return k;
  }

  // The description every read reports (a test may mark it compressed, big-endian, ...).
  SoundDescription& description() { return d_; }

  int calls = 0;
  int failOnCall = 0;  // 1-based call that fails with kErrFile; 0 for none
  uint64_t salt = 0;   // added to every frame number (tells two tracks apart)

 private:
  int64_t frames_;
  SoundDescription d_;
};

// A MovieWriter that keeps the sound blocks it is given.
class SoundRecordingWriter : public MovieWriter {
 public:
  bool begin(const std::string&, const MovieOutputSpec&) override { return true; }
  bool writeSourceSample(const uint8_t*, size_t) override { return true; }
  bool writeEncodedFrame(const uint8_t*, size_t) override { return true; }
  bool writeSound(const uint8_t* data, size_t size) override {
    if (failWrites) return false;
    chunks.emplace_back(data, data + size);
    return true;
  }
  bool finish() override { return true; }

  std::vector<uint8_t> all() const {
    std::vector<uint8_t> out;
    for (const auto& c : chunks) out.insert(out.end(), c.begin(), c.end());
    return out;
  }

  std::vector<std::vector<uint8_t>> chunks;
  bool failWrites = false;
};

// A QuickTime sound track that keeps what is added.
class RecordingTrack : public SoundTrackOutput {
 public:
  int addSoundSamples(const uint8_t* data, size_t size, int64_t count,
                      const SoundDescription& description) override {
    if (failWith) return failWith;
    bytes.insert(bytes.end(), data, data + size);
    samples += count;
    last = description;
    ++adds;
    return kNoErr;
  }
  std::vector<uint8_t> bytes;
  int64_t samples = 0;
  int adds = 0;
  int failWith = 0;
  SoundDescription last;
};

// Installs a recording message sink for one test.
struct SinkScope {
  RecordingSink sink;
  SinkScope() { installMessageSink(&sink); }
  ~SinkScope() { installMessageSink(nullptr); }
};

}  // namespace kelvo::test
