// Pulldown insertion and the film-motion pulldown: four progressive frames become five
// interlaced frames by repeating fields.
#include <cstring>

#include "filters/retiming.h"

namespace kelvo {
namespace {

size_t frameBytes(const FrameStore& fs) {
  return static_cast<size_t>(fs.clipHeight) * fs.rowBytes();
}

void copyFrame(const FrameStore& fs, uint8_t* dst, const uint8_t* src) {
  if (dst != src) std::memcpy(dst, src, frameBytes(fs));
}

// Copies the rows of one parity from src over dst (both raw frames).
void copyFieldBetween(const FrameStore& fs, uint8_t* dst, const uint8_t* src, int parity) {
  for (int r = parity; r < fs.clipHeight; r += 2)
    std::memcpy(fs.row(dst, r), fs.row(src, r), fs.rowBytes());
}

// Parity of the first (earlier) field for a field-order code.
int firstFieldParity(int fieldOrder) { return fieldOrder == kUpperFieldFirst ? 0 : 1; }

}  // namespace

int fieldOrderForWidth(int frameWidth) {
  return frameWidth <= 900 ? kLowerFieldFirst : kUpperFieldFirst;
}

void copyWholeFrame(FrameStore& fs, int dstSlot, int srcSlot) {
  copyFrame(fs, fs.window[dstSlot], fs.window[srcSlot]);
}

void filmMotionPulldown(FrameStore& fs, const FrameWindow& images, const OutputList& out,
                        int fieldOrder) {
  fs.window = images;
  uint8_t* temp = fs.tempFrame;
  // In this order: each copy reads its source before a later copy overwrites it.
  copyFrame(fs, images[0], images[out[0]]);
  copyFrame(fs, images[1], images[out[1]]);
  copyFrame(fs, images[4], images[out[3]]);
  copyFrame(fs, temp, images[out[2]]);
  const int first = firstFieldParity(fieldOrder);
  // Slot 2: first field B, second field C; slot 3: first field C, second field D.
  copyFieldBetween(fs, images[2], images[1], first);
  copyFieldBetween(fs, images[2], temp, 1 - first);
  copyFieldBetween(fs, images[3], temp, first);
  copyFieldBetween(fs, images[3], images[4], 1 - first);
}

void add32Pulldown(FrameStore& fs, const FrameWindow& images, int fieldOrder) {
  fs.window = images;
  copyFrame(fs, images[4], images[3]);
  copyFrame(fs, fs.tempFrame, images[2]);
  const int first = firstFieldParity(fieldOrder);
  copyFieldBetween(fs, images[2], images[1], first);    // B/C
  copyFieldBetween(fs, images[3], fs.tempFrame, first);  // C/D
}

void add2332Pulldown(FrameStore& fs, const FrameWindow& images, int fieldOrder) {
  fs.window = images;
  copyFrame(fs, images[4], images[3]);
  copyFrame(fs, images[3], images[2]);
  copyFieldBetween(fs, images[2], images[1], firstFieldParity(fieldOrder));  // B/C
}

}  // namespace kelvo
