// The sound of an MXF clip, one video frame at a time: either inside the DV frames themselves,
// or in the clip's two mono audio files, one per channel.
#pragma once

#include <cstddef>
#include <cstdint>

#include "containers/mxf/mxf_reader.h"

namespace kelvo {

// The sound rate every clip's sound is handed at.
inline constexpr uint32_t kMxfSoundRate = 48000;

// True when a clip of formatCode whose output time scale is timeScale keeps its sound in two
// audio files: DVCPRO50 always, 720-line DVCPRO HD unless its time scale is that of 60 (code 2)
// or 50 (code 4) frames per second; every other clip carries its sound in its DV frames.
bool mxfSoundFromAudioFiles(int formatCode, int32_t timeScale);

// Samples of 48 kHz sound that lie before video frame k of a clip of rate / scale frames per
// second. 29.97 frames per second follow DV's five-frame pattern (1600, then four of 1602);
// other rates share the samples out evenly (1920 per frame at 25). 0 for a rate of 0.
int64_t mxfSoundSamplesBefore(int64_t k, uint32_t rate, uint32_t scale);

// Most samples of one frame's sound (25 frames per second; slower rates are not clips).
inline constexpr size_t kMxfMaxFrameSamples = 4004;

// Reads the sound of samples samples, starting at sample first, from audio files 1 and 2 and
// interleaves it into out as 16-bit little-endian stereo (4 bytes per sample); out holds
// samples x 4 bytes, in holds samples x 4 bytes of scratch. Samples of 24 or 32 bits keep their
// upper 16 bits. A file that ends early leaves its channel silent. Returns the samples written
// (those present in either file), or -1 after a read error.
int64_t readMxfStereo(MxfSource& src, int64_t first, int64_t samples, uint8_t* in, uint8_t* out);

}  // namespace kelvo
