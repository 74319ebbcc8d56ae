#include "modes/pulldown_phase.h"

#include <cstring>

namespace kelvo {

int applyCadencePhase(FrameStore& fs, const ProcessingOptions& opts, const FrameWindow& images, int phase,
                      OutputList& out) {
  fs.window = images;
  fs.reloadWorkingSize();
  if (opts.remove32) {
    const int secondField = 1 - cadenceScanParity(fs.clipWidth, kCadenceParityMovie);
    if (phase < 4)
      copyFieldRows(fs, phase + 2, phase + 1, secondField);
    else
      copyFieldRows(fs, 1, 0, secondField);
  }
  int n = 0;
  for (int slot = 1; slot <= 5; ++slot)
    if (slot != phase + 1) out[static_cast<size_t>(n++)] = slot;
  return 4;
}

void rebuildFromField(FrameStore& fs, int slot, int keepParity) {
  uint8_t* frame = fs.window[static_cast<size_t>(slot)];
  const size_t bytes = fs.rowBytes();
  for (int r = 1 - keepParity; r < fs.clipHeight; r += 2) {
    const int from = r > 0 ? r - 1 : r + 1;
    if (from >= fs.clipHeight) continue;
    std::memcpy(fs.row(frame, r), fs.row(frame, from), bytes);
  }
}

}  // namespace kelvo
