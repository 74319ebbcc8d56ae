// Timecode arithmetic of the 'tmcd' track: the whole frames per second of an output rate and
// the frame number a start timecode stands for.
#pragma once

#include <cstdint>

namespace kelvo {

struct MovTimecode {
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
  int frames = 0;
  bool dropFrame = false;
};

// Whole frames per second of time scale / frame duration, rounded half up: 30 for 2997/100,
// 24 for 2400/100 and 2997/125, 25 for 2500/100. 0 for a duration of 0.
int timecodeFramesPerSecond(int32_t timeScale, int32_t frameDuration);

// The frame number of a timecode counted at framesPerSecond. With the drop-frame flag, the
// numbers skipped at each minute but every tenth are left out: two for each started 30 frames
// per second (2 at 24 and 30, 4 at 60).
int64_t timecodeToFrameNumber(const MovTimecode& tc, int framesPerSecond);

}  // namespace kelvo
