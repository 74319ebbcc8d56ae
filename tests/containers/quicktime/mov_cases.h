// The movies the writer's tests write: one per output rate, DV frames with sound and a
// timecode, and the writer calls that make them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "containers/quicktime/mov_writer.h"
#include "core/result_codes.h"
#include "tests/containers/quicktime/mov_test_util.h"

namespace kelvo::test {

struct MovieCase {
  const char* name;
  DvKind kind;
  int32_t timeScale;
  int32_t frameDuration;
  uint32_t soundRate;
  FourCC soundFormat;
  MovTimecode start;
  const char* rate;      // r_frame_rate and avg_frame_rate as ffprobe reduces them
  const char* timecode;  // the start timecode as written ("hh:mm:ss;ff" with drop frame)
  bool ffprobeTimecode;  // ffprobe shows it (libavutil takes no drop frame at 24 frames/s)
  const char* gstRate;   // qtdemux's framerate caps (it snaps 2997/125 to 24000/1001)
  const char* mediaInfoRate;
};

// clang-format off
inline const MovieCase kCases[] = {
    {"24p_48048", DvKind::kDv25Ntsc, 2400, 100, 48048, FourCC("sowt"), {1, 0, 0, 0, false},
     "24/1", "01:00:00:00", true, "24/1", "24.000"},
    {"24p_drop_frame_timecode", DvKind::kDv25Ntsc, 2400, 100, 48048, FourCC("sowt"),
     {1, 2, 3, 3, true}, "24/1", "01:02:03;03", false, "24/1", "24.000"},
    {"23976_48000_twos", DvKind::kDv25Ntsc, 2997, 125, 48000, FourCC("twos"),
     {0, 10, 20, 23, false}, "2997/125", "00:10:20:23", true, "24000/1001", "23.976"},
    {"2997_drop_frame", DvKind::kDv25Ntsc, 2997, 100, 48000, FourCC("sowt"), {1, 2, 3, 4, true},
     "2997/100", "01:02:03;04", true, "30000/1001", "29.970"},
    {"25", DvKind::kDv25Pal, 2500, 100, 48000, FourCC("sowt"), {10, 0, 0, 12, false},
     "25/1", "10:00:00:12", true, "25/1", "25.000"},
    {"dvcpro50_2997", DvKind::kDv50Ntsc, 2997, 100, 48000, FourCC("sowt"), {0, 0, 1, 0, false},
     "2997/100", "00:00:01:00", true, "30000/1001", "29.970"},
    {"dvcprohd_1080_2997", DvKind::kDvHd1080, 2997, 100, 48000, FourCC("sowt"),
     {0, 59, 59, 29, true}, "2997/100", "00:59:59;29", true, "30000/1001", "29.970"},
};
// clang-format on

inline constexpr int kFrames = 12;

// Writes the case's movie: each frame followed by its share of the sound, then the timecode.
// Returns the frames and the sound bytes as written.
inline std::pair<std::string, std::string> writeMovie(const std::string& path, const MovieCase& c,
                                                      const std::vector<std::string>& frames,
                                                      const MovWriterOptions& options = {}) {
  int result = -1;
  auto movie = MovWriter::createMovieFile(path, c.timeScale, &result, options);
  EXPECT_EQ(result, kNoErr);
  if (!movie) return {};
  MovVideoFormat video;
  const DvKindInfo info = dvKindInfo(c.kind);
  video.codec = info.codec;
  video.width = info.width;
  video.height = info.height;
  if (c.kind == DvKind::kDvHd1080) {
    video.fieldOrder = MovFieldOrder::kUpperFirst;
    video.trackWidth = 1920;  // the 1280-pixel raster shown 1920 wide
    video.pixelAspectH = 3;
    video.pixelAspectV = 2;
  } else {
    video.fieldOrder = MovFieldOrder::kLowerFirst;
    setDvPictureGeometry(video, false);
  }
  MovWriter::TrackId vt = -1, st = -1;
  EXPECT_EQ(movie->newVideoTrack(video, c.timeScale, &vt), kNoErr);
  MovSoundFormat sound{c.soundFormat, 2, 16, c.soundRate};
  EXPECT_EQ(movie->newSoundTrack(sound, &st), kNoErr);

  std::string allFrames, allSound;
  uint32_t soundFrames = 0;
  for (size_t k = 0; k < frames.size(); ++k) {
    EXPECT_EQ(movie->addMediaSample(vt, frames[k].data(), frames[k].size(),
                                    static_cast<uint32_t>(c.frameDuration)),
              kNoErr);
    allFrames += frames[k];
    // The sound of frames 0..k, so the run lengths vary as they do in the loops.
    const uint64_t due = static_cast<uint64_t>(c.soundRate) * c.frameDuration * (k + 1) /
                         static_cast<uint64_t>(c.timeScale);
    const uint32_t n = static_cast<uint32_t>(due) - soundFrames;
    const std::string block = makeSound(soundFrames, n, c.soundFormat == FourCC("twos"));
    EXPECT_EQ(movie->addMediaSample(st, block.data(), block.size(), 1, n), kNoErr);
    allSound += block;
    soundFrames += n;
  }
  EXPECT_EQ(movie->addTimecodeTrack(vt, c.timeScale, c.frameDuration, c.start), kNoErr);
  EXPECT_EQ(movie->addMovieResource(), kNoErr);
  return {allFrames, allSound};
}

}  // namespace kelvo::test
