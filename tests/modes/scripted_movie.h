// A scripted source and a recording output for the group-loop tests: samples served strictly in
// order (like the AVI reader, a read out of order is a read error), each with a block of
// numbered sound before it, and an output that keeps every frame, whether it was passed through
// or encoded, and every sound block.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/job_state.h"
#include "core/messages.h"
#include "filters/frame_store.h"
#include "modes/mode_context.h"
#include "modes/movie_reader.h"
#include "modes/movie_writer.h"
#include "options/processing_options.h"

namespace kelvo::test {

using Bytes = std::vector<uint8_t>;

// Sound sample frames the scripted source passes before each sample, and after the last one.
inline constexpr uint32_t kSoundPerSample = 8;
inline constexpr uint32_t kSoundAtEnd = 3;

// A block of sound holding the running sample numbers first .. first + count - 1.
inline Bytes numberedSound(uint32_t first, uint32_t count) {
  Bytes b(count * 4);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t v = first + i;
    std::memcpy(&b[i * 4], &v, 4);
  }
  return b;
}

// The sound numbers of blocks, in order.
inline std::vector<uint32_t> soundNumbers(const std::vector<Bytes>& blocks) {
  std::vector<uint32_t> out;
  for (const Bytes& b : blocks)
    for (size_t i = 0; i + 4 <= b.size(); i += 4) {
      uint32_t v;
      std::memcpy(&v, &b[i], 4);
      out.push_back(v);
    }
  return out;
}

class ScriptedMovie : public MovieReader {
 public:
  std::vector<Bytes> samples;
  MovieFormat fmt;
  JobState* job = nullptr;
  int64_t stopAt = -1;          // this read sets the stop request
  int64_t failAt = -1;          // this read gives a read error
  int opens = 0;                // times open was called
  std::vector<int64_t> reads;   // sample numbers asked for, in order

  std::string open(const std::string&) override {
    ++opens;
    next_ = 0;
    return {};
  }
  std::string check(bool) override { return {}; }
  void close() override {}
  int64_t frameCount() const override { return static_cast<int64_t>(samples.size()); }
  const MovieFormat& format() const override { return fmt; }
  SampleRead readSample(int64_t k, uint8_t* buffer, size_t capacity, MovieSoundSink* sound) override {
    reads.push_back(k);
    SampleRead r;
    if (k == stopAt && job) job->stopRequest = 1;
    if (k != next_ || k == failAt || k >= frameCount()) {
      r.size = -1;
      return r;
    }
    ++next_;
    if (sound) {
      const Bytes block = numberedSound(static_cast<uint32_t>(k) * kSoundPerSample, kSoundPerSample);
      sound->soundBlock(block.data(), block.size());
    }
    const Bytes& s = samples[static_cast<size_t>(k)];
    if (s.size() > capacity) {
      r.size = -1;
      return r;
    }
    std::memcpy(buffer, s.data(), s.size());
    r.size = static_cast<int64_t>(s.size());
    r.delivered = true;
    return r;
  }
  bool transferRemainingSound(MovieSoundSink& sound) override {
    const Bytes block = numberedSound(static_cast<uint32_t>(samples.size()) * kSoundPerSample, kSoundAtEnd);
    return sound.soundBlock(block.data(), block.size());
  }

 private:
  int64_t next_ = 0;
};

// Every sound number a run that passes the whole source's sound writes, in order.
inline std::vector<uint32_t> allSoundNumbers(size_t samples) {
  std::vector<uint32_t> v;
  for (uint32_t i = 0; i < samples * kSoundPerSample + kSoundAtEnd; ++i) v.push_back(i);
  return v;
}

class RecordingMovie : public MovieWriter {
 public:
  std::vector<Bytes> frames;
  std::vector<bool> passedThrough;  // per frame: written as a source sample
  std::vector<Bytes> sound;
  size_t framesBeforeFirstSound = SIZE_MAX;

  bool begin(const std::string&, const MovieOutputSpec&) override { return true; }
  bool writeSourceSample(const uint8_t* data, size_t size) override {
    frames.emplace_back(data, data + size);
    passedThrough.push_back(true);
    return true;
  }
  bool writeEncodedFrame(const uint8_t* data, size_t size) override {
    frames.emplace_back(data, data + size);
    passedThrough.push_back(false);
    return true;
  }
  bool writeSound(const uint8_t* data, size_t size) override {
    if (sound.empty()) framesBeforeFirstSound = frames.size();
    sound.emplace_back(data, data + size);
    return true;
  }
  bool finish() override { return true; }
};

// The engine's records for one group-loop run over a scripted source and a recording output,
// with a sink that keeps every message.
struct ScriptedJob {
  ProcessingOptions options;
  JobState job;
  SourceKind source;
  FrameStore frames;
  ScriptedMovie reader;
  RecordingMovie writer;
  RecordingSink sink;
  ModeContext ctx{options, job, source, frames, reader, writer, {}, {}, {}, {}, {}, {}, {}, {}, {}};

  ScriptedJob(int width, int height, MovieCodec codec) {
    installMessageSink(&sink);
    bindMessageJobState(&job);
    reader.job = &job;
    reader.fmt.width = width;
    reader.fmt.height = height;
    reader.fmt.rate = 30000;
    reader.fmt.scale = 1001;
    reader.fmt.codec = codec;
    reader.fmt.bitsPerPixel = 24;
    ctx.moviePath = "scripted";
    ctx.aviOutput.form = AviOutputForm::UncompressedRgb;
    ctx.aviOutput.width = width;
    ctx.aviOutput.height = height;
    ctx.sound.readerPasses = true;
    ctx.sound.outputAudioRate = 48000;
    job.outputTimeScale = 2997;
    job.outputFrameDuration = 100;
  }
  ~ScriptedJob() {
    installMessageSink(nullptr);
    bindMessageJobState(nullptr);
  }
  std::string messages() const {
    std::string all;
    for (const auto& e : sink.entries) all += (e.isError ? "error: " : "notice: ") + e.text + "\n";
    return all;
  }
};

}  // namespace kelvo::test
