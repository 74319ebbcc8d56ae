#include "filters/frame_store.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelvo {
namespace {

TEST(FrameStore, CopyFieldRowsCopiesOneParityOnOddHeight) {
  FrameStore fs;
  fs.clipHeight = 5;
  fs.rowStride = 2;
  std::vector<uint8_t> a(5 * 2 * 3, 0), b(5 * 2 * 3);
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i + 1);
  fs.window[0] = a.data();
  fs.window[1] = b.data();
  for (int parity : {1, 0}) {
    std::fill(a.begin(), a.end(), 0);
    copyFieldRows(fs, 0, 1, parity);
    for (int r = 0; r < 5; ++r)
      for (int i = 0; i < 6; ++i)
        EXPECT_EQ(a[r * 6 + i], (r % 2 == parity) ? b[r * 6 + i] : 0) << "row " << r << " parity " << parity;
  }
}

TEST(FrameStore, BitmapToFrameFlipsAndReordersIgnoringTheFourthByte) {
  // 2x2 bottom-up bitmap: bottom row first.
  const uint8_t bgr3[] = {1, 2, 3, 4, 5, 6, /*top*/ 7, 8, 9, 10, 11, 12};
  const uint8_t bgr4[] = {1, 2, 3, 99, 4, 5, 6, 99, 7, 8, 9, 99, 10, 11, 12, 99};
  uint8_t f3[12], f4[12];
  bitmapToFrame(f3, bgr3, 2, 2, 3);
  bitmapToFrame(f4, bgr4, 2, 2, 4);
  const uint8_t expected[] = {9, 8, 7, 12, 11, 10, 3, 2, 1, 6, 5, 4};
  EXPECT_EQ(0, memcmp(f3, expected, 12));
  EXPECT_EQ(0, memcmp(f4, expected, 12));
}

TEST(FrameStore, BitmapToFrameSkipsTheBitmapsRowPadding) {
  // 1x2 bottom-up 24-bit bitmap, rows padded to four bytes.
  const uint8_t bgr[] = {1, 2, 3, 99, /*top*/ 4, 5, 6, 99};
  uint8_t frame[6];
  bitmapToFrame(frame, bgr, 2, 1, 3, 4);
  const uint8_t expected[] = {6, 5, 4, 3, 2, 1};
  EXPECT_EQ(0, memcmp(frame, expected, 6));
}

// In YUV mode a frame's 'yuvs' rows become the same B, G, R rows the display gets, bottom-up.
TEST(FrameStore, FrameToBitmapConvertsYuvsRowsInYuvMode) {
  FrameStore fs;
  std::vector<uint8_t> temp(64);
  fs.tempFrame = temp.data();
  setYuvMode(fs);
  // Two rows of two pixels: a grey row on top, a coloured one below.
  const uint8_t yuvs[] = {128, 128, 128, 128, /*second row*/ 100, 168, 100, 178};
  uint8_t bitmap[12];
  frameToBitmap(fs, bitmap, yuvs, 2, 2);
  std::vector<uint8_t> shown;
  frameToDisplay(fs, yuvs, 2, 2, [&](int w, int h, const uint8_t* bgr) {
    shown.assign(bgr, bgr + w * h * 3);
  });
  ASSERT_EQ(shown.size(), 12u);
  EXPECT_EQ(0, memcmp(bitmap, shown.data(), 12));
  // The grey top row is the bitmap's last.
  for (int i = 6; i < 12; ++i) EXPECT_EQ(bitmap[i], 128) << i;
}

TEST(FrameStore, FrameToOutputBitmapSkipsRowPadding) {
  FrameStore fs;
  fs.clipWidth = 1;
  fs.clipHeight = 2;
  fs.rowStride = 2;  // one padding pixel per row
  const uint8_t frame[] = {1, 2, 3, 50, 50, 50, 4, 5, 6, 60, 60, 60};
  uint8_t out[6];
  frameToOutputBitmap(fs, out, frame);
  const uint8_t expected[] = {6, 5, 4, 3, 2, 1};
  EXPECT_EQ(0, memcmp(out, expected, 6));
}

TEST(FrameStore, YuvDisplayUsesCrZeroForTheFirstPixelOfEachRow) {
  FrameStore fs;
  std::vector<uint8_t> temp(64);
  fs.tempFrame = temp.data();
  setYuvMode(fs);
  // One row of two pixels: Y0=100 Cb=128+40, Y1=100 Cr=128+50.
  const uint8_t yuvs[] = {100, 168, 100, 178};
  std::vector<uint8_t> shown;
  frameToDisplay(fs, yuvs, 1, 2, [&](int w, int h, const uint8_t* bgr) {
    shown.assign(bgr, bgr + w * h * 3);
  });
  ASSERT_EQ(shown.size(), 6u);
  // Pixel 0: Cb=40, Cr=0.  b = 100 + (40*453>>8) = 170, g = 100 - 0 - (40*88>>8) = 87, r = 100.
  EXPECT_EQ(shown[0], 170);
  EXPECT_EQ(shown[1], 87);
  EXPECT_EQ(shown[2], 100);
  // Pixel 1: Cb=40, Cr=50. r = 100 + (50*359>>8) = 170, g = 100 - 35 - 13 = 52.
  EXPECT_EQ(shown[3], 170);
  EXPECT_EQ(shown[4], 52);
  EXPECT_EQ(shown[5], 170);
}

TEST(FrameStore, AllocationHappensOnceAndZeroesMasks) {
  FrameStore fs;
  ASSERT_TRUE(allocateFrameStores(fs));
  int32_t* mask = fs.motionMask[3];
  EXPECT_EQ(mask[kMaskEntries - 1], 0);
  EXPECT_EQ(fs.lineMaskCurrent[0], 0);
  ASSERT_TRUE(allocateFrameStores(fs));
  EXPECT_EQ(fs.motionMask[3], mask);
}

}  // namespace
}  // namespace kelvo
