// The sound of a raw DV stream (internal to platform/): it lives in the audio blocks of every
// frame, so it is read frame by frame through the DV demuxer, which unshuffles and widens it
// to 16-bit stereo. The count of sample frames in each DV frame varies (1600/1602 at 48 kHz in
// 525-line DV), so where each frame's sound starts is learnt as the frames are visited; the
// sound path reads forward, so every frame is visited once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/movie/av_support.h"
#include "platform/movie/movie_file.h"

namespace kelvo::movie_detail {

class DvStreamSound {
 public:
  // Opens the first audio pair of the DV stream at path, whose frames are frameSize bytes from
  // base. kErrFormat when the stream carries no sound.
  static int open(const std::string& path, int64_t base, int64_t frameSize, int64_t frames,
                  std::unique_ptr<DvStreamSound>& out, SoundDescription& description);
  ~DvStreamSound();

  // Up to maxFrames sample frames from sample frame t into buffer (16-bit stereo, little-endian).
  int read(int64_t t, int64_t maxFrames, std::vector<uint8_t>& buffer, MediaSample& sample);

 private:
  DvStreamSound() = default;
  // Makes frame f's sound the current one. kErrEndOfData past the last frame.
  int load(int64_t f);
  // The DV frame holding sample frame t, visiting frames forward as needed; -1 past the end.
  int64_t frameOf(int64_t t);

  struct InputDeleter {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
  };
  std::unique_ptr<AVFormatContext, InputDeleter> fc_;
  av::PacketPtr packet_;
  int audioIndex_ = -1;
  int videoIndex_ = -1;
  int64_t base_ = 0, frameSize_ = 0, frames_ = 0;
  std::vector<int64_t> start_;  // sample frame at which each visited frame's sound starts
  int64_t current_ = -1;        // frame whose sound is in pcm_
  int64_t next_ = -1;           // frame the demuxer reads next (-1: unknown, seek first)
  std::vector<uint8_t> pcm_;
  size_t pcmSize_ = 0;
};

}  // namespace kelvo::movie_detail
