// Pixel conversions between the planes of the DV rasters and the working images, used instead
// of the general converter when the picture and the image have the same size.
//
//   planes -> RGB24:  BT.601 video range to full-range R, G, B (fixed point, rounded, clamped);
//                     chroma interpolated linearly along the row from co-sited samples.
//   planes -> 'yuvs': no range change; Y copied, chroma resampled to one pair per two pixels.
//   RGB24  -> planes: full range to BT.601 video range; each chroma sample is the rounded mean
//                     of the pixels it covers (box filter).
//   'yuvs' -> planes: Y copied, chroma box-averaged.
// 4:2:0 chroma row j belongs to luma rows 2j and 2j+1: replicated on the way up, averaged on the
// way down. Chroma planes are ceil(width / 4) or ceil(width / 2) samples wide (and ceil(height /
// 2) rows for 4:2:0); a partial group at the right or bottom edge averages the pixels it has.
// Only the width * bytes-per-pixel bytes of each image row are touched, never its padding.
// 'yuvs' needs an even width. Pure functions on caller memory, safe on any thread.
#pragma once

#include <cstdint>

namespace kelvo {

// Chroma layout of the planes.
enum class DvChroma {
  Yuv411,  // one chroma sample per 4 pixels of a row (NTSC DV25)
  Yuv420,  // one per 2x2 pixels (PAL DV25)
  Yuv422,  // one per 2 pixels of a row (DVCPRO50)
};

// Fixed-point BT.601 coefficients, exposed so tests can state the formulas independently.
// Planes -> RGB, with hi(a, b) = (a * b) >> 16 on int16 values (rounded down):
//   L = hi((Y - 16) * 128, kYScale) + kToRgbRound, U = (Cb - 128) * 256, V = (Cr - 128) * 256
//   R = clamp((L + hi(V, kCrToR)) >> 5)
//   G = clamp((L - hi(U, kCbToG) - hi(V, kCrToG)) >> 5)
//   B = clamp((L + hi(U, kCbToB)) >> 5)
namespace dvcoef {
inline constexpr int kToRgbShift = 5;      // fractional bits of the intermediate R, G, B
inline constexpr int kToRgbRound = 16;     // half of the last step
inline constexpr int16_t kYScale = 19077;  // 255/219 in 1/16384
inline constexpr int16_t kCrToR = 13075;   // 1.402 * 255/224 in 1/8192
inline constexpr int16_t kCbToG = 3209;    // 0.344136 * 255/224 in 1/8192
inline constexpr int16_t kCrToG = 6660;    // 0.714136 * 255/224 in 1/8192
inline constexpr int16_t kCbToB = 16525;   // 1.772 * 255/224 in 1/8192

// RGB -> planes (R, G, B full range):
//   Y = (hi(R * 128, kRToY) + hi(G * 128, kGToY) + hi(B * 128, kBToY) + kToYRound) >> 6
//   over the n pixels a chroma sample covers, with sums SR, SG, SB:
//   Cb = (kRToCb * SR + kGToCb * SG + kBToCb * SB + (128 * n << 15) + (n << 14)) / (n << 15)
//   Cr likewise with the kRToCr, kGToCr, kBToCr row.
inline constexpr int kToYShift = 6;  // fractional bits of Y before rounding
inline constexpr int kToYRound =
    (16 << kToYShift) + (1 << (kToYShift - 1));  // offset 16, plus half
inline constexpr int kToCShift = 15;             // fractional bits of the chroma rows
inline constexpr int16_t kRToY = 8415;   // 0.299 * 219/255 in 1/32768 (the three sum to 219/255)
inline constexpr int16_t kGToY = 16519;  // 0.587 * 219/255
inline constexpr int16_t kBToY = 3208;   // 0.114 * 219/255
inline constexpr int kRToCb = -4857;     // -0.168736 * 224/255 in 1/32768
inline constexpr int kGToCb = -9535;     // -0.331264 * 224/255
inline constexpr int kBToCb = 14392;     // 0.5 * 224/255 (the three sum to 0: grey stays 128)
inline constexpr int kRToCr = 14392;     // 0.5 * 224/255
inline constexpr int kGToCr = -12052;    // -0.418688 * 224/255
inline constexpr int kBToCr = -2340;     // -0.081312 * 224/255 (the three sum to 0)
}  // namespace dvcoef

// Selects the byte-shuffle forms of the RGB interleaving loops (true) or the word-wise forms
// kept for processors without shuffles (false), so tests can check both; returns the previous
// choice. The default follows the processor. Not meant to be called while converting.
bool setDvPixelShuffles(bool use);

// Horizontal and vertical chroma subsampling of a layout (1 or 2 vertically, 2 or 4 across).
int dvChromaStepX(DvChroma c);
int dvChromaStepY(DvChroma c);

// Planes (Y, Cb, Cr; strides in bytes) of width x height into RGB24 rows rowBytes apart.
void dvPlanesToRgb(DvChroma c, const uint8_t* const src[3], const int srcStride[3], int width,
                   int height, uint8_t* dst, int rowBytes);

// Planes into 'yuvs' (Y0 Cb Y1 Cr) rows rowBytes apart; width must be even.
void dvPlanesToYuvs(DvChroma c, const uint8_t* const src[3], const int srcStride[3], int width,
                    int height, uint8_t* dst, int rowBytes);

// RGB24 rows rowBytes apart into planes (Y, Cb, Cr; strides in bytes).
void rgbToDvPlanes(DvChroma c, const uint8_t* src, int rowBytes, int width, int height,
                   uint8_t* const dst[3], const int dstStride[3]);

// 'yuvs' rows rowBytes apart into planes; width must be even.
void yuvsToDvPlanes(DvChroma c, const uint8_t* src, int rowBytes, int width, int height,
                    uint8_t* const dst[3], const int dstStride[3]);

}  // namespace kelvo
