// The output's timing: the time scale and frame duration an output is written with, the
// frames it is expected to hold, and whether a source timecode is recounted for 24 frames.
#pragma once

#include <cstdint>

#include "modes/movie_writer.h"
#include "options/processing_options.h"

namespace kelvo {

// An output time scale (units per second) and the duration of one output frame in those units.
struct OutputTiming {
  int timeScale = 0;
  int frameDuration = 0;
};

// The timing of the output of a source whose pictures last frameDuration units of timeScale:
// pulldown added gives 2997/100 (29.97 fps); a removal or 60i to 24P gives 2997/125 (23.976)
// with output23976, else 2400/100 (24.000); any other job keeps the source's timing.
OutputTiming chooseOutputTiming(const ProcessingOptions& options, int timeScale, int frameDuration);

// A first picture's duration the source timing may take: 1 to 100,000 media units.
bool sampleDurationUsable(int64_t duration);

// The frames the output is expected to hold for sourceFrames source frames: four of five for a
// removal or 60i to 24P, five of four with pulldown added, else one each. The writer counts
// the real number; this sizes its headers.
uint32_t expectedOutputFrames(const ProcessingOptions& options, int64_t sourceFrames);

// The job adds or removes frames (pulldown added, removed, or 60i to 24P).
bool changesFrameCount(const ProcessingOptions& options);

// The source runs at 30 frames per second (29.97 included) and the job removes pulldown, so a
// timecode read from its frames is recounted for 24 frames per second.
bool timecodeCountsIn24(const ProcessingOptions& options, int timeScale, int frameDuration);

// A start timecode a timecode track can count at the output's timing: whole frames per second
// from 1 to 255 and a frame number below them. A damaged source (a DV stream whose header
// claims thousands of frames per second) gets no timecode track rather than a failed output.
bool startTimecodeFits(const MovieTimecode& start, const OutputTiming& timing);

}  // namespace kelvo
