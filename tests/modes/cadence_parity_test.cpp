// The field order a movie states reaches the loops, and the cadence detector is handed the parity
// flag that makes it compare that field first.
#include "modes/cadence_parity.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filters/cadence.h"
#include "modes/mov_movie_reader.h"
#include "tests/modes/modes_fixtures.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

TEST(CadenceParity, MoviesStateTheirFieldOrderDvKeepsItsOwn) {
  if (!test::haveFfmpeg()) GTEST_SKIP() << "ffmpeg is not available";
  struct Case {
    const char* name;
    std::vector<std::string> video;  // ffmpeg's video output options
    FieldOrder expected;
  };
  const std::vector<std::string> raw{"-vf",      "scale=64:48", "-c:v",   "rawvideo",
                                     "-pix_fmt", "uyvy422",     "-tag:v", "2vuy"};
  auto with = [](std::vector<std::string> a, std::vector<std::string> b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const Case cases[] = {
      {"upper first", with(raw, {"-field_order", "tt"}), FieldOrder::UpperFirst},
      {"lower first", with(raw, {"-field_order", "bb"}), FieldOrder::LowerFirst},
      // Stored upper field first, shown lower field first: the order shown is what counts.
      {"lower shown first", with(raw, {"-field_order", "tb"}), FieldOrder::LowerFirst},
      // ffmpeg's own 'fiel' of one field: whole frames, which the loops weave by the width rule.
      {"progressive", raw, FieldOrder::Progressive},
      // NTSC DV is lower field first whatever the file's atom says.
      {"dv flagged upper first",
       {"-c:v", "dvvideo", "-pix_fmt", "yuv411p", "-flags", "+ilme+ildct", "-top", "1",
        "-field_order", "tt"},
       FieldOrder::LowerFirst},
  };
  test::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file("clip.mov");
    std::vector<std::string> args{
        "-f", "lavfi", "-i", "testsrc2=size=720x480:rate=30000/1001", "-frames:v", "2"};
    args.insert(args.end(), c.video.begin(), c.video.end());
    args.insert(args.end(), {"-f", "mov", path});
    ASSERT_TRUE(test::runFfmpeg(args));
    MovMovieReader reader;
    ASSERT_EQ(reader.open(path), "");
    EXPECT_EQ(reader.format().fieldOrder, c.expected);
    reader.close();
  }
}

TEST(CadenceParity, TheDetectorComparesTheFieldShownFirst) {
  struct Case {
    FieldOrder order;
    int width;
    int scanParity;  // 0 = even rows (upper field), 1 = odd rows
  };
  const Case cases[] = {
      {FieldOrder::LowerFirst, 720, 1},  {FieldOrder::UpperFirst, 720, 0},
      {FieldOrder::Unknown, 720, 1},     {FieldOrder::UpperFirst, 1920, 0},
      {FieldOrder::LowerFirst, 1920, 1}, {FieldOrder::Unknown, 1920, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "order " << static_cast<int>(c.order) << " width " << c.width);
    EXPECT_EQ(cadenceScanParity(c.width, cadenceParityFlag(c.order, c.width)), c.scanParity);
  }
  // DV and HD as the detector has always seen them.
  EXPECT_EQ(cadenceParityFlag(FieldOrder::LowerFirst, 720), kCadenceParityMovie);
  EXPECT_EQ(cadenceParityFlag(FieldOrder::UpperFirst, 1920), kCadenceParityMovie);
}

}  // namespace
}  // namespace kelvo
