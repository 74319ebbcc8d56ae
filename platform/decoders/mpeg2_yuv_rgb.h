// Decoded MPEG-2 pictures into 24-bit colour with our own fixed-point arithmetic (1.0 = 8192).
// Two coefficient sets: studio-range YCbCr taken as it is (the user's YUV processing), or
// expanded from video range (16-235) to full-range RGB.
//
//   t = (Y - offset) * gain + 4096
//   R = (t + (Cr - 128) * crToR) >> 13
//   G = (t + (Cr - 128) * crToG + (Cb - 128) * cbToG) >> 13
//   B = (t + (Cb - 128) * cbToB) >> 13,  each clamped to 0..255
//
// Chroma is taken from the nearest sample; for an interlaced 4:2:0 frame each field takes the
// chroma rows of its own field.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/decoders/mpeg2_video_decoder.h"

namespace kelvo {

struct YuvCoefficients {
  int32_t gain;
  int32_t offset;
  int32_t crToR;
  int32_t crToG;
  int32_t cbToG;
  int32_t cbToB;
  int setIndex;  // 0: YUV processing on, 1: off
};

inline constexpr YuvCoefficients kYuvCoefficientsYuvOn{8192, 0, 11485, -5850, -2819, 14516, 0};
inline constexpr YuvCoefficients kYuvCoefficientsYuvOff{9539, 16, 13075, -6660, -3209, 16525, 1};

// The set for the user's yuvProcessing option.
inline const YuvCoefficients& yuvCoefficientsFor(int yuvProcessing) {
  return yuvProcessing ? kYuvCoefficientsYuvOn : kYuvCoefficientsYuvOff;
}

// How the converted rows are laid out.
enum class RgbLayout {
  TopDownRgb,   // row 0 is the top row; R, G, B (the frame filters' layout)
  BottomUpBgr,  // row 0 is the bottom row; B, G, R (bitmap layout)
};

// Converts the first `rows` rows (at most pic.height) of pic into dst, rows dstRowBytes apart,
// width pic.width pixels.
void convertMpeg2Picture(const Mpeg2Picture& pic, const YuvCoefficients& c, uint8_t* dst,
                         size_t dstRowBytes, RgbLayout layout, int rows);
// The same for rows firstRow to endRow - 1 of those, so that bands of one picture can be
// converted side by side.
void convertMpeg2Rows(const Mpeg2Picture& pic, const YuvCoefficients& c, uint8_t* dst,
                      size_t dstRowBytes, RgbLayout layout, int rows, int firstRow, int endRow);

}  // namespace kelvo
