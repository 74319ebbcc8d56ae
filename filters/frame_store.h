// The frame store: pixel mode, clip and working geometry, the frame window and the side
// buffers every filter works on.
//
// Layout rules, stated once:
// - RGB24 mode (yuvMode 0): 3 bytes per pixel, R, G, B. YUV mode (yuvMode 1): 2 bytes per pixel
//   in 'yuvs' order, pairs Y0 Cb Y1 Cr; byte 0 of a pixel is its luma; black is Y 0, C 128.
// - Rows are top-down. Pixel (x, y) starts at byte (y * rowStride + x) * bytesPerPixel. Filters
//   touch columns 0..width-1; whole-row copies move rowStride * bytesPerPixel bytes.
// - Even rows are the upper field, odd rows the lower field. Row pair k is rows 2k and 2k+1;
//   masks are indexed by row pair: k * workingWidth + x.
// - The frame window binds slot i (0..6) to a working-image buffer for one group operation.
//   Filters work in place on window frames and use the scratch frames below; nothing is
//   allocated per frame.
// - Side buffers are allocated once, at their largest size, and live as long as the store.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>

#include "core/image.h"

namespace kelvo {

inline constexpr size_t kFrameBytes = 9'216'000;     // one RGB24 frame of up to 3,072,000 pixels
inline constexpr size_t kMaskEntries = 1'152'000;    // row-pair positions of one mask
inline constexpr size_t kGrainEntries = 1'048'576;   // grain table entries
inline constexpr int kWindowSlots = 7;
inline constexpr int kAuxWindowFrames = 9;

// Field-order codes handed to the re-timing operations.
inline constexpr int kLowerFieldFirst = 2;
inline constexpr int kUpperFieldFirst = 1;

struct CpuFeatures {
  bool mmx = false;
  bool sse = false;
  bool sse2 = false;
  bool amd3dnow = false;
};

// Frees memory obtained with calloc/malloc.
struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <typename T>
using BufferPtr = std::unique_ptr<T[], FreeDeleter>;

// Shows a bottom-up B, G, R bitmap of width x height (the viewer's show-frame operation).
using ShowFrameFn = std::function<void(int width, int height, const uint8_t* bgr)>;

struct FrameStore {
  // Pixel mode.
  int yuvMode = 0;        // 1 for 'yuvs' YUV 4:2:2, 0 for RGB24
  int bytesPerPixel = 3;  // 2 in YUV mode, 3 in RGB

  // Geometry.
  int clipWidth = 0;      // pixels per row of the clip
  int clipHeight = 0;     // rows of the clip
  int rowStride = 0;      // pixels between row starts
  int workingWidth = 0;   // extent filters loop over (reloaded from clip size per group)
  int workingHeight = 0;
  int outputHeight = 0;   // rows the output conversions write

  // Frame window: slot i bound to a working image for the current group operation.
  std::array<uint8_t*, kWindowSlots> window{};

  // Side buffers (null until allocateFrameStores succeeds).
  std::array<int32_t*, kWindowSlots> motionMask{};  // per slot, zero at allocation
  int32_t* lineMaskCurrent = nullptr;               // zero at allocation
  int32_t* lineMaskPrevious = nullptr;              // zero at allocation
  int32_t* grainTable = nullptr;                    // built by the grain set-up
  uint8_t* blurScratch = nullptr;
  uint8_t* blurOutput = nullptr;
  uint8_t* tempFrame = nullptr;
  uint8_t* loopScratch = nullptr;
  std::array<uint8_t*, kAuxWindowFrames> auxWindow{};

  CpuFeatures cpu;         // read at allocation
  bool allocated = false;  // allocation has succeeded

  // Row bytes of a whole-row copy.
  size_t rowBytes() const { return static_cast<size_t>(rowStride) * bytesPerPixel; }
  // Start of row y of frame.
  uint8_t* row(uint8_t* frame, int y) const { return frame + static_cast<size_t>(y) * rowBytes(); }
  const uint8_t* row(const uint8_t* frame, int y) const {
    return frame + static_cast<size_t>(y) * rowBytes();
  }
  // Reloads the working extent from the clip size (done at the start of each group operation).
  void reloadWorkingSize() {
    workingWidth = clipWidth;
    workingHeight = clipHeight;
  }

  // Owned storage behind the pointers above.
  std::array<BufferPtr<uint8_t>, kAuxWindowFrames> auxStorage;
  std::array<BufferPtr<int32_t>, kWindowSlots> motionStorage;
  BufferPtr<int32_t> grainStorage, lineCurrentStorage, linePreviousStorage;
  BufferPtr<uint8_t> blurScratchStorage, blurOutputStorage, tempStorage, loopStorage;
};

// Allocates the side buffers once; succeeds at once when done before. On failure reports
// "Cannot allocate enough memory to store frames" and returns false; a later call retries.
bool allocateFrameStores(FrameStore& fs);

// Pixel mode selection.
void setYuvMode(FrameStore& fs);
void setRgbMode(FrameStore& fs);

// Sets clip, working size and rowStride after the frames of a group were resized.
void updateGeometryAfterResize(FrameStore& fs, int newHeight, int newWidth);

// Copies rows parity, parity+2, ... (< clip height) of window slot src over slot dst.
void copyFieldRows(FrameStore& fs, int dstSlot, int srcSlot, int parity);

// Bottom-up B,G,R(,x) bitmap with rows width*srcBpp apart into a top-down RGB24 frame whose rows
// are width*3 apart.
void bitmapToFrame(uint8_t* dst, const uint8_t* src, int height, int width, int srcBytesPerPixel);
// The same with the bitmap's rows srcRowBytes apart (rows padded to four bytes).
void bitmapToFrame(uint8_t* dst, const uint8_t* src, int height, int width, int srcBytesPerPixel,
                   size_t srcRowBytes);
// Top-down frame (rows width*bytesPerPixel apart) into a bottom-up B,G,R bitmap (width*3 rows);
// in YUV mode the 'yuvs' rows are converted with the display's coefficients.
void frameToBitmap(const FrameStore& fs, uint8_t* dst, const uint8_t* src, int height, int width);
// An RGB24 or 'yuvs' image into a bottom-up B,G,R bitmap of its size (rows width*3 apart), the
// 'yuvs' rows with the display's coefficients.
void imageToBitmap(uint8_t* dst, const Image& src);
// Like frameToBitmap over clip height rows, source rows rowStride*bytesPerPixel apart and
// destination rows clipWidth*3 apart.
void frameToOutputBitmap(const FrameStore& fs, uint8_t* dst, const uint8_t* src);
// Converts a frame with packed rows into tempFrame as a bottom-up B,G,R bitmap and shows it.
void frameToDisplay(FrameStore& fs, const uint8_t* src, int height, int width, const ShowFrameFn& show);
void frameToDisplay(FrameStore& fs, const uint8_t* src, const ShowFrameFn& show);
// The same for an image of any row length and its own size.
void frameToDisplay(FrameStore& fs, const Image& src, const ShowFrameFn& show);

}  // namespace kelvo
