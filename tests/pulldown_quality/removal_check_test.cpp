// The removal checker on frames whose answer is known: a small synthetic clip with every kind of
// fault, and ffmpeg's own telecine and fieldmatch+decimate output.
#include "tests/pulldown_quality/removal_check.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/pulldown_quality/luma_clip.h"
#include "tests/pulldown_quality/telecine_fixture.h"
#include "tests/pulldown_quality/telecine_layout.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace kelvo::pulldown {
namespace {

constexpr int kW = 64, kH = 48;

// Film frame k: smooth waves panned by one radian per frame.
std::vector<uint8_t> waves(int k) {
  std::vector<uint8_t> f(kW * kH);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      f[y * kW + x] = uint8_t(128 + 90 * std::sin(0.2 * x + k) + 20 * std::sin(0.15 * y));
    }
  }
  return f;
}

// Even rows of film frame a, odd rows of film frame b.
std::vector<uint8_t> weave(int a, int b) {
  std::vector<uint8_t> f = waves(a);
  const std::vector<uint8_t> odd = waves(b);
  for (int y = 1; y < kH; y += 2) {
    std::copy(odd.begin() + y * kW, odd.begin() + (y + 1) * kW, f.begin() + y * kW);
  }
  return f;
}

TEST(RemovalCheck, CountsLostRepeatedCombedAndOutOfOrderFrames) {
  LumaClip film{kW, kH, {}}, out{kW, kH, {}};
  for (int k = 0; k < 6; ++k) film.frames.push_back(waves(k));
  // 0, 1, a frame of 2's and 3's fields, 3 twice, 5, then 4 late.
  out.frames = {waves(0), waves(1), weave(2, 3), waves(3), waves(3), waves(5), waves(4)};
  const RemovalReport r = checkRemoval(out, film, {0, 1, 2, 3, 4, 5});
  EXPECT_EQ(r.recovered, 5);
  EXPECT_EQ(r.lost, std::vector<int>{2});
  EXPECT_EQ(r.repeated, std::vector<int>{3});
  EXPECT_EQ(r.combed, 1);
  EXPECT_TRUE(r.frames[2].combed);
  EXPECT_EQ(r.outOfOrder, 1);
  EXPECT_EQ(r.unidentified, 0);
  EXPECT_TRUE(r.unexpected.empty());
  // A frame that is no film frame (here, the mean of two) is told from both.
  out.frames = {waves(0), std::vector<uint8_t>(kW * kH, 128), waves(1)};
  const RemovalReport blank = checkRemoval(out, film, {0, 1});
  EXPECT_EQ(blank.unidentified, 1);
  EXPECT_EQ(blank.frames[1].film, -1);
}

// Decodes a clip's luma and checks it against the film frames it was made from.
RemovalReport checkFile(const std::string& path, const std::vector<int>& expected) {
  LumaClip film, out;
  EXPECT_TRUE(readLuma(filmSourceGraph(), kWidth, kHeight, film, true, expected.back() + 8));
  EXPECT_TRUE(readLuma(path, kWidth, kHeight, out));
  return checkRemoval(out, film, expected);
}

TEST(RemovalCheck, ReadsFfmpegsTelecineAndFieldmatchDecimateAsTheyAre) {
  if (!test::programOnPath("ffmpeg")) GTEST_SKIP() << "ffmpeg is not available";
  test::TempDir dir;
  const Telecine telecine{"23", false};
  const int frames = 60;
  const std::string clip = dir.file("clip.avi"), matched = dir.file("matched.avi");
  ASSERT_TRUE(makeTelecinedClip(telecine, 0, frames, clip));
  const std::vector<int> expected = completeFilmFrames(telecineFrames(telecine, frames));
  ASSERT_EQ(expected.size(), 48u);

  // The telecined frames themselves: AA BB BC CD DD, the two mixed frames of each group combed.
  const RemovalReport raw = checkFile(clip, expected);
  ASSERT_EQ(raw.frames.size(), size_t(frames));
  for (int f = 0; f < frames; ++f) {
    EXPECT_EQ(raw.frames[f].combed, f % 5 == 2 || f % 5 == 3) << "frame " << f;
  }
  EXPECT_EQ(raw.lost.size(), 12u);  // C of every group is only ever half of a frame

  // fieldmatch+decimate gives every film frame back in order except the first one.
  auto r = test::runProgram({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", clip, "-vf",
                             "fieldmatch,decimate", "-c:v", "dvvideo", "-c:a", "copy", matched});
  ASSERT_TRUE(r && r->exitCode == 0);
  const RemovalReport ff = checkFile(matched, expected);
  EXPECT_EQ(ff.lost, std::vector<int>{0}) << ff.summary();
  EXPECT_EQ(ff.combed, 0) << ff.summary();
  EXPECT_EQ(ff.outOfOrder, 0) << ff.summary();
  EXPECT_EQ(ff.recovered, 47) << ff.summary();
}

}  // namespace
}  // namespace kelvo::pulldown
