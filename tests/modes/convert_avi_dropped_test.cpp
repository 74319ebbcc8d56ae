// A DV source with empty video chunks (frames a capture dropped): each repeats the picture
// before it, whichever decode thread gets it, and the frames around them keep their own.
#include <gtest/gtest.h>

#include <string>

#include "modes/convert_avi.h"
#include "tests/modes/modes_fixtures.h"
#include "tests/support/avi_bytes.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

TEST(ConvertAviDropped, EmptyDvChunksRepeatThePictureBefore) {
  if (!test::haveFfmpeg()) GTEST_SKIP() << "ffmpeg/ffprobe not installed";
  test::TempDir dir;
  const std::string made = dir.file("ntsc.avi");
  ASSERT_TRUE(test::makeDvAvi(made, 0.4));
  const test::AviContents in = test::readAviContents(made);
  ASSERT_GE(in.frames.size(), 10u);

  test::AviSpec desc;
  desc.audioStream = false;
  for (size_t i = 0; i < 10; ++i)
    desc.frames.emplace_back(
        i == 3 || i == 4 ? std::string() : std::string(in.frames[i].begin(), in.frames[i].end()));
  const std::string src = dir.file("dropped.avi");
  test::writeFile(src, test::buildAvi(desc));
  test::ModeJob job(src, dir.path().string());
  ASSERT_EQ(convertAviToAvi(job.ctx), 1) << job.messages();

  const std::string pictures = test::ffmpegPictures(job.ctx.outputPath);
  const size_t bytes = 720 * 480 * 3;
  ASSERT_EQ(pictures.size(), 10 * bytes);
  const auto picture = [&](size_t i) { return pictures.substr(i * bytes, bytes); };
  EXPECT_TRUE(picture(3) == picture(2));
  EXPECT_TRUE(picture(4) == picture(2));
  EXPECT_FALSE(picture(5) == picture(4));
  EXPECT_FALSE(picture(2) == picture(1));
}

}  // namespace
}  // namespace kelvo
