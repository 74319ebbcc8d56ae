// A MovieWriter that two threads may call: the MPEG-2 path writes pictures from its processing
// thread while the demultiplexer, on the decoding thread, hands a program stream's sound to the
// same output. Each call holds one lock, so the file gets whole chunks in some order.
#pragma once

#include <mutex>

#include "modes/movie_writer.h"

namespace kelvo {

class SharedMovieWriter : public MovieWriter {
 public:
  explicit SharedMovieWriter(MovieWriter& writer) : writer_(writer) {}

  bool begin(const std::string& path, const MovieOutputSpec& plan) override {
    std::lock_guard<std::mutex> lock(mutex_);
    return writer_.begin(path, plan);
  }
  bool writeSourceSample(const uint8_t* data, size_t size) override {
    std::lock_guard<std::mutex> lock(mutex_);
    return writer_.writeSourceSample(data, size);
  }
  bool writeEncodedFrame(const uint8_t* data, size_t size) override {
    std::lock_guard<std::mutex> lock(mutex_);
    return writer_.writeEncodedFrame(data, size);
  }
  bool writeSound(const uint8_t* data, size_t size) override {
    std::lock_guard<std::mutex> lock(mutex_);
    return writer_.writeSound(data, size);
  }
  bool padSoundToPictures() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return writer_.padSoundToPictures();
  }
  bool finish() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return writer_.finish();
  }

 private:
  MovieWriter& writer_;
  std::mutex mutex_;
};

}  // namespace kelvo
