// The sample tables one Media is read through (internal to platform/): built once when the movie
// is opened, then only looked up.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/movie/av_support.h"
#include "platform/movie/movie_file.h"

namespace kelvo::movie_detail {
class DvStreamSound;
}

namespace kelvo::movie_detail {

struct CodecParametersDeleter {
  void operator()(AVCodecParameters* p) const { avcodec_parameters_free(&p); }
};
using CodecParametersPtr = std::unique_ptr<AVCodecParameters, CodecParametersDeleter>;

// One coded video sample, in decode order.
struct VideoEntry {
  int64_t pos = 0;           // file offset
  uint32_t size = 0;         // bytes
  int64_t pts = 0;           // presentation time, media units from the first picture
  int64_t dts = 0;           // decode time as stored
  int64_t displayIndex = 0;  // the picture this sample shows
  bool key = false;          // decodes on its own
};

// A stretch of stored sound (one chunk, or one packet of a compressed sound).
struct SoundRun {
  int64_t pos = 0;         // file offset
  uint32_t size = 0;       // bytes
  int64_t firstFrame = 0;  // sample frame index of its first frame
  int64_t frames = 0;      // sample frames it holds
};

struct MediaTables {
  MediaType type = MediaType::Other;
  int64_t timeScale = 1;
  int64_t duration = 0;
  int64_t fileSize = 0;  // bytes of the movie file: no sample is read past it
  bool interFrame = false;
  CodecParametersPtr codecpar;  // what a decoder of these samples is opened with
  ImageDescription image;
  SoundDescription sound;

  // Video: decode order, display order (decode index of each picture) and picture start times.
  std::vector<VideoEntry> video;
  std::vector<int64_t> decodeOfDisplay;
  std::vector<int64_t> displayTime;
  int64_t step = 0;

  // Sound: stored runs in order and the total of sample frames.
  std::vector<SoundRun> runs;
  int64_t soundFrames = 0;
  // The sound of a raw DV stream, read from its frames (runs stay empty).
  std::unique_ptr<DvStreamSound> dvSound;

  MediaTables();
  ~MediaTables();
};

}  // namespace kelvo::movie_detail
