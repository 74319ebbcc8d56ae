// The field comparisons of the removal loop's cadence scores, in the processor's widest vector
// form: the same sums as the detector's fieldDifference and splitFrameDifference
// (filters/cadence.h), to the last bit, at a fraction of the cost. They are most of a 2:3:3:2
// run's work besides decoding.
#pragma once

#include <cstdint>

#include "filters/frame_store.h"

namespace kelvo {

// fieldDifference(fs, q, slotA, slotB).
int64_t compareFields(const FrameStore& fs, int q, int slotA, int slotB);

// splitFrameDifference(fs, k, p).
int64_t compareSplitFrame(const FrameStore& fs, int k, int p);

}  // namespace kelvo
