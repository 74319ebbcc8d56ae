#include "core/requests.h"

#include <chrono>
#include <thread>

namespace kelvo {

bool waitWhilePaused(JobState& job) {
  while (job.pauseRequest && !job.stopRequest) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  return job.stopRequest != 0;
}

}  // namespace kelvo
