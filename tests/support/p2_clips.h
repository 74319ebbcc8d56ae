// P2 camera clips made by the ffmpeg command line for tests: the video file (one OP-Atom file of
// DV, DVCPRO50 or DVCPRO HD frames) with its keys changed to a camera's, and the sound either
// in the frames' audio blocks or in two mono audio files, one per channel. Also what the clip
// was made from: its stored frames, the source pictures and the sound, to compare against.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelvo::test {

// Where a clip keeps its sound.
enum class P2Sound {
  InFrames,    // the audio blocks of every frame's first channel
  AudioFiles,  // two mono 16-bit files
};

struct P2ClipSpec {
  const char* name;        // case name
  const char* source;      // lavfi picture source and filters, at the picture size and rate
  const char* coded;       // raster the DV encoder takes ("720x480", "1280x1080", "960x720")
  const char* pixelFormat; // of the encoder
  int width, height;       // the picture the reader gives
  uint32_t rateNum, rateDen;  // the clip's edit rate
  int frames;
  int64_t frameBytes;
  int formatCode;
  P2Sound sound;
};

// Where the audio files go.
enum class P2AudioPlace {
  AudioFolder,  // CONTENTS/AUDIO/<name>00.MXF and 01.MXF
  BesideVideo,  // CONTENTS/VIDEO/<name>00.MXF and 01.MXF
  Missing,      // not written
};

struct P2Clip {
  std::string videoPath;             // CONTENTS/VIDEO/<clip>.MXF
  std::vector<std::string> audioPaths;
  std::string storedFrames;          // the frames as the clip stores them
  std::string pictures;              // the source pictures, bottom-up BGR at width x height
  std::string sound;                 // the clip's sound, 16-bit little-endian stereo
};

// The clip kinds the tests use.
const std::vector<P2ClipSpec>& p2ClipKinds();

// Makes the clip under root (its CONTENTS folder), named clip. False with why set when ffmpeg
// cannot make it.
bool makeP2Clip(const P2ClipSpec& spec, const std::string& root, const std::string& clip,
                P2AudioPlace place, P2Clip& out, std::string& why);

}  // namespace kelvo::test
