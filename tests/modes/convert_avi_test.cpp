// Whole AVI-to-AVI jobs on small files made by the ffmpeg CLI, read back by our AVI reader and
// by ffprobe.
#include "modes/convert_avi.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "modes/dv_audio_blocks.h"
#include "tests/modes/modes_fixtures.h"
#include "tests/support/avi_bytes.h"
#include "tests/support/riff_chunks.h"
#include "tests/support/samples.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

using test::AviContents;
using test::ModeJob;
using test::readAviContents;

// A camera's own DV, with its audio blocks, from the shared samples.
const char* const kCameraSample = "dvtoolbox_sony_good_quality.dv";

// Inputs made once for the whole suite; camera.avi only when its sample is there (the tests that
// use it skip without it).
class ConvertAviTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!test::haveFfmpeg()) return;
    dir_ = new test::TempDir();
    const auto f = [](const char* name) { return dir_->file(name); };
    made_ = test::makeDvAvi(f("ntsc.avi"), 1.0) &&
            test::makeCodecAvi(f("rgb.avi"), "rawvideo", "320x240", 12, {"-pix_fmt", "bgr24"});
    if (made_ && test::missingSample(kCameraSample).empty())
      made_ =
          test::runFfmpeg({"-i", test::samplePath(kCameraSample), "-c", "copy", f("camera.avi")});
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override {
    if (!test::haveFfmpeg()) GTEST_SKIP() << "ffmpeg/ffprobe not installed";
    ASSERT_TRUE(made_) << "could not make the test inputs";
    work_ = std::make_unique<test::TempDir>();
  }
  static std::string input(const char* name) { return dir_->file(name); }
  std::string folder() const { return work_->path().string(); }

  // Copies an input into this test's own folder, so the output lands beside it.
  std::string localCopy(const char* name) {
    const std::string to = work_->file(name);
    std::filesystem::copy_file(input(name), to, std::filesystem::copy_options::overwrite_existing);
    return to;
  }

  void checkDeinterlacedDvAvi(int yuv);

  static test::TempDir* dir_;
  static bool made_;
  std::unique_ptr<test::TempDir> work_;
};

test::TempDir* ConvertAviTest::dir_ = nullptr;
bool ConvertAviTest::made_ = false;

std::string probe(const std::string& path, const std::string& entries) {
  return test::runFfprobe({"-count_frames", "-select_streams", "v:0", "-show_entries", entries, "-of",
                           "default=noprint_wrappers=1", path});
}

TEST_F(ConvertAviTest, DeinterlacedDvAviKeepsFramesSizeAndSound) {
  for (int yuv : {0, 1}) {
    SCOPED_TRACE(yuv ? "YUV processing" : "RGB processing");
    checkDeinterlacedDvAvi(yuv);
  }
}

void ConvertAviTest::checkDeinterlacedDvAvi(int yuv) {
  const std::string src = localCopy("ntsc.avi");
  ModeJob job(src, folder());
  job.options.deinterlace = 1;
  job.options.yuvProcessing = yuv;
  ASSERT_EQ(convertAviToAvi(job.ctx), 1) << job.messages();
  EXPECT_EQ(job.job.jobFailed, 0) << job.messages();
  EXPECT_EQ(job.ctx.outputPath, folder() + "/newmovie.avi");

  const AviContents in = readAviContents(src);
  const AviContents out = readAviContents(job.ctx.outputPath);
  ASSERT_EQ(out.openResult, 0);
  EXPECT_TRUE(out.isDv);
  EXPECT_EQ(out.width, 720u);
  EXPECT_EQ(out.height, 480u);
  EXPECT_EQ(out.frameCount, in.frameCount);
  ASSERT_EQ(out.frames.size(), in.frames.size());
  for (const auto& f : out.frames) ASSERT_EQ(f.size(), 120000u);
  ASSERT_FALSE(in.audio.empty());
  EXPECT_TRUE(out.audio == in.audio) << "audio bytes differ: " << out.audio.size() << " vs " << in.audio.size();

  // A second reader agrees.
  const std::string info = probe(job.ctx.outputPath, "stream=codec_name,width,height,nb_read_frames");
  EXPECT_NE(info.find("codec_name=dvvideo"), std::string::npos) << info;
  EXPECT_NE(info.find("width=720"), std::string::npos) << info;
  EXPECT_NE(info.find("nb_read_frames=" + std::to_string(in.frames.size())), std::string::npos) << info;

  // The deinterlaced frames say they are progressive (the pack of sequence 1 at 248 and of
  // sequence 0 at 453).
  const uint8_t* first = out.frames[0].data();
  for (size_t pos : {size_t{12248}, size_t{453}}) {
    ASSERT_EQ(first[pos], 0x61) << pos;
    EXPECT_EQ(first[pos + 3] & 0x10, 0) << pos;
  }
  EXPECT_EQ(in.frames[0][12251] & 0x10, 0x10);
  // The source is not touched.
  EXPECT_TRUE(test::readFile(src) == test::readFile(input("ntsc.avi")));
}

TEST_F(ConvertAviTest, AudioBlocksInsideDvFramesSurviveTheReencode) {
  KELVO_SKIP_WITHOUT_SAMPLE(kCameraSample);
  const std::string src = localCopy("camera.avi");
  ModeJob job(src, folder());
  job.options.addGrain = 1;  // the pictures change, the sound must not
  ASSERT_EQ(convertAviToAvi(job.ctx), 1) << job.messages();

  const AviContents in = readAviContents(src);
  const AviContents out = readAviContents(job.ctx.outputPath);
  ASSERT_EQ(in.frames.size(), 5u);
  ASSERT_EQ(out.frames.size(), in.frames.size());
  for (size_t n = 0; n < in.frames.size(); ++n) {
    const auto& a = in.frames[n];
    const auto& b = out.frames[n];
    ASSERT_EQ(b.size(), 120000u);
    EXPECT_NE(a, b) << "frame " << n << " was not re-encoded";
    for (int s = 0; s < 10; ++s)
      for (int k = 0; k < 9; ++k) {
        const size_t pos = s * 12000 + 480 + k * 1280;
        ASSERT_TRUE(std::equal(a.begin() + pos, a.begin() + pos + 80, b.begin() + pos))
            << "frame " << n << " sequence " << s << " audio block " << k;
      }
  }
  // ffmpeg finds the sound inside the new frames as well.
  const std::string audio = test::runFfprobe({"-select_streams", "a:0", "-show_entries",
                                              "stream=codec_name", "-of", "csv=p=0",
                                              job.ctx.outputPath});
  EXPECT_NE(audio.find("pcm_s16le"), std::string::npos) << audio;
}

TEST_F(ConvertAviTest, UncompressedSourceGivesTheSamePixelsBack) {
  const std::string src = localCopy("rgb.avi");
  ModeJob job(src, folder());
  ASSERT_EQ(convertAviToAvi(job.ctx), 1) << job.messages();
  // 320 x 240 is no DV size: the job warns and writes uncompressed RGB.
  EXPECT_NE(job.messages().find("Warning: Frame size does not appear to be HD, DV-PAL or DV-NTSC"),
            std::string::npos);
  EXPECT_EQ(job.job.jobFailed, 0);

  const AviContents in = readAviContents(src);
  const AviContents out = readAviContents(job.ctx.outputPath);
  ASSERT_EQ(out.openResult, 0);
  EXPECT_TRUE(out.isUncompressed);
  EXPECT_EQ(out.width, 320u);
  ASSERT_EQ(out.frames.size(), 12u);
  ASSERT_EQ(in.frames.size(), 12u);
  for (size_t n = 0; n < out.frames.size(); ++n) EXPECT_TRUE(out.frames[n] == in.frames[n]) << "frame " << n;
  EXPECT_TRUE(out.audio == in.audio);
  const std::string info = probe(job.ctx.outputPath, "stream=codec_name,nb_read_frames");
  EXPECT_NE(info.find("nb_read_frames=12"), std::string::npos) << info;
  // The source stores its rows top-down, the output bottom-up: another decoder shows both the
  // same way up.
  const std::string shown = test::ffmpegPictures(src);
  ASSERT_EQ(shown.size(), 12u * 320 * 240 * 3);
  EXPECT_TRUE(test::ffmpegPictures(job.ctx.outputPath) == shown) << "the output is upside down";
}

TEST_F(ConvertAviTest, CompressedSourceIsDecodedThroughItsCodec) {
  // The compressed source is an FFV1 AVI written by a first job.
  const std::string src = work_->file("ffv1.avi");
  {
    ModeJob make(localCopy("rgb.avi"), folder());
    make.options.userSelectsCompression = 1;
    make.ctx.compressor.handler = FourCC("FFV1");
    ASSERT_EQ(convertAviToAvi(make.ctx), 1) << make.messages();
    std::filesystem::rename(make.ctx.outputPath, src);
  }
  const AviContents compressed = readAviContents(src);
  ASSERT_FALSE(compressed.isDv);
  ASSERT_FALSE(compressed.isUncompressed);

  ModeJob job(src, folder());
  ASSERT_EQ(convertAviToAvi(job.ctx), 1) << job.messages();
  const AviContents raw = readAviContents(input("rgb.avi"));
  const AviContents out = readAviContents(job.ctx.outputPath);
  EXPECT_TRUE(out.isUncompressed);
  ASSERT_EQ(out.frames.size(), raw.frames.size());
  // FFV1 is lossless: the frames are those the FFV1 file was made from.
  for (size_t n = 0; n < out.frames.size(); ++n) EXPECT_TRUE(out.frames[n] == raw.frames[n]) << "frame " << n;
  EXPECT_TRUE(out.audio == raw.audio);
}

TEST_F(ConvertAviTest, FfmpegMadeFfv1SourceWithOddChunksConverts) {
  // The ffmpeg muxer pads odd-sized chunks; bgr0 keeps FFV1 exact through both decoders.
  const std::string src = work_->file("made.avi");
  ASSERT_TRUE(test::makeCodecAvi(src, "ffv1", "320x240", 12, {"-pix_fmt", "bgr0"}));
  const AviContents in = readAviContents(src);
  ASSERT_EQ(in.frames.size(), 12u);
  size_t odd = 0;
  for (const auto& f : in.frames) odd += f.size() % 2;
  ASSERT_GT(odd, 0u) << "no odd-sized frame to pad";

  ModeJob job(src, folder());
  ASSERT_EQ(convertAviToAvi(job.ctx), 1) << job.messages();
  EXPECT_EQ(job.job.jobFailed, 0) << job.messages();
  const AviContents out = readAviContents(job.ctx.outputPath);
  EXPECT_TRUE(out.isUncompressed);
  EXPECT_EQ(out.frames.size(), 12u);
  EXPECT_TRUE(out.audio == in.audio);
  const std::string shown = test::ffmpegPictures(src);
  ASSERT_EQ(shown.size(), 12u * 320 * 240 * 3);
  EXPECT_TRUE(test::ffmpegPictures(job.ctx.outputPath) == shown) << "ffmpeg shows other pictures";
}

TEST_F(ConvertAviTest, UserChosenCompressorWritesItsFormat) {
  const std::string src = localCopy("rgb.avi");
  ModeJob job(src, folder());
  job.options.userSelectsCompression = 1;
  job.ctx.compressor.handler = FourCC("FFV1");
  ASSERT_EQ(convertAviToAvi(job.ctx), 1) << job.messages();
  const std::string info = probe(job.ctx.outputPath, "stream=codec_name,width,nb_read_frames");
  EXPECT_NE(info.find("codec_name=ffv1"), std::string::npos) << info;
  EXPECT_NE(info.find("nb_read_frames=12"), std::string::npos) << info;
  // FFV1 is lossless: ffmpeg decodes the pictures it decodes from the source, the same way up.
  // (Both are compared as ffmpeg's top-down pictures: the raw source stores its rows top-down.)
  const std::string shown = test::ffmpegPictures(src);
  ASSERT_EQ(shown.size(), 12u * 320 * 240 * 3);
  EXPECT_TRUE(test::ffmpegPictures(job.ctx.outputPath) == shown) << "ffmpeg shows other pictures";
}

TEST_F(ConvertAviTest, ResizedOutputHasTheTargetSize) {
  const std::string src = localCopy("rgb.avi");
  ModeJob job(src, folder());
  job.options.resizeEnabled = 1;
  job.options.resizeWidth = 160;
  job.options.resizeHeight = 120;
  ASSERT_EQ(convertAviToAvi(job.ctx), 1) << job.messages();
  const AviContents out = readAviContents(job.ctx.outputPath);
  EXPECT_EQ(out.width, 160u);
  EXPECT_EQ(out.height, 120u);
  ASSERT_EQ(out.frames.size(), 12u);
  for (const auto& f : out.frames) EXPECT_EQ(f.size(), 160u * 120u * 3u);
  const std::string info = probe(job.ctx.outputPath, "stream=width,height,nb_read_frames");
  EXPECT_NE(info.find("width=160\nheight=120\nnb_read_frames=12"), std::string::npos) << info;
}

// The preview hook sees every finished frame once, in order: after the resize, the very
// picture that is written.
TEST_F(ConvertAviTest, ThePreviewHookSeesEachFinishedFrame) {
  const std::string src = localCopy("rgb.avi");
  ModeJob job(src, folder());
  job.options.resizeEnabled = 1;
  job.options.resizeWidth = 160;
  job.options.resizeHeight = 120;
  std::vector<std::vector<uint8_t>> previews;
  job.ctx.hooks.showFrame = [&](int width, int height, const uint8_t* bgr) {
    EXPECT_EQ(width, 160);
    EXPECT_EQ(height, 120);
    previews.emplace_back(bgr, bgr + static_cast<size_t>(width) * height * 3);
  };
  ASSERT_EQ(convertAviToAvi(job.ctx), 1) << job.messages();
  const AviContents out = readAviContents(job.ctx.outputPath);
  ASSERT_EQ(out.frames.size(), 12u);
  ASSERT_EQ(previews.size(), out.frames.size());
  for (size_t i = 0; i < previews.size(); ++i) EXPECT_TRUE(previews[i] == out.frames[i]) << i;
}

TEST_F(ConvertAviTest, StopRequestEndsTheRunEarly) {
  const std::string src = localCopy("ntsc.avi");
  ModeJob job(src, folder());
  job.options.deinterlace = 1;
  job.ctx.hooks.progressChanged = [&] {
    if (job.job.progress().text == "Processing frame 4...") job.job.stopRequest = 1;
  };
  EXPECT_EQ(convertAviToAvi(job.ctx), 1) << job.messages();
  EXPECT_EQ(job.job.jobFailed, 0) << job.messages();
  const AviContents in = readAviContents(src);
  const AviContents out = readAviContents(job.ctx.outputPath);
  ASSERT_EQ(out.openResult, 0);
  EXPECT_GE(out.frames.size(), 5u);
  EXPECT_LT(out.frames.size(), in.frames.size());
  EXPECT_EQ(out.frameCount, out.frames.size());  // the header tells the truth
  EXPECT_LT(out.audio.size(), in.audio.size());   // the rest of the sound is not moved
}

TEST_F(ConvertAviTest, TruncatedSourceFailsWithItsMessage) {
  const std::string whole = test::readFile(input("ntsc.avi"));
  for (size_t cut : {whole.size() / 2, whole.size() / 2 + 3}) {
    const std::string src = work_->file("cut.avi");
    test::writeFile(src, whole.substr(0, cut));
    ModeJob job(src, folder());
    job.options.deinterlace = 1;
    EXPECT_EQ(convertAviToAvi(job.ctx), 0) << "cut at " << cut;
    EXPECT_EQ(job.job.jobFailed, 1);
    EXPECT_NE(job.messages().find("error: Get AVI frame error\nPossible problem: movie file corrupted"),
              std::string::npos)
        << job.messages();
  }
}

TEST_F(ConvertAviTest, RefusalsBeforeAnyFrame) {
  // A file that is no AVI gives the reader's message and no output.
  {
    const std::string src = work_->file("junk.avi");
    test::writeFile(src, std::string(4096, 'x'));
    ModeJob job(src, folder());
    EXPECT_EQ(convertAviToAvi(job.ctx), 0);
    EXPECT_EQ(job.job.jobFailed, 1);
    EXPECT_FALSE(std::filesystem::exists(folder() + "/newmovie.avi"));
  }
  // The output goes to the file the caller names, whatever the output folder option says; the
  // loop never picks a name of its own.
  {
    const std::string src = localCopy("rgb.avi");
    test::TempDir outDir, elsewhere;
    ModeJob job(src, folder());
    job.options.userSelectsOutputFolder = 1;
    job.options.setOutputFolder(elsewhere.path().string());
    job.ctx.outputPath = outDir.file("newmovie-1-1.avi");
    ASSERT_EQ(convertAviToAvi(job.ctx), 1) << job.messages();
    EXPECT_TRUE(std::filesystem::exists(outDir.file("newmovie-1-1.avi")));
    EXPECT_FALSE(std::filesystem::exists(elsewhere.file("newmovie.avi")));
    EXPECT_FALSE(std::filesystem::exists(folder() + "/newmovie.avi"));
  }
  // Without a named file the loop writes nothing.
  {
    ModeJob job(localCopy("rgb.avi"), folder());
    job.ctx.outputPath.clear();
    EXPECT_EQ(convertAviToAvi(job.ctx), 0);
    EXPECT_EQ(job.job.jobFailed, 1);
    EXPECT_FALSE(std::filesystem::exists(folder() + "/newmovie.avi"));
  }
}

// A compressed source whose video format (its bitmap header) gives another frame size than the
// AVI main header is refused before anything is written: its decoder makes pictures of the
// format's size, the loop reads them at the header's, and a smaller picture was read past its
// end (a whole run "completed", or a crash that left the work file behind).
TEST(ConvertAviFrameSizes, FormatSizeOtherThanTheHeadersIsRefused) {
  if (!test::haveFfmpeg()) GTEST_SKIP() << "ffmpeg/ffprobe not installed";
  test::TempDir dir;
  struct Codec {
    const char* name;
    std::vector<std::string> args;
  };
  const Codec codecs[] = {{"mjpeg", {}},
                          {"ffv1", {}},
                          {"huffyuv", {}},
                          {"rawvideo", {"-pix_fmt", "uyvy422", "-vtag", "UYVY"}}};
  struct Change {
    int width, height;  // added to the format's size
  };
  const Change changes[] = {{0, -1}, {0, -40}, {-16, 0}, {0, 8}};
  for (const Codec& codec : codecs) {
    const std::string made = dir.file(std::string(codec.name) + ".avi");
    ASSERT_TRUE(test::makeCodecAvi(made, codec.name, "320x240", 3, codec.args)) << codec.name;
    const std::string whole = test::readFile(made);
    const size_t strf = whole.find("strf");
    ASSERT_NE(strf, std::string::npos);
    for (const Change& change : changes) {
      SCOPED_TRACE(std::string(codec.name) + " format changed by " + std::to_string(change.width) +
                   "x" + std::to_string(change.height));
      std::string bytes = whole;
      const auto put = [&](size_t at, uint32_t v) { bytes.replace(at, 4, test::le32(v)); };
      put(strf + 12, test::le32At(whole, strf + 12) + change.width);
      put(strf + 16, test::le32At(whole, strf + 16) + change.height);
      const std::string src = dir.file("changed.avi");
      test::writeFile(src, bytes);
      ModeJob job(src, dir.path().string());
      EXPECT_EQ(convertAviToAvi(job.ctx), 0);
      EXPECT_EQ(job.job.jobFailed, 1);
      const std::string expected =
          "error: The video format's frame size " + std::to_string(320 + change.width) + "x" +
          std::to_string(240 + change.height) + " differs from the AVI header's 320x240\n";
      EXPECT_NE(job.messages().find(expected), std::string::npos) << job.messages();
      EXPECT_FALSE(std::filesystem::exists(job.ctx.outputPath));
      EXPECT_TRUE(test::readFile(src) == bytes) << "the source was changed";
    }
  }
}

}  // namespace
}  // namespace kelvo

namespace kelvo {
namespace {

// A resize the loop cannot make fails the job with a message; it is never silently skipped.
TEST(ConvertAviResizeRefusal, UnmakeableResizesFailBeforeAnyOutput) {
  if (!test::haveFfmpeg()) GTEST_SKIP() << "ffmpeg/ffprobe not installed";
  test::TempDir dir;
  const std::string src = dir.file("clip.avi");
  ASSERT_TRUE(test::makeDvAvi(src, 0.2));
  struct Case {
    int yuv, width, height;
    const char* message;
  };
  const Case cases[] = {
      {1, 360, 240, "Resize (in Advanced Options) cannot be used with YUV processing"},
      {0, 4000, 3000, "Resize not possible: frame size 720 x 480 to 4000 x 3000"},
      {0, 0, 240, "Resize not possible: frame size 720 x 480 to 0 x 240"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    ModeJob job(src, dir.path().string());
    job.options.resizeEnabled = 1;
    job.options.yuvProcessing = c.yuv;
    job.options.resizeWidth = c.width;
    job.options.resizeHeight = c.height;
    EXPECT_EQ(convertAviToAvi(job.ctx), 0);
    EXPECT_EQ(job.job.jobFailed, 1);
    EXPECT_EQ(job.messages(), std::string("error: ") + c.message + "\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("newmovie.avi")));
  }
}

}  // namespace
}  // namespace kelvo
