// Clips made by the ffmpeg CLI: an OP-Atom DV file with its element key changed to a camera's,
// read back frame by frame and compared byte for byte with the DV frames ffmpeg encodes from
// the same input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/containers/mxf/mxf_test_util.h"
#include "tests/support/run_program.h"

namespace kelvo::test {
namespace {

struct FfmpegCase {
  const char* name;
  const char* size;
  const char* rate;
  const char* pixelFormat;
  int height;
  int64_t frameBytes;
  int formatCode;
};

const FfmpegCase kCases[] = {
    {"NTSC DV25", "720x480", "30000/1001", "yuv411p", 480, 120000, 5},
    {"PAL DV25", "720x576", "25", "yuv420p", 576, 144000, 6},
};

constexpr int kFrames = 10;

// ffmpeg's arguments for the input and the DV encoder, then the output format.
std::vector<std::string> ffmpegArgs(const FfmpegCase& c, const std::string& format,
                                    const std::string& out) {
  return {"ffmpeg",
          "-nostdin",
          "-v",
          "error",
          "-y",
          "-f",
          "lavfi",
          "-i",
          std::string("testsrc=size=") + c.size + ":rate=" + c.rate,
          "-frames:v",
          std::to_string(kFrames),
          "-c:v",
          "dvvideo",
          "-pix_fmt",
          c.pixelFormat,
          "-f",
          format,
          out};
}

// True for the DIF blocks the dv muxer fills in itself (header, subcode and VAUX: the first six
// blocks of each 150-block sequence); the encoder leaves them unset in the MXF essence.
bool muxerBlock(size_t offset) { return (offset / 80) % 150 < 6; }

TEST(MxfFfmpegClip, ReadBackFrameByFrame) {
  if (!programOnPath("ffmpeg")) GTEST_SKIP() << "ffmpeg is not available";
  for (const FfmpegCase& c : kCases) {
    SCOPED_TRACE(c.name);
    MxfFiles files;
    const std::string made = files.dir.file("ffmpeg.mxf");
    auto r = runProgram(ffmpegArgs(c, "mxf_opatom", made));
    ASSERT_TRUE(r && r->exitCode == 0);
    auto packets = runProgram(ffmpegArgs(c, "rawvideo", "-"));
    ASSERT_TRUE(packets && packets->exitCode == 0);
    const std::string& frames = packets->output;
    ASSERT_EQ(frames.size(), static_cast<size_t>(c.frameBytes * kFrames));
    auto dv = runProgram(ffmpegArgs(c, "dv", "-"));
    ASSERT_TRUE(dv && dv->exitCode == 0);
    ASSERT_EQ(dv->output.size(), frames.size());

    // ffmpeg's own element key is not a camera's: the reader finds no essence.
    {
      MessageScope messages;
      MxfSource src;
      MxfOpenInfo info;
      EXPECT_EQ(openMxf(src, made, info, MxfOpenPurpose::kVideo), kMxfNoEssence);
      EXPECT_EQ(messages.texts().size(), 1u);
    }

    std::string bytes = readFile(made);
    ASSERT_TRUE(rewriteToCameraDvKey(bytes));
    const std::string clip = files.put("0001XY.MXF", bytes);

    MessageScope messages;
    MxfSource src;
    MxfOpenInfo info;
    ASSERT_EQ(openMxf(src, clip, info, MxfOpenPurpose::kVideo), kMxfVideoFile);
    EXPECT_TRUE(messages.texts().empty());
    EXPECT_EQ(info.width, 720);
    EXPECT_EQ(info.height, c.height);
    // ffmpeg leaves the container duration out: count and size come from the essence.
    EXPECT_EQ(info.frameBytes, c.frameBytes);
    EXPECT_EQ(info.duration, kFrames);
    ASSERT_EQ(setUpMxfDecoding(src, info.height, info.width, info.frameBytes), 1);
    EXPECT_EQ(src.formatCode, c.formatCode);

    const ProcessingOptions options;
    std::vector<uint8_t> buf(static_cast<size_t>(kMxfMaxFrameBytes));
    for (int i = 0; i < kFrames; ++i) {
      SCOPED_TRACE(i);
      const int64_t got = readNextMxfFrame(src, options, buf.data(), buf.size());
      ASSERT_EQ(got, c.frameBytes);
      const std::string frame(reinterpret_cast<const char*>(buf.data()), static_cast<size_t>(got));
      const size_t at = static_cast<size_t>(i * c.frameBytes);
      EXPECT_TRUE(frame == frames.substr(at, frame.size()));
      size_t differing = 0;
      for (size_t k = 0; k < frame.size(); ++k)
        if (!muxerBlock(k) && frame[k] != dv->output[at + k]) ++differing;
      EXPECT_EQ(differing, 0u);
    }
    EXPECT_EQ(readNextMxfFrame(src, options, buf.data(), buf.size()), 0);
    EXPECT_FALSE(src.startTimecode.found);  // the encoder writes no timecode pack
    // By number, out of order.
    for (int n : {7, 0, 9, 3}) {
      ASSERT_EQ(readMxfFrame(src, n, buf.data(), buf.size()), c.frameBytes);
      EXPECT_TRUE(
          std::string(reinterpret_cast<const char*>(buf.data()),
                      static_cast<size_t>(c.frameBytes)) ==
          frames.substr(static_cast<size_t>(n * c.frameBytes), static_cast<size_t>(c.frameBytes)))
          << n;
    }
  }
}

}  // namespace
}  // namespace kelvo::test
