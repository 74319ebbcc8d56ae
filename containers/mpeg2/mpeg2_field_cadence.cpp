// Counting the field flags of the pictures of a run.
#include "containers/mpeg2/mpeg2_field_cadence.h"

namespace kelvo {

Mpeg2PictureMark Mpeg2FieldCadence::take(int64_t n, int flags) {
  if (n == 0) {
    filmFlags_ = 0;
    others_ = 0;
    odd_ = 0;
    even_ = 0;
    corrected_ = false;
  } else if ((flags & 3) == ((previous_ + 1) & 3)) {
    ++filmFlags_;
  } else {
    ++others_;
  }
  previous_ = flags;
  if (flags & 1) {
    ++odd_;
  } else {
    ++even_;
  }
  const int64_t threshold = corrected_ ? 5 : 3;
  if (even_ - odd_ >= threshold) {
    odd_ = even_ = 0;
    corrected_ = true;
    return Mpeg2PictureMark::kDrop;
  }
  if (odd_ - even_ >= threshold) {
    odd_ = even_ = 0;
    corrected_ = true;
    return Mpeg2PictureMark::kRepeat;
  }
  return Mpeg2PictureMark::kNormal;
}

}  // namespace kelvo
