// Telecined NTSC DV-AVI clips made by the ffmpeg command line from one progressive 23.976 source:
// a moving test pattern with a running clock, panned a few pixels every frame so that every film
// frame is told apart from its neighbours and a frame of two film frames' fields combs visibly.
#pragma once

#include <string>
#include <vector>

#include "tests/pulldown_quality/telecine_layout.h"

namespace kelvo::pulldown {

inline constexpr int kWidth = 720;
inline constexpr int kHeight = 480;

// The lavfi graph of the progressive source (23.976 frames/s, 720x480).
std::string filmSourceGraph();

// The ffmpeg arguments (after "ffmpeg") that write the clip of frames to path as an NTSC DV-AVI:
// DV 4:1:1 with interlaced coding, the field order of the telecine flagged, 8:9 pixels, and a
// 48 kHz stereo PCM tone as long as the video.
std::vector<std::string> dvAviArgs(const Telecine& telecine, const std::vector<Segment>& segments,
                                   const std::string& path);

// Writes the 60i frames [skip, skip + frames) of the telecine to path (skip sets the phase of the
// cadence at the clip's start). False when ffmpeg failed.
bool makeTelecinedDvAvi(const Telecine& telecine, int skip, int frames, const std::string& path);

// Writes the segments of the telecined stream, joined, to path (an edited clip).
bool makeEditedDvAvi(const Telecine& telecine, const std::vector<Segment>& segments,
                     const std::string& path);

}  // namespace kelvo::pulldown
