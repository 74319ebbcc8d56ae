// Telecined 60i clips made by the ffmpeg command line from one progressive 23.976 source: a moving
// test pattern with a running clock, panned a few pixels every frame so that every film frame is
// told apart from its neighbours and a frame of two film frames' fields combs visibly.
//
// A lower-field-first telecine is an NTSC DV-AVI, DV's own field order. NTSC DV is never upper
// field first, so an upper-field-first telecine is a QuickTime movie of uncompressed 4:2:2
// pictures ('2vuy') whose 'fiel' atom says so.
#pragma once

#include <string>
#include <vector>

#include "tests/pulldown_quality/telecine_layout.h"

namespace kelvo::pulldown {

inline constexpr int kWidth = 720;
inline constexpr int kHeight = 480;

// The lavfi graph of the progressive source (23.976 frames/s, 720x480).
std::string filmSourceGraph();

// The file name ending of the telecine's clips: ".avi" (DV) or ".mov" (upper field first).
std::string clipExtension(const Telecine& telecine);

// The ffmpeg arguments (after "ffmpeg") that write the clip of frames to path: an NTSC DV-AVI
// (DV 4:1:1 with interlaced coding) or, upper field first, the uncompressed QuickTime movie; the
// field order of the telecine flagged, 8:9 pixels, and a 48 kHz stereo PCM tone as long as the
// video.
std::vector<std::string> clipArgs(const Telecine& telecine, const std::vector<Segment>& segments,
                                  const std::string& path);

// Writes the 60i frames [skip, skip + frames) of the telecine to path (skip sets the phase of the
// cadence at the clip's start). False when ffmpeg failed.
bool makeTelecinedClip(const Telecine& telecine, int skip, int frames, const std::string& path);

// Writes the segments of the telecined stream, joined, to path (an edited clip).
bool makeEditedClip(const Telecine& telecine, const std::vector<Segment>& segments,
                    const std::string& path);

// The MPEG-2 forms a telecined clip can take: a camera's transport stream (video on PID 0x810,
// MPEG-1 layer II sound on 0x814), a DVD's program stream (AC-3 sound), or a bare video
// elementary stream. Each is interlaced MPEG-2 of the telecine's field order, the cadence in its
// pictures (no repeat-field flags).
enum class Mpeg2Form { kTransport, kProgram, kElementary };

// The file name ending of a form: ".m2t", ".vob" or ".m2v".
std::string mpeg2Extension(Mpeg2Form form);

// Writes the first frames 60i frames of the telecine to path as an MPEG-2 stream of form, with
// a tone as long as the video where the form carries sound. False when ffmpeg failed.
bool makeTelecinedMpeg2(const Telecine& telecine, Mpeg2Form form, int frames,
                        const std::string& path);

}  // namespace kelvo::pulldown
