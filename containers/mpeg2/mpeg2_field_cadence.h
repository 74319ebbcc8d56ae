// What the processing loop learns from each picture's field flags (top field first << 1 |
// repeat first field) as the pictures arrive:
//
// - the film-flag count: pictures whose flags continue the 3:2 flag pattern of the one before
//   ((f & 3) == (previous + 1) & 3: 3, 0, 1, 2, 3, ...). Above 0 the stream carries its own
//   cadence, and its frames are already the film's frames.
// - the parity balance: repeat flags counted against plain ones; when one side runs ahead by
//   the threshold (3 until the first correction, 5 after), the picture is marked to be dropped
//   or shown twice, so that a player that shows frames, not fields, keeps the field parity.
#pragma once

#include <cstdint>

namespace kelvo {

enum class Mpeg2PictureMark { kNormal, kDrop, kRepeat };

class Mpeg2FieldCadence {
 public:
  // Takes picture n's flags (n = 0 starts a run) and returns its mark.
  Mpeg2PictureMark take(int64_t n, int flags);

  int64_t filmFlagCount() const { return filmFlags_; }
  int64_t otherCount() const { return others_; }
  bool corrected() const { return corrected_; }

 private:
  int64_t filmFlags_ = 0;
  int64_t others_ = 0;
  int64_t odd_ = 0;
  int64_t even_ = 0;
  bool corrected_ = false;
  int previous_ = 0;
};

}  // namespace kelvo
