// What a DV-AVI output says about its pictures beyond their pixels: the field order in every
// frame, and the same bytes from the same job on the same source, with any timecode or
// recording date in them taken from the source.
#include <gtest/gtest.h>

#include <filesystem>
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
// (first/second field bit 0x40 of the third data byte set: field 2, the lower one, first). The
// interlace bit (0x10) is the output's, in every copy of the pack the frame holds.
TEST(DvOutput, NtscAndPalFramesAreLowerFieldFirstInEveryPack) {
  if (!test::haveFfmpeg()) GTEST_SKIP() << "ffmpeg/ffprobe not installed";
  for (bool pal : {false, true}) {
    for (int deinterlace : {0, 1}) {
      SCOPED_TRACE(testing::Message() << (pal ? "PAL" : "NTSC") << " deinterlace " << deinterlace);
      test::TempDir dir;
      const std::string src = dir.file("in.avi");
      ASSERT_TRUE(test::makeDvAvi(src, 0.2, pal));
      ModeJob job(src, dir.path().string());
      job.options.addGrain = 1;  // every frame is re-encoded
      job.options.deinterlace = deinterlace;
      ASSERT_EQ(convertAviToAvi(job.ctx), 1) << job.messages();
      const AviContents out = readAviContents(job.ctx.outputPath);
      ASSERT_FALSE(out.frames.empty());
      const int want = 0x40 | (deinterlace ? 0 : 0x10);
      for (size_t n = 0; n < out.frames.size(); ++n) {
        int packs = 0;
        forEachSourceControlPack(out.frames[n], pal, [&](size_t at) {
          ++packs;
          EXPECT_EQ(out.frames[n][at + 3] & 0x50, want) << "frame " << n << " pack at " << at;
        });
        EXPECT_GT(packs, 0) << "frame " << n;
      }
      // Another reader agrees.
      const std::string tff = test::runFfprobe({"-select_streams", "v:0", "-show_entries",
                                                "frame=interlaced_frame,top_field_first", "-of",
                                                "default=nw=1", job.ctx.outputPath});
      EXPECT_NE(tff.find(deinterlace ? "interlaced_frame=0" : "interlaced_frame=1"),
                std::string::npos)
          << tff;
      EXPECT_EQ(tff.find("top_field_first=1"), std::string::npos) << tff;
      EXPECT_NE(tff.find("top_field_first=0"), std::string::npos) << tff;
    }
  }
}

// A DV-AVI source whose frames carry a timecode and a recording date and time, as ffmpeg's DV
// muxer writes them.
bool makeTimedDvAvi(const test::TempDir& dir, const std::string& path, bool pal) {
  const std::string dv = dir.file("timed.dv");
  return test::runFfmpeg(
             {"-f",
              "lavfi",
              "-i",
              std::string("testsrc2=size=") + (pal ? "720x576:rate=25" : "720x480:rate=30000/1001"),
              "-f",
              "lavfi",
              "-i",
              "sine=r=48000:f=440",
              "-t",
              "0.4",
              "-c:v",
              "dvvideo",
              "-pix_fmt",
              pal ? "yuv420p" : "yuv411p",
              "-c:a",
              "pcm_s16le",
              "-ac",
              "2",
              "-timecode",
              pal ? "01:02:03:04" : "01:02:03;04",
              "-metadata",
              "creation_time=2024-07-08T10:20:30Z",
              "-f",
              "dv",
              dv}) &&
         test::runFfmpeg({"-i", dv, "-c", "copy", path});
}

// Subcode and auxiliary packs of one header byte, as (position, 5 bytes) in frame order.
std::vector<std::pair<size_t, std::string>> packsOf(const std::vector<uint8_t>& f, bool pal,
                                                    uint8_t id) {
  std::vector<std::pair<size_t, std::string>> found;
  auto take = [&](size_t at) {
    if (f[at] == id) found.emplace_back(at, std::string(f.begin() + at, f.begin() + at + 5));
  };
  for (int s = 0; s < dvSequences(pal); ++s) {
    const size_t seq = static_cast<size_t>(s) * 12000;
    for (int b = 1; b <= 2; ++b)
      for (int k = 0; k < 6; ++k) take(seq + b * 80 + 3 + k * 8 + 3);
    for (int b = 3; b <= 5; ++b)
      for (int i = 0; i < 15; ++i) take(seq + b * 80 + 3 + i * 5);
  }
  return found;
}

TEST(DvOutput, SameJobOnTheSameSourceGivesTheSameBytesWithTheSourcesTime) {
  if (!test::haveFfmpeg()) GTEST_SKIP() << "ffmpeg/ffprobe not installed";
  for (bool pal : {false, true}) {
    SCOPED_TRACE(pal ? "PAL" : "NTSC");
    test::TempDir dir;
    const std::string src = dir.file("in.avi");
    ASSERT_TRUE(makeTimedDvAvi(dir, src, pal));
    std::string outputs[2];
    for (std::string& output : outputs) {
      ModeJob job(src, dir.path().string());
      // (Not grain: its generator is never reseeded, so a second job in one process continues
      // the first one's sequence.)
      job.options.deinterlace = 1;
      job.options.redBoost = 1;
      ASSERT_EQ(convertAviToAvi(job.ctx), 1) << job.messages();
      output = test::readFile(job.ctx.outputPath);
      std::filesystem::remove(job.ctx.outputPath);
    }
    ASSERT_FALSE(outputs[0].empty());
    EXPECT_TRUE(outputs[0] == outputs[1]) << "two runs of one job differ";

    const AviContents in = readAviContents(src);
    test::writeFile(dir.file("out.avi"), outputs[0]);
    const AviContents out = readAviContents(dir.file("out.avi"));
    ASSERT_EQ(out.frames.size(), in.frames.size());
    for (size_t n = 0; n < in.frames.size(); ++n) {
      for (uint8_t id : {uint8_t{0x13}, uint8_t{0x62}, uint8_t{0x63}}) {
        const auto want = packsOf(in.frames[n], pal, id);
        ASSERT_FALSE(want.empty()) << "the source frame has no pack " << int(id);
        EXPECT_EQ(packsOf(out.frames[n], pal, id), want) << "frame " << n << " pack " << int(id);
      }
    }
  }
}

// Red boost in YUV processing raises the Cr byte of every pixel pair: a grey DV picture comes
// out redder, not bluer. This holds only when decoding writes, and encoding reads, Cr where the
// filters look for it (a swap of Cb and Cr on both sides would pass every round trip).
TEST(DvOutput, RedBoostInYuvProcessingMakesTheGreyPictureRed) {
  if (!test::haveFfmpeg()) GTEST_SKIP() << "ffmpeg/ffprobe not installed";
  test::TempDir dir;
  const std::string src = dir.file("grey.avi");
  ASSERT_TRUE(test::runFfmpeg({"-f", "lavfi", "-i", "color=c=0x808080:size=720x480:rate=30000/1001",
                               "-t", "0.1", "-c:v", "dvvideo", "-pix_fmt", "yuv411p", src}));
  const std::string before = test::ffmpegPictures(src);
  ASSERT_FALSE(before.empty());
  auto mean = [](const std::string& bgr, int channel) {
    double sum = 0;
    for (size_t i = channel; i < bgr.size(); i += 3) sum += static_cast<uint8_t>(bgr[i]);
    return sum / (bgr.size() / 3);
  };
  // DV output encodes the 'yuvs' frames; a chosen compressor takes them as B, G, R bitmaps.
  struct Output {
    const char* name;
    FourCC handler;  // zero: DV output
  };
  for (const Output& o : {Output{"DV", FourCC()}, Output{"FFV1", FourCC("FFV1")}}) {
    SCOPED_TRACE(o.name);
    ModeJob job(src, dir.path().string());
    job.options.yuvProcessing = 1;
    job.options.redBoost = 1;
    job.options.redBoostAmount = 40;
    if (!o.handler.isZero()) {
      job.options.userSelectsCompression = 1;
      job.ctx.compressor.handler = o.handler;
    }
    ASSERT_EQ(convertAviToAvi(job.ctx), 1) << job.messages();
    const std::string after = test::ffmpegPictures(job.ctx.outputPath);
    ASSERT_EQ(after.size(), before.size());
    // Cr + 40 gives about R + 64 and G - 32 and leaves B alone; Cb + 40 would give B + 80.
    EXPECT_GT(mean(after, 2) - mean(before, 2), 45) << "red";
    EXPECT_LT(mean(after, 1) - mean(before, 1), -20) << "green";
    EXPECT_NEAR(mean(after, 0), mean(before, 0), 8) << "blue";
  }
}

}  // namespace
}  // namespace kelvo
