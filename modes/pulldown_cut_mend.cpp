#include "modes/pulldown_cut_mend.h"

#include <array>
#include <cstring>
#include <new>

namespace kelvo {
namespace {

// The picture that shows the even rows of window slot evenSlot and the odd rows of slot oddSlot.
struct FieldWeave {
  int evenSlot = 0;
  int oddSlot = 0;
};

// A weave is looked at again only when its cross-field differences exceed this many times its
// within-field ones (a progressive picture stays well below; a picture woven from fields of two
// separately coded frames of one film frame may come near it)...
constexpr double kSuspectRatio = 6.0;
// ... and its cross-field differences come to more than this per sampled pixel (about four
// levels of luma between the fields; the noise of a flat picture is not combing) ...
constexpr int64_t kCrossFloor = 1024;
// ... and is taken to comb when another weave of its fields has less than this part of its ratio.
constexpr double kBetterPart = 0.5;

const uint8_t* weaveRow(const FrameStore& fs, const FrameWindow& images, FieldWeave w, int r) {
  return fs.row(images[static_cast<size_t>(r % 2 == 0 ? w.evenSlot : w.oddSlot)], r);
}

// The four output frames of a phase, as weaves: slots 1..5 less slot phase + 1, the frame after
// the dropped one taking the dropped frame's second field (slot 1 the frame before's, phase 4).
std::array<FieldWeave, 4> phaseOutputs(int phase, int secondField, std::array<int, 4>& slots) {
  std::array<FieldWeave, 4> w{};
  const int repaired = phase < 4 ? phase + 2 : 1;
  const int from = phase < 4 ? phase + 1 : 0;
  int n = 0;
  for (int s = 1; s <= 5; ++s) {
    if (s == phase + 1) continue;
    FieldWeave f{s, s};
    if (s == repaired) (secondField == 0 ? f.evenSlot : f.oddSlot) = from;
    slots[static_cast<size_t>(n)] = s;
    w[static_cast<size_t>(n++)] = f;
  }
  return w;
}

struct Comb {
  int64_t cross = 0;   // squared differences of a row against the other field's rows around it
  int64_t within = 0;  // squared differences of the rows around it, one field
  int64_t samples = 0;
  bool suspect() const { return ratio() > kSuspectRatio && cross > kCrossFloor * samples; }
  double ratio() const { return static_cast<double>(cross) / static_cast<double>(within + 1); }
};

// Luma of pixel x of a row, times 4: the luma byte in YUV, R + 2G + B in RGB (the colour of
// DV's coarse chroma would weigh as much as the picture's detail).
int luma4(const FrameStore& fs, const uint8_t* row, int x) {
  if (fs.yuvMode) return 4 * row[2 * x];
  const uint8_t* p = row + 3 * x;
  return p[0] + 2 * p[1] + p[2];
}

Comb measure(const FrameStore& fs, const FrameWindow& images, FieldWeave w) {
  Comb c;
  for (int r = 1; r + 1 < fs.clipHeight; r += 3) {
    const uint8_t* up = weaveRow(fs, images, w, r - 1);
    const uint8_t* mid = weaveRow(fs, images, w, r);
    const uint8_t* down = weaveRow(fs, images, w, r + 1);
    for (int x = 0; x < fs.clipWidth; x += 2) {
      const int64_t u = luma4(fs, up, x), m = luma4(fs, mid, x), v = luma4(fs, down, x);
      const int64_t d = 2 * m - u - v;
      const int64_t e = u - v;
      c.cross += d * d;
      c.within += e * e;
      ++c.samples;
    }
  }
  return c;
}

// Whether weave t takes a field that another of the phase's outputs shows as it is: t would
// then repeat that output's film frame.
bool repeatsAnOutput(FieldWeave t, int own, const std::array<int, 4>& slots,
                     const std::array<FieldWeave, 4>& phaseWeaves) {
  for (size_t i = 0; i < 4; ++i) {
    const int s = slots[i];
    if (s == own) continue;
    if ((t.evenSlot == s && phaseWeaves[i].evenSlot == s) ||
        (t.oddSlot == s && phaseWeaves[i].oddSlot == s))
      return true;
  }
  return false;
}

// The weave of slot own's frame that combs least: w itself (own's output as the phase makes it),
// or own's even or odd field with the same-parity field of the frame before or after; of the
// weaves that comb clearly less than w, one that repeats none of the phase's other outputs
// (slots, phaseWeaves) first. Sets combs when w combs: it looks suspect and another weave is
// clearly better.
FieldWeave leastCombing(const FrameStore& fs, const FrameWindow& images, int own, FieldWeave w,
                        const std::array<int, 4>& slots,
                        const std::array<FieldWeave, 4>& phaseWeaves, bool& combs) {
  combs = false;
  const Comb seen = measure(fs, images, w);
  if (!seen.suspect()) return w;
  const double ratio = seen.ratio();
  FieldWeave best = w, fresh = w;
  double bestRatio = ratio, freshRatio = ratio;
  const FieldWeave tries[] = {
      {own - 1, own}, {own + 1, own}, {own, own - 1}, {own, own + 1}, {own, own}};
  for (const FieldWeave& t : tries) {
    if (t.evenSlot < 0 || t.oddSlot < 0 || t.evenSlot >= kWindowSlots || t.oddSlot >= kWindowSlots)
      continue;
    if (t.evenSlot == w.evenSlot && t.oddSlot == w.oddSlot) continue;
    const double r = measure(fs, images, t).ratio();
    if (r < bestRatio) {
      bestRatio = r;
      best = t;
    }
    if (r < freshRatio && !repeatsAnOutput(t, own, slots, phaseWeaves)) {
      freshRatio = r;
      fresh = t;
    }
  }
  combs = bestRatio < kBetterPart * ratio;
  if (!combs) return w;
  return freshRatio < kBetterPart * ratio ? fresh : best;
}

// The phase's output weaves with each combing one replaced, the four looked at side by side on
// the pool's workers (they read the window only); the number that combed.
int mendOutputs(WorkerPool& pool, const FrameStore& fs, const FrameWindow& images,
                const std::array<int, 4>& slots, std::array<FieldWeave, 4>& weaves) {
  const std::array<FieldWeave, 4> phaseWeaves = weaves;
  std::array<bool, 4> combs{};
  auto one = [&](int t, int) {
    const size_t i = static_cast<size_t>(t);
    bool c = false;
    weaves[i] = leastCombing(fs, images, slots[i], phaseWeaves[i], slots, phaseWeaves, c);
    combs[i] = c;
  };
  pool.run(4, one);
  int n = 0;
  for (bool c : combs) n += c ? 1 : 0;
  return n;
}

}  // namespace

bool secondFieldShownNext(const FrameStore& fs, const FrameWindow& images, int slot,
                          int parityFlag) {
  if (slot < 0 || slot + 1 >= kWindowSlots) return false;
  const Comb seen = measure(fs, images, FieldWeave{slot, slot});
  if (!seen.suspect()) return false;
  const int secondField = 1 - cadenceScanParity(fs.clipWidth, parityFlag);
  const FieldWeave next =
      secondField == 0 ? FieldWeave{slot, slot + 1} : FieldWeave{slot + 1, slot};
  return measure(fs, images, next).ratio() < kBetterPart * seen.ratio();
}

bool CutMend::allocate(size_t frameBytes, size_t rowBytes) {
  try {
    // Four moved fields at most, each half a picture (one row more for an odd height).
    scratch_.assign(4 * (frameBytes / 2 + rowBytes), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

int CutMend::mend(WorkerPool& pool, FrameStore& fs, const FrameWindow& images, int phase,
                  int previousPhase, int parityFlag, OutputList& out) {
  fs.window = images;
  fs.reloadWorkingSize();
  const int secondField = 1 - cadenceScanParity(fs.clipWidth, parityFlag);
  const size_t rowBytes = fs.rowBytes();
  const int fieldRows = (fs.clipHeight + 1) / 2;
  if (4 * static_cast<size_t>(fieldRows) * rowBytes > scratch_.size()) return -1;

  std::array<int, 4> slots{};
  std::array<FieldWeave, 4> weaves = phaseOutputs(phase, secondField, slots);
  const int combed = mendOutputs(pool, fs, images, slots, weaves);
  if (combed == 0) return -1;
  // The phase that writes the fewest combed frames: the detected one, the group before's, then
  // the others, on a tie (a cut just before the group may spoil the score of the phase that
  // fits the frames after it).
  int used = phase;
  int least = combed;
  const int order[] = {previousPhase, 0, 1, 2, 3, 4};
  for (int candidate : order) {
    if (least == 0) break;
    if (candidate < 0 || candidate == phase) continue;
    std::array<int, 4> otherSlots{};
    std::array<FieldWeave, 4> other = phaseOutputs(candidate, secondField, otherSlots);
    const int n = mendOutputs(pool, fs, images, otherSlots, other);
    if (n < least) {
      least = n;
      used = candidate;
      weaves = other;
      slots = otherSlots;
    }
  }

  // Every moved field is copied aside before any is written: one output's source may be
  // another's destination.
  struct Move {
    int slot;
    int parity;
    uint8_t* saved;
  };
  std::array<Move, 4> moves{};
  int count = 0;
  for (size_t i = 0; i < 4; ++i) {
    const FieldWeave& w = weaves[i];
    const int dst = slots[i];
    for (int parity = 0; parity < 2; ++parity) {
      const int src = parity == 0 ? w.evenSlot : w.oddSlot;
      if (src == dst) continue;
      uint8_t* saved = scratch_.data() + static_cast<size_t>(count) * fieldRows * rowBytes;
      for (int r = parity, k = 0; r < fs.clipHeight; r += 2, ++k)
        std::memcpy(saved + static_cast<size_t>(k) * rowBytes,
                    fs.row(images[static_cast<size_t>(src)], r), rowBytes);
      moves[static_cast<size_t>(count++)] = Move{dst, parity, saved};
    }
  }
  for (int m = 0; m < count; ++m) {
    const Move& mv = moves[static_cast<size_t>(m)];
    for (int r = mv.parity, k = 0; r < fs.clipHeight; r += 2, ++k)
      std::memcpy(fs.row(images[static_cast<size_t>(mv.slot)], r),
                  mv.saved + static_cast<size_t>(k) * rowBytes, rowBytes);
  }
  for (size_t i = 0; i < 4; ++i) out[i] = slots[i];
  return used;
}

}  // namespace kelvo
