// 3:2 removal across a cut.
//
// The phase of a removal group is the one whose repeated fields match best, and a group that
// holds a cut in the cadence matches no phase well: the frames before the cut follow one phase,
// the ones after it another, and the best score may belong to a phase that fits neither, which
// drops a whole film frame and writes two or three combed frames. An edited 60i clip meets this
// at every cut.
//
// When the detected phase would write a combed frame, the group is looked at again. A frame
// combs when its rows of one field stand out from the other field's rows around them far more
// than in a picture of one film frame, and another weave of its fields with a neighbour's
// combs far less. Another phase is taken instead when it writes fewer combed frames: the group
// before's (the cadence before the cut) first, then any (the cadence after it). Then each output
// frame that still combs is woven anew from one of its fields and the same-parity field of the
// frame before or after it, the weave that combs least: the film frame the cut split, or a repeat
// of its neighbour, rather than a combed picture. A group whose detected phase writes no combed
// frame is left to the detector's own repair, so material without cuts comes out as before.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "filters/cadence.h"
#include "filters/frame_store.h"
#include "modes/worker_pool.h"

namespace kelvo {

// Whether window slot `slot`'s picture combs with its second field of the film frame that slot
// slot + 1 shows first: the picture looks combed and that field woven with slot slot + 1's first
// field combs far less (the measure of the mend below). It reads the window only.
bool secondFieldShownNext(const FrameStore& fs, const FrameWindow& images, int slot,
                          int parityFlag);

class CutMend {
 public:
  // Room for the fields a mend moves, for images of frameBytes bytes with rows of at most
  // rowBytes. false when out of memory.
  bool allocate(size_t frameBytes, size_t rowBytes);

  // For a 3:2 group whose detected phase would write a combed frame: the phase used (the
  // detected one, previousPhase (-1 for none) or another), with the window's output frames written
  // as above and out filled (slots 1..5 less the dropped one). -1, with the window untouched, when
  // the detected phase writes no combed frame. The frames are looked at on the pool's workers.
  int mend(WorkerPool& pool, FrameStore& fs, const FrameWindow& images, int phase,
           int previousPhase, int parityFlag, OutputList& out);

 private:
  std::vector<uint8_t> scratch_;
};

}  // namespace kelvo
