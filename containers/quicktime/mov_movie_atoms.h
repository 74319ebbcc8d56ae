// The movie resource: the 'moov' atom with its movie header and one 'trak' per track.
#pragma once

#include <cstdint>
#include <vector>

#include "containers/quicktime/mov_atom_buffer.h"
#include "containers/quicktime/mov_track.h"

namespace kelvo {

// duration rescaled from time scale `from` to time scale `to`, rounded to the nearest unit.
uint64_t rescaleDuration(uint64_t duration, int32_t from, int32_t to);

// Writes 'moov' for the tracks. Each track's media is inserted whole at track time 0 with rate
// 1.0; largeOffsets selects 'co64' chunk offsets for every track.
void writeMovieAtom(MovAtomBuffer& out, int32_t movieTimeScale, const std::vector<MovTrack>& tracks,
                    bool largeOffsets);

}  // namespace kelvo
