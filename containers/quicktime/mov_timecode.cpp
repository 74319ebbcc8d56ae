#include "containers/quicktime/mov_timecode.h"

namespace kelvo {

int timecodeFramesPerSecond(int32_t timeScale, int32_t frameDuration) {
  if (frameDuration <= 0 || timeScale <= 0) return 0;
  return static_cast<int>((static_cast<int64_t>(timeScale) * 2 + frameDuration) /
                          (static_cast<int64_t>(frameDuration) * 2));
}

int64_t timecodeToFrameNumber(const MovTimecode& tc, int framesPerSecond) {
  const int64_t fps = framesPerSecond;
  const int64_t totalMinutes = static_cast<int64_t>(tc.hours) * 60 + tc.minutes;
  int64_t frame = (totalMinutes * 60 + tc.seconds) * fps + tc.frames;
  if (tc.dropFrame && fps > 0) {
    // Two numbers per minute for each started 30 frames per second: 2 at 24, 25 and 30, 4 at
    // 60. At 24 there is no standard; this is the count that readers of such tracks decode.
    const int64_t dropPerMinute = (fps + 29) / 30 * 2;
    frame -= dropPerMinute * (totalMinutes - totalMinutes / 10);
  }
  return frame;
}

}  // namespace kelvo
