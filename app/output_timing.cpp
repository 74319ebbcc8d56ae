#include "app/output_timing.h"

#include <algorithm>

#include "containers/quicktime/mov_timecode.h"

namespace kelvo {
namespace {

bool removesPulldown(const ProcessingOptions& o) {
  return o.remove2332 || o.remove32 || o.convert60iTo24p;
}

bool addsPulldown(const ProcessingOptions& o) { return o.add32 || o.add2332; }

}  // namespace

OutputTiming chooseOutputTiming(const ProcessingOptions& o, int timeScale, int frameDuration) {
  if (addsPulldown(o)) return {2997, 100};
  if (removesPulldown(o)) return o.output23976 ? OutputTiming{2997, 125} : OutputTiming{2400, 100};
  return {timeScale, frameDuration};
}

bool sampleDurationUsable(int64_t duration) { return duration >= 1 && duration <= 100000; }

uint32_t expectedOutputFrames(const ProcessingOptions& o, int64_t sourceFrames) {
  int64_t n = std::max<int64_t>(sourceFrames, 0);
  if (addsPulldown(o)) {
    n = n * 5 / 4;
  } else if (removesPulldown(o)) {
    n = n * 4 / 5;
  }
  return static_cast<uint32_t>(std::min<int64_t>(n, UINT32_MAX));
}

bool changesFrameCount(const ProcessingOptions& o) { return addsPulldown(o) || removesPulldown(o); }

bool timecodeCountsIn24(const ProcessingOptions& o, int timeScale, int frameDuration) {
  if (!removesPulldown(o) || timeScale <= 0 || frameDuration <= 0) return false;
  // Rounded to whole frames per second: 29.97 counts as 30.
  const int64_t fps = (static_cast<int64_t>(timeScale) + frameDuration / 2) / frameDuration;
  return fps == 30;
}

bool startTimecodeFits(const MovieTimecode& start, const OutputTiming& timing) {
  const int fps = timecodeFramesPerSecond(timing.timeScale, timing.frameDuration);
  return fps >= 1 && fps <= 255 && start.frames >= 0 && start.frames < fps;
}

}  // namespace kelvo
