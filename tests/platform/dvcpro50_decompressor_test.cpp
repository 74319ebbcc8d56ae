// The DVCPRO50 decompressor against ffmpeg's own decode: DVCPRO50 streams made by the ffmpeg CLI
// (4:2:2, 525 and 625 lines) decode into the pictures ffmpeg gives for them, within the rounding
// of two colour conversions, and the right way up. ffmpeg's raw output is top-down; ours is
// bottom-up.
#include "platform/vfw/dvcpro50_decompressor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "core/messages.h"
#include "core/result_codes.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

struct Dv50Case {
  const char* name;
  bool pal;
  const char* size;
  const char* rate;
  int height;
  size_t frameBytes;
};

const Dv50Case kCases[] = {
    {"525 lines", false, "720x480", "30000/1001", 480, 240000},
    {"625 lines", true, "720x576", "25", 576, 288000},
};

constexpr int kFrames = 3;

TEST(Dvcpro50Decompressor, DecodesFfmpegFramesAsFfmpegDoes) {
  if (!test::programOnPath("ffmpeg")) GTEST_SKIP() << "ffmpeg is not available";
  for (const Dv50Case& c : kCases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const std::string dv = dir.file("dv50.dv");
    auto made = test::runProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                  std::string("testsrc=size=") + c.size + ":rate=" + c.rate,
                                  "-frames:v", std::to_string(kFrames), "-c:v", "dvvideo",
                                  "-pix_fmt", "yuv422p", "-s", c.size, "-r", c.rate, "-f", "dv",
                                  dv});
    ASSERT_TRUE(made && made->exitCode == 0);
    const std::string frames = test::readFile(dv);
    ASSERT_EQ(frames.size(), c.frameBytes * kFrames);
    auto theirs = test::runProgram({"ffmpeg", "-nostdin", "-v", "error", "-i", dv, "-f",
                                    "rawvideo", "-pix_fmt", "bgr0", "-"});
    ASSERT_TRUE(theirs && theirs->exitCode == 0);
    const size_t row = 720 * 4;
    const size_t picture = row * c.height;
    ASSERT_EQ(theirs->output.size(), picture * kFrames);

    Dvcpro50Decompressor dec;
    ASSERT_EQ(dec.open(c.pal), kNoErr);
    ASSERT_EQ(dec.frameBytes(), c.frameBytes);
    ASSERT_EQ(dec.outputSize(), picture);
    std::vector<uint8_t> out(picture);
    for (int f = 0; f < kFrames; ++f) {
      SCOPED_TRACE(f);
      const auto* frame = reinterpret_cast<const uint8_t*>(frames.data()) + f * c.frameBytes;
      ASSERT_EQ(dec.decode(frame, c.frameBytes, out.data()), kNoErr);
      const auto* ref = reinterpret_cast<const uint8_t*>(theirs->output.data()) + f * picture;
      int worst = 0;
      for (int y = 0; y < c.height; ++y) {
        const uint8_t* ours = out.data() + row * (c.height - 1 - y);
        const uint8_t* them = ref + row * y;
        for (size_t x = 0; x < row; ++x) {
          if (x % 4 == 3) continue;  // the unused fourth byte
          const int d = std::abs(ours[x] - them[x]);
          worst = std::max(worst, d);
        }
      }
      // Both convert with the same library today and agree exactly; allow for its rounding.
      EXPECT_LE(worst, 2);
    }
  }
}

// Two sources decoding at once, each on its own worker thread with the object its setup opened,
// give the pictures one decoder gives on the calling thread.
TEST(Dvcpro50Decompressor, WorkerThreadsDecodeTheirOwnSources) {
  if (!test::programOnPath("ffmpeg")) GTEST_SKIP() << "ffmpeg is not available";
  test::TempDir dir;
  std::string frames[2];
  for (int i = 0; i < 2; ++i) {
    const Dv50Case& c = kCases[i];
    const std::string dv = dir.file(std::to_string(i) + ".dv");
    auto made = test::runProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                  std::string("testsrc=size=") + c.size + ":rate=" + c.rate,
                                  "-frames:v", std::to_string(kFrames), "-c:v", "dvvideo",
                                  "-pix_fmt", "yuv422p", "-f", "dv", dv});
    ASSERT_TRUE(made && made->exitCode == 0);
    frames[i] = test::readFile(dv);
    ASSERT_EQ(frames[i].size(), c.frameBytes * kFrames);
  }
  auto decodeAll = [&](Dvcpro50Decompressor& dec, int i, std::vector<uint8_t>& out, int& err) {
    const size_t picture = dec.outputSize();
    out.assign(picture * kFrames, 0);
    err = kNoErr;
    for (int f = 0; f < kFrames && err == kNoErr; ++f)
      err = dec.decode(reinterpret_cast<const uint8_t*>(frames[i].data()) +
                           f * kCases[i].frameBytes,
                       kCases[i].frameBytes, out.data() + f * picture);
  };
  std::vector<uint8_t> expected[2], got[2];
  int err[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    Dvcpro50Decompressor dec;
    ASSERT_EQ(dec.open(kCases[i].pal), kNoErr);
    decodeAll(dec, i, expected[i], err[i]);
    ASSERT_EQ(err[i], kNoErr);
  }
  Dvcpro50Decompressor decs[2];
  for (int i = 0; i < 2; ++i) ASSERT_EQ(decs[i].open(kCases[i].pal), kNoErr);
  std::thread workers[2];
  for (int i = 0; i < 2; ++i)
    workers[i] = std::thread([&, i] { decodeAll(decs[i], i, got[i], err[i]); });
  for (auto& w : workers) w.join();
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(kCases[i].name);
    EXPECT_EQ(err[i], kNoErr);
    EXPECT_TRUE(got[i] == expected[i]);
  }
}

TEST(Dvcpro50Decompressor, RefusesFramesItCannotTake) {
  Dvcpro50Decompressor dec;
  std::vector<uint8_t> frame(240000, 0), out(720 * 576 * 4);
  EXPECT_EQ(dec.decode(frame.data(), frame.size(), out.data()), kErrBadParam);  // not open
  EXPECT_EQ(dec.outputSize(), 0u);
  ASSERT_EQ(dec.open(true), kNoErr);
  // A 525-line frame for a 625-line decompressor.
  EXPECT_EQ(dec.decode(frame.data(), frame.size(), out.data()), kErrBadParam);
  // Zeros of the right size are no DV frame: whatever the decoder makes of them, it stays open.
  frame.assign(288000, 0);
  dec.decode(frame.data(), frame.size(), out.data());
  EXPECT_TRUE(dec.isOpen());
  dec.close();
  EXPECT_FALSE(dec.isOpen());
  EXPECT_EQ(dec.decode(frame.data(), frame.size(), out.data()), kErrBadParam);
}

}  // namespace
}  // namespace kelvo
