#include "viewer/playback_clock.h"

#include <chrono>
#include <thread>

namespace kelvo {

uint32_t SteadyPlaybackClock::nowMs() {
  const auto since = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

void SteadyPlaybackClock::sleepMs(int64_t ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace kelvo
