// Damaged AVI sources: refused as a whole without salvage, their whole frames converted with
// it; and sources that fail alone fail the same way after another file was converted.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "modes/convert_avi.h"
#include "tests/modes/modes_fixtures.h"
#include "tests/support/avi_bytes.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

using test::AviContents;
using test::ModeJob;
using test::readAviContents;

// n DV frames made by the ffmpeg CLI (its raw DV stream cut into frames); empty on failure.
std::vector<std::string> dvFrames(int n, bool pal) {
  const auto r = test::runProgram(
      {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-f", "lavfi", "-i",
       pal ? "testsrc2=size=720x576:rate=25" : "testsrc2=size=720x480:rate=30000/1001", "-frames:v",
       std::to_string(n), "-c:v", "dvvideo", "-pix_fmt", pal ? "yuv420p" : "yuv411p", "-f", "dv",
       "-"});
  const size_t frameBytes = pal ? 144000 : 120000;
  std::vector<std::string> frames;
  if (!r || r->exitCode != 0 || r->output.size() != frameBytes * n) return frames;
  for (int i = 0; i < n; ++i) frames.push_back(r->output.substr(i * frameBytes, frameBytes));
  return frames;
}

// A DV-AVI of the given frames with 1601 sample frames of sound before each.
test::AviSpec dvSpec(const std::vector<std::string>& frames, bool pal) {
  test::AviSpec d;
  d.frames = frames;
  for (size_t i = 0; i < frames.size(); ++i) d.audio.push_back(test::patternBytes(6404, 50 + i));
  if (pal) {
    d.height = 576;
    d.rate = 25;
    d.scale = 1;
    d.imageSize = 144000;
    d.suggestedBufferSize = 144000;
  }
  return d;
}

class ConvertAviDamageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!test::haveFfmpeg()) return;
    ntsc_ = new std::vector<std::string>(dvFrames(kFrames, false));
    pal_ = new std::vector<std::string>(dvFrames(3, true));
  }
  static void TearDownTestSuite() {
    delete ntsc_;
    delete pal_;
    ntsc_ = pal_ = nullptr;
  }
  void SetUp() override {
    if (!test::haveFfmpeg()) GTEST_SKIP() << "ffmpeg/ffprobe not installed";
    ASSERT_EQ(ntsc_->size(), static_cast<size_t>(kFrames)) << "could not make the DV frames";
    ASSERT_EQ(pal_->size(), 3u) << "could not make the DV frames";
  }
  static constexpr int kFrames = 12;
  static std::vector<std::string>* ntsc_;
  static std::vector<std::string>* pal_;
};

std::vector<std::string>* ConvertAviDamageTest::ntsc_ = nullptr;
std::vector<std::string>* ConvertAviDamageTest::pal_ = nullptr;

void patch32(std::string& bytes, size_t pos, uint32_t v) { bytes.replace(pos, 4, test::le32(v)); }

// Each damage refused without salvage, and converted up to the damage with it: the output holds
// the whole frames before it and their sound, no more.
TEST_F(ConvertAviDamageTest, SalvageKeepsTheWholeFramesUpToTheDamage) {
  test::AviLayout lay;
  const test::AviSpec intact = dvSpec(*ntsc_, false);
  const std::string whole = test::buildAvi(intact, &lay);

  test::AviSpec uncounted = intact;
  uncounted.mainTotalFrames = 0;
  test::AviSpec shortLast = intact;
  shortLast.frames.back().resize(50000);
  test::AviSpec hugeCount = intact;
  hugeCount.mainTotalFrames = 930000000;
  // A capture whose writer stopped before patching anything: sizes and counts left as
  // placeholders, no index, the data cut inside frame 5.
  test::AviSpec stopped = intact;
  stopped.mainTotalFrames = 0;
  stopped.withIdx1 = false;
  test::AviLayout stoppedLay;
  std::string capture = test::buildAvi(stopped, &stoppedLay);
  patch32(capture, 4, 0xFFFFFFFF);
  patch32(capture, stoppedLay.moviDataStart - 8, 0xFFFFFFFF);
  capture.resize(stoppedLay.framePayloads[5] + 70000);

  const std::string cutText =
      "error: Get AVI frame error\nPossible problem: movie file corrupted\n";
  const std::string zeroText = "notice: Error: Zero-length Movie\n";
  struct Case {
    const char* what;
    std::string bytes;
    std::string refusal;  // the messages without salvage (no output is made)
    uint32_t kept;        // frames with salvage
    const char* notice;   // the notice with salvage; empty for none
  } cases[] = {
      {"intact", whole, "", kFrames, ""},
      {"cut inside frame 8", whole.substr(0, lay.framePayloads[8] + 5000), cutText, 8,
       "Salvaged 8 whole frames up to the damage (the header names 12 frames)"},
      {"header frame count 0", test::buildAvi(uncounted), zeroText, kFrames,
       "Salvaged 12 whole frames up to the damage (the header names 0 frames)"},
      {"writer stopped short", capture, zeroText, 5,
       "Salvaged 5 whole frames up to the damage (the header names 0 frames)"},
      {"short last DV frame", test::buildAvi(shortLast),
       "error: DecompressImage Error, Possible problem: Codec not installed\n, err# ", 11,
       "Salvaged 11 whole frames up to the damage (the header names 12 frames)"},
      {"frame count beyond the file", test::buildAvi(hugeCount), cutText, kFrames,
       "Salvaged 12 whole frames up to the damage (the header names 930000000 frames)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool salvage : {false, true}) {
      SCOPED_TRACE(salvage ? "with salvage" : "without salvage");
      test::TempDir dir;
      const std::string src = dir.file("capture.avi");
      test::writeFile(src, c.bytes);
      ModeJob job(src, dir.path().string());
      job.job.salvageDamaged = salvage ? 1 : 0;
      const int result = convertAviToAvi(job.ctx);
      if (!salvage && !c.refusal.empty()) {
        EXPECT_EQ(result, 0);
        EXPECT_EQ(job.messages().substr(0, c.refusal.size()), c.refusal) << job.messages();
        if (std::string(c.what) == "frame count beyond the file") {
          EXPECT_FALSE(std::filesystem::exists(job.ctx.outputPath)) << "refused before writing";
        }
        continue;
      }
      ASSERT_EQ(result, 1) << job.messages();
      EXPECT_EQ(job.job.jobFailed, 0);
      const std::string notice =
          salvage && *c.notice ? std::string("notice: ") + c.notice + "\nPress OK to continue.\n"
                               : "";
      EXPECT_EQ(job.messages(), notice);
      const AviContents out = readAviContents(job.ctx.outputPath);
      ASSERT_EQ(out.openResult, 0);
      EXPECT_EQ(out.frameCount, c.kept);
      EXPECT_EQ(out.frames.size(), c.kept);
      // The sound of the kept frames, no more and no less.
      std::string sound;
      for (uint32_t i = 0; i < c.kept; ++i) sound += intact.audio[i];
      EXPECT_EQ(std::string(out.audio.begin(), out.audio.end()), sound);
      const std::string probe =
          test::runFfprobe({"-count_frames", "-select_streams", "v:0", "-show_entries",
                            "stream=nb_read_frames", "-of", "default=nw=1", job.ctx.outputPath});
      EXPECT_EQ(probe, "nb_read_frames=" + std::to_string(c.kept) + "\n");
    }
  }
}

// A source that fails alone fails the same way after a PAL file was converted with the same
// reader; one that converts alone gives the same output.
TEST_F(ConvertAviDamageTest, EachFileConvertsAsItDoesAlone) {
  const std::string pal = test::buildAvi(dvSpec(*pal_, true));
  const std::string frame = test::chunk("00dc", (*ntsc_)[0]);
  using test::chunk;
  using test::le32;
  using test::list;
  using test::riff;
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"main header of 8 bytes",
       riff("AVI ", list("hdrl", chunk("avih", le32(33367) + le32(0)) +
                                     list("strl", test::strh("vids", "dvsd", 1001, 30000))) +
                        list("movi", frame + frame))},
      {"no header list", riff("AVI ", list("movi", frame + frame))},
      {"stream header of 8 bytes",
       riff("AVI ",
            list("hdrl", test::avih(2, 720, 480) + list("strl", chunk("strh", "vids    "))) +
                list("movi", frame + frame))},
      {"an NTSC file",
       test::buildAvi(dvSpec(std::vector<std::string>(ntsc_->begin(), ntsc_->begin() + 3), false))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    const std::string second = dir.file("second.avi");
    test::writeFile(second, c.bytes);
    const std::string first = dir.file("pal.avi");
    test::writeFile(first, pal);

    ModeJob alone(second, dir.path().string());
    const int aloneResult = convertAviToAvi(alone.ctx);
    const std::string aloneMessages = alone.messages();
    const AviContents aloneOut = readAviContents(alone.ctx.outputPath);
    std::filesystem::remove(alone.ctx.outputPath);

    ModeJob batch(first, dir.path().string());
    ASSERT_EQ(convertAviToAvi(batch.ctx), 1) << batch.messages();
    std::filesystem::remove(batch.ctx.outputPath);
    batch.sink.entries.clear();
    batch.job.jobFailed = 0;
    batch.ctx.moviePath = second;
    EXPECT_EQ(convertAviToAvi(batch.ctx), aloneResult);
    EXPECT_EQ(batch.messages(), aloneMessages);
    const AviContents batchOut = readAviContents(batch.ctx.outputPath);
    EXPECT_EQ(batchOut.openResult, aloneOut.openResult);
    EXPECT_EQ(batchOut.width, aloneOut.width);
    EXPECT_EQ(batchOut.height, aloneOut.height);
    EXPECT_EQ(batchOut.frames.size(), aloneOut.frames.size());
  }
}

}  // namespace
}  // namespace kelvo
