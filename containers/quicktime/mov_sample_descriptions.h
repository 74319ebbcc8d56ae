// The sample descriptions ('stsd' entries) of the three kinds of track.
#pragma once

#include "containers/quicktime/mov_atom_buffer.h"
#include "containers/quicktime/mov_track.h"

namespace kelvo {

// The codec type a video description carries for a codec type of the engine: DVCPRO50, which
// the engine names 'dv50', is stored as QuickTime's 'dv5n' (525 lines) or 'dv5p' (625 lines)
// so that readers know it; every other type is stored as it is.
FourCC storedVideoCodec(const MovVideoFormat& format);

// An image description: codec, raster, compressor name, depth 24, then 'fiel', 'pasp' and
// 'clap' where the format asks for them.
void writeVideoDescription(MovAtomBuffer& out, const MovVideoFormat& format);
// A version 0 sound description of uncompressed PCM.
void writeSoundDescription(MovAtomBuffer& out, const MovSoundFormat& format);
// A timecode description: flags, time scale, frame duration, frames per second, then a 'name'
// atom with an empty name as the source reference.
void writeTimecodeDescription(MovAtomBuffer& out, const MovTrack& track);

}  // namespace kelvo
