// The checks an opened AVI source passes before its output is started: a frame size and rate,
// a sound format the output can carry, and a frame count the file can hold. With salvage on
// (kelvo-cli
// --salvage) a damaged source gives its whole frames up to the damage instead of a refusal.
#pragma once

#include <cstdint>
#include <string>

#include "containers/avi/avi_reader.h"

namespace kelvo {

// Empty to go on; otherwise the refusal to show. frames is the frame count the job runs over;
// salvage may lower it (or raise it from a header's 0) and shows how many frames it kept.
std::string checkAviSource(AviSource& avi, bool salvage, uint32_t& frames);

// The smallest frame chunk of the source that can be decoded: a whole DV frame, a whole
// uncompressed picture; 0 (any size) for other codecs. Empty chunks are dropped frames.
uint32_t decodableFrameBytes(const AviSource& source);

}  // namespace kelvo
