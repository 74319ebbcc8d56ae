// The process-wide grain generator and the grain table.
//
// One linear congruential generator serves the whole process: state = state * 214013 + 2531011
// (mod 2^32), each draw (state >> 16) & 0x7FFF. It starts at 1 and the clips of one run continue
// its sequence; only tests reseed it.
#pragma once

#include <cstdint>

namespace kelvo {

struct FrameStore;
struct ProcessingOptions;

class GrainGenerator {
 public:
  // Next draw, 0..32767.
  int next() {
    state_ = state_ * 214013u + 2531011u;
    return static_cast<int>((state_ >> 16) & 0x7FFF);
  }
  // Current state (for callers that draw in a tight loop and write it back).
  uint32_t state() const { return state_; }
  // Sets the state; the process never does this after start-up, tests do.
  void reseed(uint32_t state) { state_ = state; }

 private:
  uint32_t state_ = 1;
};

// The one generator of the process (processing thread only).
GrainGenerator& grainGenerator();

// Fills fs.grainTable with 1,048,576 near-normal deviates of standard deviation grainAmount,
// each the scaled sum of ten draws of the process generator.
void buildGrainTable(FrameStore& fs, const ProcessingOptions& opts);

}  // namespace kelvo
