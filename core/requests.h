// The wait every frame loop makes between frames: holds while the pause request is set, in
// 500 ms steps, until it is cleared or the stop request is set.
#pragma once

#include "core/job_state.h"

namespace kelvo {

// Returns true when the loop should stop (the stop request is set).
bool waitWhilePaused(JobState& job);

}  // namespace kelvo
