#include "filters/frame_store.h"

#include <cpuid.h>

#include <algorithm>
#include <cstring>

#include "core/messages.h"

namespace kelvo {
namespace {

CpuFeatures readCpuFeatures() {
  CpuFeatures f;
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx)) {
    f.mmx = (edx >> 23) & 1;
    f.sse = (edx >> 25) & 1;
    f.sse2 = (edx >> 26) & 1;
  }
  if (__get_cpuid(0x80000001, &eax, &ebx, &ecx, &edx)) {
    f.amd3dnow = (edx >> 31) & 1;
    if ((edx >> 22) & 1) f.sse = true;  // AMD MMX extensions
  }
  return f;
}

// calloc leaves untouched pages unmapped, so large zeroed buffers cost nothing until used.
template <typename T>
bool obtain(BufferPtr<T>& storage, T*& ptr, size_t count, bool zeroed) {
  if (!storage) {
    void* p = zeroed ? std::calloc(count, sizeof(T)) : std::malloc(count * sizeof(T));
    if (p == nullptr) return false;
    storage.reset(static_cast<T*>(p));
  }
  ptr = storage.get();
  return true;
}

inline uint8_t clamp255(int v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

}  // namespace

bool allocateFrameStores(FrameStore& fs) {
  if (fs.allocated) return true;
  bool ok = true;
  for (int i = 0; i < kAuxWindowFrames && ok; ++i)
    ok = obtain(fs.auxStorage[i], fs.auxWindow[i], kFrameBytes, false);
  for (int i = 0; i < kWindowSlots && ok; ++i)
    ok = obtain(fs.motionStorage[i], fs.motionMask[i], kMaskEntries, true);
  ok = ok && obtain(fs.grainStorage, fs.grainTable, kGrainEntries, false);
  ok = ok && obtain(fs.blurScratchStorage, fs.blurScratch, kFrameBytes, false);
  ok = ok && obtain(fs.blurOutputStorage, fs.blurOutput, kFrameBytes, false);
  ok = ok && obtain(fs.tempStorage, fs.tempFrame, kFrameBytes, false);
  ok = ok && obtain(fs.loopStorage, fs.loopScratch, kFrameBytes, false);
  ok = ok && obtain(fs.linePreviousStorage, fs.lineMaskPrevious, kMaskEntries, true);
  ok = ok && obtain(fs.lineCurrentStorage, fs.lineMaskCurrent, kMaskEntries, true);
  if (!ok) {
    errorBox("Cannot allocate enough memory to store frames");
    return false;
  }
  fs.cpu = readCpuFeatures();
  fs.allocated = true;
  return true;
}

void setYuvMode(FrameStore& fs) {
  fs.yuvMode = 1;
  fs.bytesPerPixel = 2;
}

void setRgbMode(FrameStore& fs) {
  fs.yuvMode = 0;
  fs.bytesPerPixel = 3;
}

void updateGeometryAfterResize(FrameStore& fs, int newHeight, int newWidth) {
  fs.clipHeight = newHeight;
  fs.workingHeight = newHeight;
  fs.clipWidth = newWidth;
  fs.workingWidth = newWidth;
  fs.rowStride = newWidth;
}

void copyFieldRows(FrameStore& fs, int dstSlot, int srcSlot, int parity) {
  uint8_t* dst = fs.window[dstSlot];
  const uint8_t* src = fs.window[srcSlot];
  const size_t bytes = fs.rowBytes();
  for (int r = parity; r < fs.clipHeight; r += 2) std::memcpy(fs.row(dst, r), fs.row(src, r), bytes);
}

void bitmapToFrame(uint8_t* dst, const uint8_t* src, int height, int width, int srcBytesPerPixel) {
  bitmapToFrame(dst, src, height, width, srcBytesPerPixel,
                static_cast<size_t>(width) * srcBytesPerPixel);
}

void bitmapToFrame(uint8_t* dst, const uint8_t* src, int height, int width, int srcBytesPerPixel,
                   size_t srcRow) {
  const size_t dstRow = static_cast<size_t>(width) * 3;
  for (int y = 0; y < height; ++y) {
    const uint8_t* s = src + static_cast<size_t>(height - 1 - y) * srcRow;
    uint8_t* d = dst + static_cast<size_t>(y) * dstRow;
    for (int x = 0; x < width; ++x, s += srcBytesPerPixel, d += 3) {
      d[0] = s[2];
      d[1] = s[1];
      d[2] = s[0];
    }
  }
}

namespace {

// Writes height rows of src (srcRow bytes apart, RGB24) as bottom-up B,G,R rows dstRow apart.
void rgbRowsToBitmap(uint8_t* dst, size_t dstRow, const uint8_t* src, size_t srcRow, int height,
                     int width) {
  for (int y = 0; y < height; ++y) {
    const uint8_t* s = src + static_cast<size_t>(y) * srcRow;
    uint8_t* d = dst + static_cast<size_t>(height - 1 - y) * dstRow;
    for (int x = 0; x < width; ++x, s += 3, d += 3) {
      d[0] = s[2];
      d[1] = s[1];
      d[2] = s[0];
    }
  }
}

// The display conversion of one 'yuvs' row into B,G,R; Cb and Cr are the most recently read
// chroma bytes of each kind, both zero at the start of the row.
void yuvsRowToBgr(uint8_t* d, const uint8_t* s, int width) {
  int cb = 0, cr = 0;
  for (int x = 0; x < width; ++x, s += 2, d += 3) {
    const int y = s[0];
    if ((x & 1) == 0)
      cb = s[1] - 128;
    else
      cr = s[1] - 128;
    const int r = y + ((cr * 359) >> 8);
    const int g = y - ((cr * 183) >> 8) - ((cb * 88) >> 8);
    const int b = y + ((cb * 453) >> 8);
    d[0] = clamp255(b);
    d[1] = clamp255(g);
    d[2] = clamp255(r);
  }
}

// Top-down rows (srcRow bytes apart) of RGB24 or, with yuv, 'yuvs' pixels into bottom-up B,G,R
// rows width*3 apart.
void rowsToBitmap(uint8_t* dst, const uint8_t* src, size_t srcRow, int height, int width,
                  bool yuv) {
  const size_t dstRow = static_cast<size_t>(width) * 3;
  if (!yuv) {
    rgbRowsToBitmap(dst, dstRow, src, srcRow, height, width);
    return;
  }
  for (int y = 0; y < height; ++y)
    yuvsRowToBgr(dst + static_cast<size_t>(height - 1 - y) * dstRow,
                 src + static_cast<size_t>(y) * srcRow, width);
}

}  // namespace

void frameToBitmap(const FrameStore& fs, uint8_t* dst, const uint8_t* src, int height, int width) {
  rowsToBitmap(dst, src, static_cast<size_t>(width) * fs.bytesPerPixel, height, width,
               fs.yuvMode != 0);
}

void imageToBitmap(uint8_t* dst, const Image& src) {
  rowsToBitmap(dst, src.data, static_cast<size_t>(src.rowBytes), src.height, src.width,
               src.format == PixelFormat::Yuvs);
}

void frameToOutputBitmap(const FrameStore& fs, uint8_t* dst, const uint8_t* src) {
  rgbRowsToBitmap(dst, static_cast<size_t>(fs.clipWidth) * 3, src, fs.rowBytes(), fs.clipHeight,
                  fs.clipWidth);
}

void frameToDisplay(FrameStore& fs, const uint8_t* src, int height, int width, const ShowFrameFn& show) {
  if (fs.tempFrame == nullptr) return;
  rowsToBitmap(fs.tempFrame, src, static_cast<size_t>(width) * fs.bytesPerPixel, height, width,
               fs.yuvMode != 0);
  if (show) show(width, height, fs.tempFrame);
}

void frameToDisplay(FrameStore& fs, const Image& src, const ShowFrameFn& show) {
  if (fs.tempFrame == nullptr) return;
  imageToBitmap(fs.tempFrame, src);
  if (show) show(src.width, src.height, fs.tempFrame);
}

void frameToDisplay(FrameStore& fs, const uint8_t* src, const ShowFrameFn& show) {
  frameToDisplay(fs, src, fs.outputHeight, fs.clipWidth, show);
}

}  // namespace kelvo
