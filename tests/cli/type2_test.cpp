// kelvo-cli --to-type2: Type 1 DV-AVI files (one interleaved stream) rewritten as Type 2 files
// that another program reads whole: every DV frame unchanged, the sound the frames carry as a
// PCM stream equal to the ffmpeg command line's own decode of the DV stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "containers/avi/avi_reader.h"
#include "tests/cli/cli_runner.h"
#include "tests/support/avi_bytes.h"
#include "tests/support/run_program.h"
#include "tests/support/samples.h"
#include "tests/support/temp_dir.h"
#include "tests/support/type1_avi.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;
using test::CliResult;
using test::runCli;
using test::TempDir;

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A raw DV stream with a 48 kHz tone, 525 or 625 lines, made by the ffmpeg command line.
bool makeDvStream(const std::string& path, bool pal) {
  auto r = test::runProgram({"ffmpeg",
                             "-nostdin",
                             "-loglevel",
                             "error",
                             "-y",
                             "-f",
                             "lavfi",
                             "-i",
                             pal ? "testsrc2=size=720x576:rate=25:duration=0.4"
                                 : "testsrc2=size=720x480:rate=30000/1001:duration=0.4",
                             "-f",
                             "lavfi",
                             "-i",
                             "sine=frequency=997:sample_rate=48000:duration=1",
                             "-c:v",
                             "dvvideo",
                             "-pix_fmt",
                             pal ? "yuv420p" : "yuv411p",
                             "-c:a",
                             "pcm_s16le",
                             "-ac",
                             "2",
                             "-f",
                             "dv",
                             path});
  return r && r->exitCode == 0 && fs::exists(path) && fs::file_size(path) > 0;
}

std::string probe(const std::string& path, const std::string& stream, const std::string& entries) {
  auto r = test::runProgram({"ffprobe", "-v", "error", "-count_frames", "-select_streams", stream,
                             "-show_entries", "stream=" + entries, "-of", "default=nw=1", path});
  return r && r->exitCode == 0 ? r->output : std::string();
}

// One stream of a file through the ffmpeg command line: raw packets for video ("-c copy"),
// decoded 16-bit samples for sound. Empty when ffmpeg failed.
std::string streamBytes(const std::vector<std::string>& input, const std::string& map, bool video,
                        const TempDir& dir) {
  const std::string out = dir.file("stream.raw");
  std::vector<std::string> argv{"ffmpeg", "-nostdin", "-loglevel", "error", "-y"};
  argv.insert(argv.end(), input.begin(), input.end());
  argv.insert(argv.end(), {"-map", map});
  if (video) {
    argv.insert(argv.end(), {"-c", "copy", "-f", "rawvideo", out});
  } else {
    argv.insert(argv.end(), {"-c:a", "pcm_s16le", "-f", "s16le", out});
  }
  auto r = test::runProgram(argv);
  if (!r || r->exitCode != 0) return {};
  return test::readFile(out);
}

// The stream's sound relabelled as 32 kHz 12-bit: every AAUX source pack says so, and the
// sample bytes already there are read as 12-bit codes (a spread of codes of every segment).
std::string relabelAs12Bit32k(std::string dv, bool pal) {
  const size_t frameBytes = pal ? 144000 : 120000;
  const int sequences = pal ? 12 : 10;
  const int samplesAboveMinimum = pal ? 16 : 15;  // 1280 and 1068 samples a frame
  for (size_t f = 0; f + frameBytes <= dv.size(); f += frameBytes) {
    for (int s = 0; s < sequences; ++s) {
      for (int b = 0; b < 9; ++b) {
        char* pack = dv.data() + f + static_cast<size_t>(s) * 12000 + 480 +
                     static_cast<size_t>(b) * 1280 + 3;
        if (static_cast<unsigned char>(pack[0]) != 0x50) continue;
        pack[1] = static_cast<char>((pack[1] & 0xC0) | samplesAboveMinimum);
        pack[4] = static_cast<char>((pack[4] & 0xC0) | (2 << 3) | 1);
      }
    }
  }
  return dv;
}

struct Type2Case {
  const char* label;
  const char* sample;      // a shared sample DV stream, or null to make one
  bool pal;                // the made stream's line system
  const char* rate;        // the sound's rate as ffprobe prints it
  bool twelveBit = false;  // the made stream relabelled as 32 kHz 12-bit
};

void PrintTo(const Type2Case& c, std::ostream* os) { *os << c.label; }

class ToType2 : public ::testing::TestWithParam<Type2Case> {};

TEST_P(ToType2, RewritesEveryFrameUnchangedAndTheirSoundAsAPcmStream) {
  if (!test::programOnPath("ffmpeg") || !test::programOnPath("ffprobe"))
    GTEST_SKIP() << "ffmpeg/ffprobe not installed";
  const Type2Case& c = GetParam();
  TempDir home;
  std::string dvPath = home.file("stream.dv");
  if (c.sample != nullptr) {
    KELVO_SKIP_WITHOUT_SAMPLE(c.sample);
    dvPath = test::samplePath(c.sample);
  } else {
    ASSERT_TRUE(makeDvStream(dvPath, c.pal));
    if (c.twelveBit) test::writeFile(dvPath, relabelAs12Bit32k(test::readFile(dvPath), c.pal));
  }
  const std::string dv = test::readFile(dvPath);
  const std::string type1 = test::buildType1DvAvi(dv);
  ASSERT_FALSE(type1.empty()) << "not a sequence of whole DV frames";
  const std::string source = home.file("capture.avi");
  test::writeFile(source, type1);

  const CliResult r = runCli({"--to-type2", source}, home);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string result = home.file("capture-type2.avi");
  EXPECT_EQ(r.out, result + "\n");
  EXPECT_EQ(test::readFile(source), type1) << "the source was changed";
  // Nothing else was left in the folder (no work file).
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(home.path()))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  const std::vector<std::string> expected =
      c.sample != nullptr
          ? std::vector<std::string>{"capture-type2.avi", "capture.avi", "cli.err", "cli.out"}
          : std::vector<std::string>{"capture-type2.avi", "capture.avi", "cli.err", "cli.out",
                                     "stream.dv"};
  EXPECT_EQ(names, expected);

  const size_t frameBytes = c.pal ? 144000 : 120000;
  const std::string frames = std::to_string(dv.size() / frameBytes);
  EXPECT_EQ(probe(result, "v", "codec_type,codec_name,width,height,nb_read_frames"),
            std::string("codec_name=dvvideo\ncodec_type=video\nwidth=720\nheight=") +
                (c.pal ? "576" : "480") + "\nnb_read_frames=" + frames + "\n");
  EXPECT_EQ(probe(result, "a", "codec_type,codec_name,sample_rate,channels"),
            std::string("codec_name=pcm_s16le\ncodec_type=audio\nsample_rate=") + c.rate +
                "\nchannels=2\n");

  EXPECT_TRUE(streamBytes({"-i", result}, "0:v", true, home) == dv) << "the DV frames changed";
  const std::string soundOut = streamBytes({"-i", result}, "0:a", false, home);
  const std::string soundDv = streamBytes({"-f", "dv", "-i", dvPath}, "0:a:0", false, home);
  ASSERT_NE(soundDv.find_first_not_of('\0'), std::string::npos) << "the DV stream is silent";
  EXPECT_EQ(soundOut.size(), soundDv.size());
  EXPECT_TRUE(soundOut == soundDv) << "the sound is not the DV stream's own";

  // The new file is what the converter takes.
  const CliResult again = runCli({"--quiet", result}, home);
  EXPECT_EQ(again.exitCode, 0) << again.err;
}

INSTANTIATE_TEST_SUITE_P(
    Streams, ToType2,
    ::testing::Values(Type2Case{"ntsc_48k_16bit", nullptr, false, "48000"},
                      Type2Case{"pal_48k_16bit", nullptr, true, "48000"},
                      Type2Case{"ntsc_32k_12bit", nullptr, false, "32000", true},
                      Type2Case{"pal_32k_12bit", nullptr, true, "32000", true},
                      // A camera's tape: 32 kHz 12-bit sound in four-channel mode; CH1/CH2.
                      Type2Case{"camera_ntsc_32k_12bit", "dvtoolbox_sony_good_quality.dv", false,
                                "32000"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ToType2, ReadsAnOpenDmlType1FileAcrossItsPieces) {
  if (!test::programOnPath("ffmpeg") || !test::programOnPath("ffprobe"))
    GTEST_SKIP() << "ffmpeg/ffprobe not installed";
  TempDir home;
  ASSERT_TRUE(makeDvStream(home.file("stream.dv"), false));
  const std::string dv = test::readFile(home.file("stream.dv"));
  // A long capture: RIFF 'AVI ' with 5 frames, then 'AVIX' pieces; the main header counts the
  // first piece, 'dmlh' the whole file.
  test::AviSpec desc;
  desc.videoType = "iavs";
  desc.audioStream = false;
  for (size_t pos = 0; pos + 120000 <= dv.size(); pos += 120000)
    desc.frames.push_back(dv.substr(pos, 120000));
  desc.framesPerPiece = 5;
  desc.withOdml = true;
  desc.withSuperIndex = true;
  const std::string source = home.file("long.avi");
  test::writeFile(source, test::buildAvi(desc));

  const CliResult r = runCli({"--to-type2", source}, home);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string result = home.file("long-type2.avi");
  EXPECT_TRUE(streamBytes({"-i", result}, "0:v", true, home) == dv) << "frames lost or changed";
  EXPECT_TRUE(streamBytes({"-i", result}, "0:a", false, home) ==
              streamBytes({"-f", "dv", "-i", home.file("stream.dv")}, "0:a:0", false, home));
}

// Type 1 files as a capture tool writes them: the 'ix00' index first in 'movi', 'JUNK' chunks,
// '00__' frame ids. Crafted byte by byte, so no program but kelvo-cli is needed.
TEST(ToType2, ReadsTheLayoutACaptureToolWrites) {
  TempDir home;
  const std::string dv = test::craftedDvFrames(6);
  const std::string type1 = test::buildType1DvAvi(dv, test::Type1Layout::CaptureTool);
  ASSERT_FALSE(type1.empty());
  const std::string source = home.file("capture.avi");
  test::writeFile(source, type1);

  const CliResult r = runCli({"--to-type2", source}, home);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(test::readFile(source), type1) << "the source was changed";
  AviSource out;
  ASSERT_EQ(out.openAviSource(home.file("capture-type2.avi")), kAviOpenOk);
  EXPECT_TRUE(out.isDv());
  ASSERT_EQ(out.frameCount(), 6u);
  std::vector<uint8_t> frame(144000);
  for (size_t k = 0; k < 6; ++k) {
    const int64_t size = out.readAviFrame(frame.data(), frame.size());
    ASSERT_EQ(size, 120000) << "frame " << k;
    EXPECT_TRUE(std::string(frame.begin(), frame.begin() + size) == dv.substr(k * 120000, 120000))
        << "frame " << k << " changed";
  }
}

// The files dvgrab writes from a raw DV stream (dvgrab -I stream.dv -f dv1 capture): every
// frame and its sound as the ffmpeg command line reads them from dvgrab's file.
TEST(ToType2, ConvertsTheFilesDvgrabWrites) {
  if (!test::programOnPath("dvgrab")) GTEST_SKIP() << "dvgrab not installed";
  if (!test::programOnPath("ffmpeg") || !test::programOnPath("ffprobe"))
    GTEST_SKIP() << "ffmpeg/ffprobe not installed";
  TempDir home;
  const std::string dvPath = home.file("stream.dv");
  ASSERT_TRUE(makeDvStream(dvPath, false));
  // dvgrab can miss the end of a short input that it read in full before its capture began,
  // and then waits for frames forever; on a busy machine it may also drop frames, or all of
  // them. A small frame pool makes its reader wait for the capture, a time limit keeps a stuck
  // dvgrab from holding the suite, and it has three tries to make a capture to read back: what
  // it kept is what is compared. The layout itself is checked without dvgrab above.
  const std::string source = home.file("capture001.avi");
  std::string frames;
  for (int attempt = 0; attempt < 3 && frames.empty(); ++attempt) {
    fs::remove(source);
    const auto run = test::runProgram({"timeout", "120", "dvgrab", "-buffers", "4", "-I", dvPath,
                                       "-f", "dv1", home.file("capture")});
    if (run && run->exitCode == 0 && fs::exists(source))
      frames = streamBytes({"-i", source}, "0:v", true, home);
  }
  if (frames.empty()) GTEST_SKIP() << "dvgrab made no capture of " << dvPath << " in three tries";
  const std::string type1 = test::readFile(source);
  const std::string sound = streamBytes({"-i", source}, "0:a", false, home);
  ASSERT_NE(sound.find_first_not_of('\0'), std::string::npos) << "dvgrab's file is silent";

  const CliResult r = runCli({"--to-type2", source}, home);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string result = home.file("capture001-type2.avi");
  EXPECT_EQ(r.out, result + "\n");
  EXPECT_EQ(test::readFile(source), type1) << "the source was changed";
  EXPECT_TRUE(streamBytes({"-i", result}, "0:v", true, home) == frames) << "frames lost or changed";
  EXPECT_TRUE(streamBytes({"-i", result}, "0:a", false, home) == sound) << "the sound changed";
  const CliResult again = runCli({"--quiet", result}, home);
  EXPECT_EQ(again.exitCode, 0) << again.err;
}

TEST(ToType2Refusals, NeverReplaceAFileAndNameTheReason) {
  if (!test::programOnPath("ffmpeg")) GTEST_SKIP() << "ffmpeg not installed";
  TempDir home;
  ASSERT_TRUE(makeDvStream(home.file("stream.dv"), false));
  const std::string source = home.file("capture.avi");
  test::writeFile(source, test::buildType1DvAvi(test::readFile(home.file("stream.dv"))));

  // The target exists already: it stays as it is.
  test::writeFile(home.file("capture-type2.avi"), "mine");
  CliResult r = runCli({"--to-type2", source}, home);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(contains(r.err, "capture-type2.avi already exists")) << r.err;
  EXPECT_EQ(test::readFile(home.file("capture-type2.avi")), "mine");
  EXPECT_EQ(r.out, "");

  // A Type 2 file needs no conversion; a missing file cannot be opened. The good file between
  // them is still converted, and the status says not all were.
  fs::remove(home.file("capture-type2.avi"));
  const std::string type2 = home.file("plain.avi");
  auto made = test::runProgram({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i",
                                home.file("stream.dv"), "-c", "copy", type2});
  ASSERT_TRUE(made && made->exitCode == 0);
  r = runCli({"--to-type2", type2, source, home.file("gone.avi")}, home);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(contains(r.err, "plain.avi is not a Type 1 DV-AVI")) << r.err;
  EXPECT_TRUE(contains(r.err, "error: gone.avi: Cannot open input file")) << r.err;
  EXPECT_EQ(r.out, home.file("capture-type2.avi") + "\n");
  EXPECT_FALSE(fs::exists(home.file("plain-type2.avi")));

  // --to-type2 takes files only.
  r = runCli({"--to-type2", "--set", "deinterlace=1", source}, home);
  EXPECT_EQ(r.exitCode, 2);
}

TEST(ToType2Refusals, ConvertingAType1FileNamesTheCommandAfterTheRefusal) {
  if (!test::programOnPath("ffmpeg")) GTEST_SKIP() << "ffmpeg not installed";
  TempDir home;
  ASSERT_TRUE(makeDvStream(home.file("stream.dv"), false));
  const std::string source = home.file("capture.avi");
  test::writeFile(source, test::buildType1DvAvi(test::readFile(home.file("stream.dv"))));
  const CliResult r = runCli({"--quiet", "--set", "deinterlace=1", source}, home);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(contains(r.err,
                       "notice (batch): capture.avi: Type 1 AVI detected. Please install and use "
                       "the included\napplication dv.zip to convert to Type 2 AVI\n"
                       "notice (batch): capture.avi: Convert it to a Type 2 DV-AVI with: "
                       "kelvo-cli --to-type2 " +
                           source + "\n"))
      << r.err;
}

}  // namespace
}  // namespace kelvo
