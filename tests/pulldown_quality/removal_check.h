// Checks the frames a pulldown removal gave back against the film frames the telecined clip was
// made from: which film frame each output frame is, and which film frames came back once, twice
// or not at all, and which output frames comb.
#pragma once

#include <string>
#include <vector>

#include "tests/pulldown_quality/luma_clip.h"

namespace kelvo::pulldown {

struct CheckLimits {
  double minPsnr = 30.0;    // an output frame is a film frame only this close to it (dB)
  double minMargin = 3.0;   // ... and this much closer to it than to any other film frame
  double maxComb = 5.0;     // a frame combing above this ratio is a combed frame
  int searchRadius = 24;    // film frames searched on each side of the one expected next
};

// What one output frame is.
struct OutputFrame {
  int film = -1;       // the film frame it is, -1 when none is close enough
  double psnr = 0;     // its PSNR against the closest film frame
  double comb = 0;     // its comb ratio
  bool combed = false;
};

struct RemovalReport {
  std::vector<OutputFrame> frames;  // one per output frame, in output order
  std::vector<int> lost;            // expected film frames no output frame is
  std::vector<int> repeated;        // film frames of outputs after their first (once per extra)
  std::vector<int> unexpected;      // outputs that are a film frame not in the expected list
  int recovered = 0;                // expected film frames at least one output frame is
  int combed = 0;                   // combed output frames
  int unidentified = 0;             // output frames neither combed nor any film frame
  int outOfOrder = 0;               // outputs that are an earlier film frame than one before them

  // "recovered R lost L repeated P combed C unidentified U out-of-order O (of N outputs)".
  std::string summary() const;
};

// Identifies every output frame among film (the progressive frames, same size) and counts against
// expected (the film frames a perfect removal gives back, ascending).
RemovalReport checkRemoval(const LumaClip& output, const LumaClip& film,
                           const std::vector<int>& expected, const CheckLimits& limits = {});

}  // namespace kelvo::pulldown
