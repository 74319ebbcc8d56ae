// The millisecond clock and the sleep of the playback thread, behind an interface so the loop's
// timing can be run on a clock a test controls.
#pragma once

#include <cstdint>

namespace kelvo {

class PlaybackClock {
 public:
  virtual ~PlaybackClock() = default;
  // Milliseconds since some fixed point; wraps around at 2^32 like a multimedia timer.
  virtual uint32_t nowMs() = 0;
  // Sleeps ms milliseconds (ms > 0).
  virtual void sleepMs(int64_t ms) = 0;
};

// The real clock: std::chrono::steady_clock and std::this_thread::sleep_for.
class SteadyPlaybackClock : public PlaybackClock {
 public:
  uint32_t nowMs() override;
  void sleepMs(int64_t ms) override;
};

// Milliseconds from start to now on a wrapping 32-bit clock (a negative difference has 2^32
// added, which unsigned arithmetic does by itself).
inline int64_t elapsedMs(uint32_t start, uint32_t now) { return static_cast<uint32_t>(now - start); }

// How long the loop sleeps after a frame that took elapsed ms: one frame period
// (scale x 1000 / rate, in 64-bit integers) minus elapsed, or 0 when that is not positive or the
// rate is 0 (play as fast as frames come).
inline int64_t frameWaitMs(uint32_t rate, uint32_t scale, int64_t elapsed) {
  if (rate == 0) return 0;
  const int64_t wait = static_cast<int64_t>(scale) * 1000 / static_cast<int64_t>(rate) - elapsed;
  return wait > 0 ? wait : 0;
}

}  // namespace kelvo
