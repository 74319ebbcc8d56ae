#include "modes/pulldown_compare.h"

#include "core/cpu_features.h"

namespace kelvo {
namespace {

// Squares of byte differences a[i * Step] - b[i * Step], i in [0, n), in 32 bits: n is at most
// 32,768 (each square is below 2^16).
template <int Step>
inline uint32_t squares(const uint8_t* a, const uint8_t* b, int n) {
  uint32_t sum = 0;
  for (int i = 0; i < n; ++i) {
    const int d = int(a[i * Step]) - int(b[i * Step]);
    sum += static_cast<uint32_t>(d * d);
  }
  return sum;
}

// One row: R, G and B in RGB, the luma byte in YUV, in runs of 32,768.
inline int64_t rowSquares(const uint8_t* a, const uint8_t* b, int count, bool yuv) {
  constexpr int kRun = 32768;
  int64_t sum = 0;
  for (int begin = 0; begin < count; begin += kRun) {
    const int n = count - begin < kRun ? count - begin : kRun;
    sum += yuv ? squares<2>(a + begin * 2, b + begin * 2, n) : squares<1>(a + begin, b + begin, n);
  }
  return sum;
}

inline int rowCount(const FrameStore& fs) { return fs.yuvMode ? fs.clipWidth : 3 * fs.clipWidth; }

inline int64_t fieldsBody(const FrameStore& fs, int q, int slotA, int slotB) {
  const uint8_t* a = fs.window[slotA];
  const uint8_t* b = fs.window[slotB];
  const int count = rowCount(fs);
  const bool yuv = fs.yuvMode != 0;
  int64_t total = 0;
  for (int r = 2; r < fs.clipHeight - 2; r += 2)
    total += rowSquares(fs.row(a, r + q), fs.row(b, r + q), count, yuv) >> 8;
  return total;
}

inline int64_t splitBody(const FrameStore& fs, int k, int p) {
  const uint8_t* prev = fs.window[k - 1];
  const uint8_t* cur = fs.window[k];
  const uint8_t* next = fs.window[k + 1];
  const int count = rowCount(fs);
  const bool yuv = fs.yuvMode != 0;
  int64_t total = 0;
  for (int r = 2; r < fs.clipHeight - 2; r += 2) {
    const int firstRow = r + p;
    const int secondRow = r + 1 - p;
    const int64_t pair = rowSquares(fs.row(cur, secondRow), fs.row(next, secondRow), count, yuv) +
                         rowSquares(fs.row(prev, firstRow), fs.row(cur, firstRow), count, yuv);
    total += pair >> 8;
  }
  return total;
}

#if defined(KELVO_VECTOR_FORMS)
KELVO_AVX2_FORM int64_t fieldsAvx2(const FrameStore& fs, int q, int a, int b) {
  return fieldsBody(fs, q, a, b);
}
KELVO_AVX512_FORM int64_t fieldsAvx512(const FrameStore& fs, int q, int a, int b) {
  return fieldsBody(fs, q, a, b);
}
KELVO_AVX2_FORM int64_t splitAvx2(const FrameStore& fs, int k, int p) {
  return splitBody(fs, k, p);
}
KELVO_AVX512_FORM int64_t splitAvx512(const FrameStore& fs, int k, int p) {
  return splitBody(fs, k, p);
}
#endif

}  // namespace

int64_t compareFields(const FrameStore& fs, int q, int slotA, int slotB) {
#if defined(KELVO_VECTOR_FORMS)
  switch (vectorForm()) {
    case VectorForm::Avx512:
      return fieldsAvx512(fs, q, slotA, slotB);
    case VectorForm::Avx2:
      return fieldsAvx2(fs, q, slotA, slotB);
    case VectorForm::Baseline:
      break;
  }
#endif
  return fieldsBody(fs, q, slotA, slotB);
}

int64_t compareSplitFrame(const FrameStore& fs, int k, int p) {
#if defined(KELVO_VECTOR_FORMS)
  switch (vectorForm()) {
    case VectorForm::Avx512:
      return splitAvx512(fs, k, p);
    case VectorForm::Avx2:
      return splitAvx2(fs, k, p);
    case VectorForm::Baseline:
      break;
  }
#endif
  return splitBody(fs, k, p);
}

}  // namespace kelvo
