// The two edges of pulldown removal where one group alone cannot say what it holds.
//
// The last group is completed from repeated frames, and repeated frames score as repeated
// fields: its own scores may name a phase the source never had, dropping a film frame and
// writing a mixed one. A 3:2 last group is scored only on the phases whose comparisons take
// real frames, and keeps the phase before it when that phase is one the repeated frames leave
// unscored; a 2:3:3:2 one takes the phase of the group before it, as the cadence runs on
// through the end of a clip.
//
// A clip cut just after the first mixed frame of a 3:2 group starts with a frame whose first
// field is a film frame whose other field lies before the cut. The phase that drops the right
// frame mends it from the frame before the group, which the first group does not have (its
// slot 0 repeats frame 0): that frame is rebuilt from the field it holds instead of being
// written combed. The loop does so under any phase the first group takes, since a clip's phase
// from a pre-pass, or repeated fields too noisy for the scores, may name another one.
#pragma once

#include <array>
#include <cstdint>

#include "filters/cadence.h"
#include "filters/frame_store.h"
#include "modes/worker_pool.h"
#include "options/processing_options.h"

namespace kelvo {

// detectCadence with the group's field comparisons spread over the pool's workers (they read
// the window only): the same scores, totals, choice, repair and output list, for the parity flag
// (modes/cadence_parity.h).
int detectCadenceOnPool(WorkerPool& pool, FrameStore& fs, const ProcessingOptions& opts,
                        CadenceState& state, const FrameWindow& images, OutputList& out,
                        int parityFlag = kCadenceParityMovie);

// detectCadenceOnPool in three steps, for a caller that runs the comparisons in one pool step
// with other work.
class CadenceScoring {
 public:
  // Binds fs.window to images; the comparisons the group needs (0 when it is chosen from the
  // clip's totals). firstGroup: slot 0 repeats slot 1, so their comparison (phase 0 of a 3:2
  // score) would be zero whatever the cadence; it is made one period later instead, between
  // slots 5 and 6. parityFlag: as detectCadence's.
  //
  // pastEnd (3:2): bit k set when slot k repeats a frame past the source's end; a phase whose
  // comparisons take such a slot is not chosen (its repeated frames would score as repeated
  // fields). fallbackPhase (the group before's, when it is one) is chosen instead when it is
  // such a phase, or when no phase is left: nothing says the cadence changed.
  int prepare(FrameStore& fs, const ProcessingOptions& opts, CadenceState& state,
              const FrameWindow& images, bool firstGroup = false,
              int parityFlag = kCadenceParityMovie, unsigned pastEnd = 0, int fallbackPhase = -1);
  // Comparison t, on any worker (reads the window only).
  void task(int t);
  // Scores, totals, choice, repair and list, as detectCadence; its result.
  int finish(OutputList& out);
  // finish without the repair and the list: the chosen phase, or -1 in the pre-pass. Sets
  // repaired().
  int choose();
  // 3:2, after prepare's comparisons, of the pictures before the repair: for a frame of slot
  // 1..5 that holds one field of a neighbouring film frame (a cut left it where no phase mends
  // it), the parity of the field that is its own; -1 for a frame of one film frame, or when
  // the comparisons do not say.
  int wovenFieldToKeep(int slot) const;
  // After choose: whether the 3:2 repair is to be made (it is left out for a frame the
  // comparisons show whole).
  bool repaired() const { return repaired_; }

 private:
  FrameStore* fs_ = nullptr;
  const ProcessingOptions* opts_ = nullptr;
  CadenceState* state_ = nullptr;
  FrameWindow images_{};
  int p_ = 0;
  int parityFlag_ = kCadenceParityMovie;
  int tasks_ = 0;
  bool firstGroup_ = false;
  bool pairs_ = false;   // 3:2: part_ holds the field comparisons of the six pairs
  bool scores_ = false;  // the group is scored (not chosen from the clip's totals)
  bool repaired_ = true;
  unsigned pastEnd_ = 0;
  int fallback_ = -1;
  std::array<int64_t, 12> part_{};
};

// What detectCadence does once it has chosen `phase`: the repair for remove32 and the output
// list (slots 1..5 less slot phase + 1). Binds fs.window to images. Returns 4.
// repair false gives the list only and leaves the frames as they are.
int applyCadencePhase(FrameStore& fs, const ProcessingOptions& opts, const FrameWindow& images,
                      int phase, OutputList& out, int parityFlag = kCadenceParityMovie,
                      bool repair = true);

// Rebuilds window slot `slot` from its rows of parity keepParity: each row of the other parity
// becomes a copy of the kept row above it (below it for row 0).
void rebuildFromField(FrameStore& fs, int slot, int keepParity);

}  // namespace kelvo
