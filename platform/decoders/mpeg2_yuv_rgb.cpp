// Planar YCbCr to 24-bit colour, one row at a time.
#include "platform/decoders/mpeg2_yuv_rgb.h"

namespace kelvo {
namespace {

inline uint8_t clamp255(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// The chroma row that serves luma row y.
int chromaRow(const Mpeg2Picture& pic, int y) {
  if (pic.chroma != Mpeg2Chroma::k420) return y;
  if (pic.progressiveFrame) return y >> 1;
  // Interlaced 4:2:0: the chroma rows alternate between the fields like the luma rows. With a
  // height of 4n + 2 the last luma row has no chroma row of its own field: it takes the last.
  const int row = ((y >> 2) << 1) | (y & 1);
  const int last = (pic.height + 1) / 2 - 1;
  return row < last ? row : last;
}

// One row; kShift 1 for chroma at half the width (one chroma sample for two pixels), 0 for
// full width. The chroma terms are worked out once per chroma sample.
template <bool kBgr, int kShift>
void convertRow(const uint8_t* yRow, const uint8_t* cbRow, const uint8_t* crRow, int width,
                const YuvCoefficients& c, uint8_t* out) {
  const int pair = 1 << kShift;
  for (int x = 0, cx = 0; x < width; ++cx) {
    const int32_t cb = static_cast<int32_t>(cbRow[cx]) - 128;
    const int32_t cr = static_cast<int32_t>(crRow[cx]) - 128;
    const int32_t rr = cr * c.crToR + 4096;
    const int32_t gg = cr * c.crToG + cb * c.cbToG + 4096;
    const int32_t bb = cb * c.cbToB + 4096;
    for (int k = 0; k < pair && x < width; ++k, ++x, out += 3) {
      const int32_t t = (static_cast<int32_t>(yRow[x]) - c.offset) * c.gain;
      const uint8_t r = clamp255((t + rr) >> 13);
      const uint8_t g = clamp255((t + gg) >> 13);
      const uint8_t b = clamp255((t + bb) >> 13);
      out[0] = kBgr ? b : r;
      out[1] = g;
      out[2] = kBgr ? r : b;
    }
  }
}

template <bool kBgr>
void convertRowFor(const Mpeg2Picture& pic, const uint8_t* yRow, const uint8_t* cbRow,
                   const uint8_t* crRow, const YuvCoefficients& c, uint8_t* out) {
  if (pic.chroma == Mpeg2Chroma::k444) {
    convertRow<kBgr, 0>(yRow, cbRow, crRow, pic.width, c, out);
  } else {
    convertRow<kBgr, 1>(yRow, cbRow, crRow, pic.width, c, out);
  }
}

}  // namespace

void convertMpeg2Rows(const Mpeg2Picture& pic, const YuvCoefficients& c, uint8_t* dst,
                      size_t dstRowBytes, RgbLayout layout, int rows, int firstRow, int endRow) {
  if (rows > pic.height) rows = pic.height;
  if (endRow > rows) endRow = rows;
  for (int y = firstRow < 0 ? 0 : firstRow; y < endRow; ++y) {
    const int cy = chromaRow(pic, y);
    const uint8_t* yRow = pic.planes[0] + static_cast<ptrdiff_t>(y) * pic.strides[0];
    const uint8_t* cbRow = pic.planes[1] + static_cast<ptrdiff_t>(cy) * pic.strides[1];
    const uint8_t* crRow = pic.planes[2] + static_cast<ptrdiff_t>(cy) * pic.strides[2];
    if (layout == RgbLayout::TopDownRgb) {
      convertRowFor<false>(pic, yRow, cbRow, crRow, c, dst + static_cast<size_t>(y) * dstRowBytes);
    } else {
      convertRowFor<true>(pic, yRow, cbRow, crRow, c,
                          dst + static_cast<size_t>(rows - 1 - y) * dstRowBytes);
    }
  }
}

void convertMpeg2Picture(const Mpeg2Picture& pic, const YuvCoefficients& c, uint8_t* dst,
                         size_t dstRowBytes, RgbLayout layout, int rows) {
  convertMpeg2Rows(pic, c, dst, dstRowBytes, layout, rows, 0, rows);
}

}  // namespace kelvo
