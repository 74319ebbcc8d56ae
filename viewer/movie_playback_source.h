// A movie as the movie-controller stand-in plays it: QuickTime movies, DV streams and still
// images through the platform's movie reader, picture k decoded by the media's decompressor,
// and the sound of each picture's time read from the first sound media.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/movie/movie_file.h"
#include "platform/movie/picture_cache.h"
#include "viewer/playback_source.h"

namespace kelvo {

class MoviePlaybackSource : public PlaybackSource {
 public:
  explicit MoviePlaybackSource(std::string path) : path_(std::move(path)) {}
  ~MoviePlaybackSource() override;

  // Opens the movie to learn its frames, size and rate. False when it has no pictures we read.
  bool open();

  int frameCount() const override { return frameCount_; }
  int width() const override { return width_; }
  int height() const override { return height_; }
  uint32_t rate() const override { return rate_; }
  uint32_t scale() const override { return scale_; }
  PixelAspect pixelAspect() const override { return aspect_; }
  bool begin() override;
  ShowResult showFrame(int k, bool still, PlaybackPicture& picture) override;
  bool soundForFrame(int k, PlaybackSound& sound) override;
  bool soundFormat(int& rateHz, int& channels) const override;
  void end() override;

 private:
  // Opens path_ into movie_ and finds the media; false without a video media.
  bool openMovie();

  std::string path_;
  std::unique_ptr<Movie> movie_;
  Media* video_ = nullptr;
  Media* sound_ = nullptr;
  MediaDecompressor decoder_;
  bool decoderOpen_ = false;
  int frameCount_ = 0, width_ = 0, height_ = 0;
  int soundRate_ = 0, soundChannels_ = 0;  // 0: no sound we convert
  uint32_t rate_ = 0, scale_ = 0;
  PixelAspect aspect_;
  std::vector<uint8_t> picture_;
  std::vector<uint8_t> read_;  // one read of sound samples as stored
  std::vector<uint8_t> pcm_;   // the same as 16-bit little-endian samples
};

// Appends n sample frames of stored sound in the layout of d to out as 16-bit little-endian
// samples. False for a layout this does not convert (compressed or floating-point sound).
bool appendPcm16(const SoundDescription& d, const uint8_t* data, int64_t n,
                 std::vector<uint8_t>& out);

}  // namespace kelvo
