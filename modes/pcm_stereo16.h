// 8- and 24-bit PCM made into the 16-bit stereo little-endian PCM an AVI's sound stream holds,
// sample for sample: 8-bit samples are widened (unsigned ones first made signed), 24-bit samples
// keep their top 16 bits, and mono fills both channels (of more channels the first two are
// kept). Nothing is resampled.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/movie/sample_description.h"

namespace kelvo {

// Bytes of one converted sample frame.
inline constexpr int kStereo16BytesPerFrame = 4;

// The sound a movie source gives that an AVI output takes through toStereo16: uncompressed
// integer PCM of 8 or 24 bits ('raw ', 'twos', 'in24', 'lpcm', and 8-bit 'sowt', which is
// signed where an AVI's 8-bit sound is not), one channel or more. Other 'sowt' goes into the
// AVI as it is.
bool convertsToStereo16(const SoundDescription& d);

// Converts frames sample frames laid out as d says (d.channels channels of d.sampleSize bits)
// from in into out, which holds frames * kStereo16BytesPerFrame bytes. d must be one that
// convertsToStereo16 accepts.
void toStereo16(const SoundDescription& d, const uint8_t* in, int64_t frames, uint8_t* out);

}  // namespace kelvo
