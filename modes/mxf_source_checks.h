// The check an opened P2 clip passes before its output is started: its video file, and the
// audio files its sound comes from, must hold what they state. A clip cut short (a card pulled
// out during a copy, a file copied only in part) is refused, since its output would end early
// or lose a sound channel without a word. With salvage on (kelvo-cli --salvage) the frames
// whose picture and sound are both whole are converted instead, with a notice.
#pragma once

#include <cstdint>
#include <string>

#include "containers/mxf/mxf_reader.h"

namespace kelvo {

// Our own refusals, printf-style: the frames there are, the frames stated, the file's path.
inline constexpr const char* kMsgMxfVideoCutFormat =
    "MXF video file is cut short: it holds %lld of the %lld frames it states: %s";
inline constexpr const char* kMsgMxfAudioCutFormat =
    "MXF audio file is cut short: it holds the sound of %lld of the clip's %lld frames: %s";

// Empty to go on; otherwise the refusal to show. rate / scale are the clip's frame rate;
// soundFromFiles says the clip's sound comes from its open audio files. With salvage, a cut clip
// keeps its whole frames (src.duration is lowered), the notice is shown and salvaged is set; a
// clip with no whole frame is still refused.
std::string checkMxfClip(MxfSource& src, uint32_t rate, uint32_t scale, bool soundFromFiles,
                         bool salvage, bool& salvaged);

// Of the first frames frames of a clip of rate / scale, how many have their whole sound in a.
int64_t framesWithWholeSound(const MxfAudioFile& a, int64_t frames, uint32_t rate, uint32_t scale);

}  // namespace kelvo
