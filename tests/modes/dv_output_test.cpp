// What a DV-AVI output says about its pictures beyond their pixels: the field order in every
// frame.
#include <gtest/gtest.h>

#include <string>

#include "modes/convert_avi.h"
#include "modes/dv_audio_blocks.h"
#include "tests/modes/modes_fixtures.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

using test::AviContents;
using test::ModeJob;
using test::readAviContents;

// Every video source-control pack (header 0x61) of one DV frame: DIF blocks 3 to 5 of each
// sequence, 15 packs each. Calls f(position of the pack).
template <typename F>
void forEachSourceControlPack(const std::vector<uint8_t>& frame, bool pal, F f) {
  for (int s = 0; s < dvSequences(pal); ++s)
    for (int b = 3; b <= 5; ++b)
      for (int i = 0; i < 15; ++i) {
        const size_t at = static_cast<size_t>(s) * 12000 + b * 80 + 3 + i * 5;
        if (frame[at] == 0x61) f(at);
      }
}

// NTSC and PAL DV are both lower field first; the frame says so in its source-control packs
// (first/second field bit 0x40 of the third data byte set: field 2, the lower one, first).
TEST(DvOutput, NtscAndPalFramesAreLowerFieldFirst) {
  if (!test::haveFfmpeg()) GTEST_SKIP() << "ffmpeg/ffprobe not installed";
  for (bool pal : {false, true}) {
    SCOPED_TRACE(pal ? "PAL" : "NTSC");
    test::TempDir dir;
    const std::string src = dir.file("in.avi");
    ASSERT_TRUE(test::makeDvAvi(src, 0.2, pal));
    ModeJob job(src, dir.path().string());
    job.options.addGrain = 1;  // every frame is re-encoded, and stays interlaced
    ASSERT_EQ(convertAviToAvi(job.ctx), 1) << job.messages();
    const AviContents out = readAviContents(job.ctx.outputPath);
    ASSERT_FALSE(out.frames.empty());
    for (size_t n = 0; n < out.frames.size(); ++n) {
      int packs = 0;
      forEachSourceControlPack(out.frames[n], pal, [&](size_t at) {
        ++packs;
        EXPECT_EQ(out.frames[n][at + 3] & 0x50, 0x50) << "frame " << n << " pack at " << at;
      });
      EXPECT_GT(packs, 0) << "frame " << n;
    }
    // Another reader agrees.
    const std::string tff = test::runFfprobe({"-select_streams", "v:0", "-show_entries",
                                              "frame=interlaced_frame,top_field_first", "-of",
                                              "default=nw=1", job.ctx.outputPath});
    EXPECT_NE(tff.find("interlaced_frame=1"), std::string::npos) << tff;
    EXPECT_EQ(tff.find("top_field_first=1"), std::string::npos) << tff;
    EXPECT_NE(tff.find("top_field_first=0"), std::string::npos) << tff;
  }
}

}  // namespace
}  // namespace kelvo
