// The tracks of a movie being written: the formats their sample descriptions state, and each
// track's media with its growing sample table.
#pragma once

#include <cstdint>
#include <string>

#include "containers/quicktime/mov_sample_table.h"
#include "core/fourcc.h"

namespace kelvo {

// The field layout written as the 'fiel' atom.
enum class MovFieldOrder {
  kUnknown,      // no 'fiel' atom
  kProgressive,  // one field
  kUpperFirst,   // two fields, the upper (first line) field first in time
  kLowerFirst,   // two fields, the lower field first in time
};

// The picture area meant to be shown, written as the 'clap' atom; whole numbers of pixels,
// the offsets counted from the raster's centre.
struct MovCleanAperture {
  uint32_t width = 0;  // 0: no 'clap' atom
  uint32_t height = 0;
  int32_t horizontalOffset = 0;
  int32_t verticalOffset = 0;
};

// What the video sample description says about the frames.
struct MovVideoFormat {
  FourCC codec = FourCC("dvc ");
  int width = 720;  // the coded raster of every sample
  int height = 480;
  int trackWidth = 0;  // the track's display size; 0 takes the raster's
  int trackHeight = 0;
  MovFieldOrder fieldOrder = MovFieldOrder::kUnknown;
  uint32_t pixelAspectH = 0;  // 'pasp' spacing when both are non-zero
  uint32_t pixelAspectV = 0;
  MovCleanAperture cleanAperture;
  std::string compressorName;  // empty: a name for the known DV types, else none
};

// The PCM of the sound track: 'sowt' little-endian or 'twos' big-endian integer samples, 'raw '
// unsigned 8-bit samples, or 'lpcm' samples as lpcmFlags describe them.
struct MovSoundFormat {
  FourCC format = FourCC("sowt");
  int channels = 2;
  int bitsPerSample = 16;
  uint32_t sampleRate = 48000;  // also the sound media's time scale; below 65536 except 'lpcm'
  uint32_t lpcmFlags = 0;       // 'lpcm' only: the kMovLpcm* flags
};

// The format flags of an 'lpcm' sound description.
inline constexpr uint32_t kMovLpcmFloat = 1;
inline constexpr uint32_t kMovLpcmBigEndian = 2;
inline constexpr uint32_t kMovLpcmSignedInteger = 4;
inline constexpr uint32_t kMovLpcmPacked = 8;

// The DV pixel aspect and clean aperture for a 720-wide 525-line (height 480) or 625-line
// (576) raster, 4:3 or 16:9.
void setDvPictureGeometry(MovVideoFormat& format, bool wide);

// One track and its media.
struct MovTrack {
  FourCC mediaType;  // 'vide', 'soun' or 'tmcd'
  uint32_t id = 0;   // track id in the movie, from 1
  int32_t timeScale = 0;
  MovVideoFormat video;  // video tracks
  MovSoundFormat sound;  // sound tracks
  // Timecode tracks: the counting rate and the flags of the definition.
  int32_t tcTimeScale = 0;
  int32_t tcFrameDuration = 0;
  int tcFramesPerSecond = 0;
  uint32_t tcFlags = 0;
  uint32_t tcWidth = 0;          // the track's size: the video track's width, 20 high
  uint32_t timecodeTrackId = 0;  // video tracks: the 'tmcd' track they refer to, or 0
  MovSampleTable samples;
};

}  // namespace kelvo
