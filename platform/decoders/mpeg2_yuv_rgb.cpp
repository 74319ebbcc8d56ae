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

// The coefficients as tables, so a pixel costs three additions, three shifts and three
// look-ups: luma term per Y value, chroma terms per Cb and Cr value (rounding included), and a
// clamp to 0..255 for every sum the shift can give (-224..500 for the two sets).
struct ConversionTables {
  int32_t luma[256];
  int32_t crR[256], crG[256], cbG[256], cbB[256];
  uint8_t clamp[1024];
  static constexpr int kClampOffset = 384;

  explicit ConversionTables(const YuvCoefficients& c) {
    for (int v = 0; v < 256; ++v) {
      luma[v] = (v - c.offset) * c.gain;
      crR[v] = (v - 128) * c.crToR + 4096;
      crG[v] = (v - 128) * c.crToG + 4096;
      cbG[v] = (v - 128) * c.cbToG;
      cbB[v] = (v - 128) * c.cbToB + 4096;
    }
    for (int i = 0; i < 1024; ++i) clamp[i] = clamp255(i - kClampOffset);
  }
  // The sums of the two sets, shifted, lie in -224..500: well inside the table.
  uint8_t out(int32_t sum) const { return clamp[(sum >> 13) + kClampOffset]; }
};

// One row; kShift 1 for chroma at half the width (one chroma sample for two pixels), 0 for
// full width. The chroma terms are looked up once per chroma sample.
template <bool kBgr>
inline void putPixel(const ConversionTables& t, int32_t l, int32_t rr, int32_t gg, int32_t bb,
                     uint8_t* out) {
  const uint8_t r = t.out(l + rr);
  const uint8_t g = t.out(l + gg);
  const uint8_t b = t.out(l + bb);
  out[0] = kBgr ? b : r;
  out[1] = g;
  out[2] = kBgr ? r : b;
}

template <bool kBgr, int kShift>
void convertRow(const uint8_t* yRow, const uint8_t* cbRow, const uint8_t* crRow, int width,
                const ConversionTables& t, uint8_t* out) {
  if (kShift == 0) {
    for (int x = 0; x < width; ++x, out += 3)
      putPixel<kBgr>(t, t.luma[yRow[x]], t.crR[crRow[x]], t.crG[crRow[x]] + t.cbG[cbRow[x]],
                     t.cbB[cbRow[x]], out);
    return;
  }
  const int pairs = width / 2;
  for (int cx = 0; cx < pairs; ++cx, out += 6) {
    const int32_t rr = t.crR[crRow[cx]];
    const int32_t gg = t.crG[crRow[cx]] + t.cbG[cbRow[cx]];
    const int32_t bb = t.cbB[cbRow[cx]];
    putPixel<kBgr>(t, t.luma[yRow[2 * cx]], rr, gg, bb, out);
    putPixel<kBgr>(t, t.luma[yRow[2 * cx + 1]], rr, gg, bb, out + 3);
  }
  if (width & 1)
    putPixel<kBgr>(t, t.luma[yRow[width - 1]], t.crR[crRow[pairs]],
                   t.crG[crRow[pairs]] + t.cbG[cbRow[pairs]], t.cbB[cbRow[pairs]], out);
}

template <bool kBgr>
void convertRowFor(const Mpeg2Picture& pic, const uint8_t* yRow, const uint8_t* cbRow,
                   const uint8_t* crRow, const ConversionTables& t, uint8_t* out) {
  if (pic.chroma == Mpeg2Chroma::k444) {
    convertRow<kBgr, 0>(yRow, cbRow, crRow, pic.width, t, out);
  } else {
    convertRow<kBgr, 1>(yRow, cbRow, crRow, pic.width, t, out);
  }
}

}  // namespace

void convertMpeg2Rows(const Mpeg2Picture& pic, const YuvCoefficients& c, uint8_t* dst,
                      size_t dstRowBytes, RgbLayout layout, int rows, int firstRow, int endRow) {
  if (rows > pic.height) rows = pic.height;
  if (endRow > rows) endRow = rows;
  const ConversionTables tables(c);
  for (int y = firstRow < 0 ? 0 : firstRow; y < endRow; ++y) {
    const int cy = chromaRow(pic, y);
    const uint8_t* yRow = pic.planes[0] + static_cast<ptrdiff_t>(y) * pic.strides[0];
    const uint8_t* cbRow = pic.planes[1] + static_cast<ptrdiff_t>(cy) * pic.strides[1];
    const uint8_t* crRow = pic.planes[2] + static_cast<ptrdiff_t>(cy) * pic.strides[2];
    if (layout == RgbLayout::TopDownRgb) {
      convertRowFor<false>(pic, yRow, cbRow, crRow, tables,
                           dst + static_cast<size_t>(y) * dstRowBytes);
    } else {
      convertRowFor<true>(pic, yRow, cbRow, crRow, tables,
                          dst + static_cast<size_t>(rows - 1 - y) * dstRowBytes);
    }
  }
}

void convertMpeg2Picture(const Mpeg2Picture& pic, const YuvCoefficients& c, uint8_t* dst,
                         size_t dstRowBytes, RgbLayout layout, int rows) {
  convertMpeg2Rows(pic, c, dst, dstRowBytes, layout, rows, 0, rows);
}

}  // namespace kelvo
