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

template <bool kBgr>
void convertRow(const uint8_t* yRow, const uint8_t* cbRow, const uint8_t* crRow, int width,
                int chromaShift, const YuvCoefficients& c, uint8_t* out) {
  for (int x = 0; x < width; ++x) {
    const int cx = x >> chromaShift;
    const int32_t t = (static_cast<int32_t>(yRow[x]) - c.offset) * c.gain + 4096;
    const int32_t cb = static_cast<int32_t>(cbRow[cx]) - 128;
    const int32_t cr = static_cast<int32_t>(crRow[cx]) - 128;
    const uint8_t r = clamp255((t + cr * c.crToR) >> 13);
    const uint8_t g = clamp255((t + cr * c.crToG + cb * c.cbToG) >> 13);
    const uint8_t b = clamp255((t + cb * c.cbToB) >> 13);
    if (kBgr) {
      out[0] = b;
      out[1] = g;
      out[2] = r;
    } else {
      out[0] = r;
      out[1] = g;
      out[2] = b;
    }
    out += 3;
  }
}

}  // namespace

void convertMpeg2Picture(const Mpeg2Picture& pic, const YuvCoefficients& c, uint8_t* dst,
                         size_t dstRowBytes, RgbLayout layout, int rows) {
  if (rows > pic.height) rows = pic.height;
  const int chromaShift = pic.chroma == Mpeg2Chroma::k444 ? 0 : 1;
  for (int y = 0; y < rows; ++y) {
    const int cy = chromaRow(pic, y);
    const uint8_t* yRow = pic.planes[0] + static_cast<ptrdiff_t>(y) * pic.strides[0];
    const uint8_t* cbRow = pic.planes[1] + static_cast<ptrdiff_t>(cy) * pic.strides[1];
    const uint8_t* crRow = pic.planes[2] + static_cast<ptrdiff_t>(cy) * pic.strides[2];
    if (layout == RgbLayout::TopDownRgb) {
      convertRow<false>(yRow, cbRow, crRow, pic.width, chromaShift, c,
                        dst + static_cast<size_t>(y) * dstRowBytes);
    } else {
      convertRow<true>(yRow, cbRow, crRow, pic.width, chromaShift, c,
                       dst + static_cast<size_t>(rows - 1 - y) * dstRowBytes);
    }
  }
}

}  // namespace kelvo
