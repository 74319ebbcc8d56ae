// The 24P editing loop on DV-AVI files that ffmpeg telecined, through the AVI reader and writer:
// 3:2 removal gives each film frame back once and in order, the first included, and
// 2:3:3:2 removal writes only the source's own DV frames; the output keeps the source's sound
// chunks, whole, and is read back by our reader. Two-pass removal reads the file twice. Slow
// motion under DV's own noise is where a group's scores are closest: the first group, whose
// slot 0 repeats frame 0, must not take that repeat for the cadence.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "modes/process_pulldown.h"
#include "platform/movie/image_codec.h"
#include "tests/modes/modes_fixtures.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

using Bytes = std::vector<uint8_t>;
constexpr size_t kPictureBytes = 720 * 480 * 3;

// A 60i DV-AVI with the given pulldown pattern from `films` 23.976 frames of a moving pattern,
// and those progressive frames as ffmpeg decodes them (B, G, R rows).
bool makeTelecined(const std::string& path, const std::string& pattern, int films, std::string& progressive) {
  const std::string source = "testsrc2=size=720x480:rate=24000/1001";
  if (!test::runFfmpeg({"-f", "lavfi", "-i", source, "-f", "lavfi", "-i", "sine=r=48000:f=440", "-frames:v",
                        std::to_string(films * 5 / 4), "-vf", "telecine=first_field=bottom:pattern=" + pattern, "-c:v",
                        "dvvideo", "-pix_fmt", "yuv411p", "-c:a", "pcm_s16le", "-ac", "2", "-shortest", path}))
    return false;
  const auto r = test::runProgram({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-f", "lavfi", "-i",
                                   source, "-frames:v", std::to_string(films), "-f", "rawvideo", "-pix_fmt", "bgr24",
                                   "-"});
  if (!r || r->exitCode != 0) return false;
  progressive = r->output;
  return true;
}

// Mean absolute byte difference of the rows of one parity of two pictures.
double fieldDifference(const char* a, const char* b, int parity) {
  constexpr size_t kRow = 720 * 3;
  uint64_t sum = 0;
  for (size_t r = static_cast<size_t>(parity); r < 480; r += 2)
    for (size_t i = r * kRow; i < (r + 1) * kRow; ++i)
      sum += static_cast<uint64_t>(std::abs(static_cast<int>(static_cast<uint8_t>(a[i])) - static_cast<uint8_t>(b[i])));
  return static_cast<double>(sum) / (kPictureBytes / 2);
}

// The film frame nearest to each field of picture: one number for a whole film frame, two
// for a frame woven from two.
std::set<int> nearestFilmFrames(const char* picture, const std::string& film, int films) {
  std::set<int> nearest;
  for (int parity = 0; parity < 2; ++parity) {
    int best = -1;
    double bestDiff = 1e9;
    for (int f = 0; f < films; ++f) {
      const double d = fieldDifference(picture, film.data() + f * kPictureBytes, parity);
      if (d < bestDiff) bestDiff = d, best = f;
    }
    nearest.insert(best);
  }
  return nearest;
}

// Runs one removal of src into out; the messages (empty when none).
std::string removePulldown(const std::string& src, const std::string& out, const std::string& folder,
                           void (*set)(ProcessingOptions&)) {
  test::ModeJob mj(src, folder);
  allocateFrameStores(mj.frames);
  set(mj.options);
  mj.source.sourceIsAvi = 1;
  mj.ctx.aviOutput.form = AviOutputForm::DvAvi;
  mj.ctx.aviOutput.codecType = kCodecDvNtsc;
  mj.ctx.aviOutput.width = 720;
  mj.ctx.aviOutput.height = 480;
  mj.ctx.sound.readerPasses = true;
  mj.ctx.sound.outputAudioRate = 48000;
  mj.job.outputTimeScale = 2997;
  mj.job.outputFrameDuration = 125;
  EXPECT_EQ(mj.reader.open(src), "");
  EXPECT_EQ(mj.reader.check(false), "");
  const MovieFormat& format = mj.reader.format();
  MovieOutputSpec plan;
  plan.form = MovieOutputForm::Dv;
  plan.width = format.width;
  plan.height = format.height;
  plan.rate = 2997;
  plan.scale = 125;
  plan.frameCount = static_cast<uint32_t>(mj.reader.frameCount() * 4 / 5);
  plan.sound = format.sound;
  EXPECT_TRUE(mj.movieWriter.begin(out, plan));
  EXPECT_EQ(processPulldown(mj.ctx, format.height, format.width), 1);
  EXPECT_TRUE(mj.movieWriter.finish());
  mj.reader.close();
  return mj.messages();
}

TEST(PulldownAvi, ThreeTwoRemovalGivesEveryFilmFrameBackOnceInOrder) {
  if (!test::haveFfmpeg()) GTEST_SKIP() << "ffmpeg/ffprobe not installed";
  test::TempDir dir;
  const std::string src = dir.file("clip.avi");
  std::string film;
  constexpr int kFilms = 16;
  ASSERT_TRUE(makeTelecined(src, "23", kFilms, film));
  ASSERT_EQ(film.size(), kFilms * kPictureBytes);
  const test::AviContents in = test::readAviContents(src);
  ASSERT_EQ(in.frames.size(), 20u);

  struct Case {
    const char* name;
    void (*set)(ProcessingOptions&);
  };
  for (const Case c : {Case{"one pass", [](ProcessingOptions& o) { o.remove32 = 1; }},
                       Case{"two passes", [](ProcessingOptions& o) { o.remove32 = 1, o.twoPassRemoval = 1; }}}) {
    SCOPED_TRACE(c.name);
    const std::string out = dir.file(std::string(c.name) + ".avi");
    EXPECT_EQ(removePulldown(src, out, dir.path().string(), c.set), "");
    const test::AviContents made = test::readAviContents(out);
    ASSERT_EQ(made.openResult, 0);
    EXPECT_TRUE(made.isDv);
    ASSERT_EQ(made.frames.size(), 16u);
    EXPECT_TRUE(made.audio == in.audio);

    // Both fields of each output picture are nearest to the film frame of its own number: no
    // film frame lost, repeated or woven with another.
    const std::string pictures = test::ffmpegPictures(out);
    ASSERT_EQ(pictures.size(), 16 * kPictureBytes);
    for (int i = 0; i < 16; ++i)
      EXPECT_EQ(nearestFilmFrames(pictures.data() + i * kPictureBytes, film, kFilms), std::set<int>{i}) << i;
  }
  // The telecined source itself has woven frames, which the measure sees.
  const std::string source = test::ffmpegPictures(src);
  EXPECT_EQ(nearestFilmFrames(source.data() + 2 * kPictureBytes, film, kFilms).size(), 2u);
}

TEST(PulldownAvi, TwoThreeThreeTwoRemovalWritesOnlyTheSourcesDvFrames) {
  if (!test::haveFfmpeg()) GTEST_SKIP() << "ffmpeg/ffprobe not installed";
  test::TempDir dir;
  const std::string src = dir.file("clip.avi");
  std::string film;
  ASSERT_TRUE(makeTelecined(src, "2332", 16, film));
  const test::AviContents in = test::readAviContents(src);
  ASSERT_EQ(in.frames.size(), 20u);
  const std::string out = dir.file("out.avi");
  EXPECT_EQ(removePulldown(src, out, dir.path().string(), [](ProcessingOptions& o) { o.remove2332 = 1; }), "");
  const test::AviContents made = test::readAviContents(out);
  ASSERT_EQ(made.openResult, 0);
  ASSERT_EQ(made.frames.size(), 16u);
  EXPECT_TRUE(made.audio == in.audio);
  // Byte for byte source frames, each taken once, in the source's order, the mixed ones left out.
  std::vector<int> taken;
  for (const Bytes& f : made.frames) {
    int at = -1;
    for (size_t j = 0; j < in.frames.size() && at < 0; ++j)
      if (f == in.frames[j]) at = static_cast<int>(j);
    taken.push_back(at);
  }
  EXPECT_EQ(taken, (std::vector<int>{0, 1, 3, 4, 5, 6, 8, 9, 10, 11, 13, 14, 15, 16, 18, 19}));
}

}  // namespace
}  // namespace kelvo
