#include "containers/mpeg2/pes_cutter.h"

#include "containers/mpeg2/pes_header.h"

namespace kelvo {

size_t PesCutter::headerBytesIn(const uint8_t* p, size_t n, bool unitStart) {
  if (unitStart) {
    // A payload that starts a unit without the 00 00 01 prefix is passed on as it is.
    const bool prefix = n < 3 || (p[0] == 0 && p[1] == 0 && p[2] == 1);
    inHeader_ = prefix;
    seen_ = 0;
    total_ = 0;
    if (!prefix) return 0;
  }
  if (!inHeader_) return 0;
  size_t used = 0;
  while (used < n) {
    if (total_ != 0 && seen_ >= total_) break;
    if (seen_ < kKept) head_[seen_] = p[used];
    ++seen_;
    ++used;
    if (seen_ == 4) streamId_ = head_[3];
    if (seen_ == 7 && (head_[6] & 0xC0) != 0x80) {
      // No MPEG-2 header fields: the byte just taken is the first payload byte.
      total_ = 6;
      --seen_;
      --used;
      break;
    }
    if (seen_ == 9) total_ = 9 + head_[8];
  }
  if (total_ != 0 && seen_ >= total_) finishHeader();
  return used;
}

void PesCutter::finishHeader() {
  inHeader_ = false;
  ++headersDone_;
  lastHasPts_ = total_ >= 14 && head_[7] >= 0x80;
  lastPts_ = lastHasPts_ ? pesTimeStamp(head_ + 9) : 0;
}

}  // namespace kelvo
