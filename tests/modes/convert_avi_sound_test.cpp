// The sound of AVI-to-AVI jobs: where each chunk lands between the frames, the id it is written
// under, sound other than PCM carried with its own format, and formats refused before anything
// is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "modes/convert_avi.h"
#include "tests/modes/modes_fixtures.h"
#include "tests/support/avi_bytes.h"
#include "tests/support/riff_chunks.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

using test::ModeJob;

// The chunks of an AVI's frame data (every movi list, in file order), without index slots.
struct MoviChunk {
  std::string id;
  std::string payload;
};
std::vector<MoviChunk> moviChunks(const std::string& path) {
  const std::string bytes = test::readFile(path);
  std::vector<MoviChunk> out;
  for (const test::RiffChunk& piece :
       test::parseRiffChunks(bytes, 0, bytes.size(), nullptr, true)) {
    for (const test::RiffChunk& c : piece.children) {
      if (c.id != "LIST" || c.listType != "movi") continue;
      for (const test::RiffChunk& k : c.children) {
        if (k.id == "JUNK" || k.id.rfind("ix", 0) == 0) continue;
        out.push_back({k.id, bytes.substr(k.payload(), k.size)});
      }
    }
  }
  return out;
}

// The decoded sound of a file as 16-bit samples (empty on failure).
std::string decodedSound(const std::string& path) {
  const auto r =
      test::runProgram({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-i", path,
                        "-map", "0:a", "-f", "s16le", "-acodec", "pcm_s16le", "-"});
  return r && r->exitCode == 0 ? r->output : std::string();
}

std::string probeAudio(const std::string& path) {
  return test::runFfprobe({"-select_streams", "a", "-show_entries",
                           "stream=index,codec_name,sample_rate,channels", "-of", "compact=nk=0",
                           path});
}

// "a<i>": audio chunk i in the expected order of chunks.
std::string audioName(size_t i) {
  std::string name(1, 'a');
  name += std::to_string(i);
  return name;
}

class ConvertAviSoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::haveFfmpeg()) GTEST_SKIP() << "ffmpeg/ffprobe not installed";
  }
  std::string folder() const { return dir_.path().string(); }
  test::TempDir dir_;
};

// Each frame's sound goes before it, one frame ahead, as a loop that reads the next frame before
// writing the current one writes it: a0 a1 f0 a2 f1 ... f(n-1), then the sound behind the last
// frame. The payloads arrive unchanged and in order, whatever the encode workers' timing.
TEST_F(ConvertAviSoundTest, EachFramesSoundPrecedesItOneFrameAhead) {
  const std::string dv = dir_.file("dv.avi");
  ASSERT_TRUE(test::makeDvAvi(dv, 0.5));
  test::AviSpec desc;
  {
    const test::AviContents in = test::readAviContents(dv);
    ASSERT_GE(in.frames.size(), 10u);
    for (const auto& f : in.frames) desc.frames.emplace_back(f.begin(), f.end());
  }
  const size_t n = desc.frames.size();
  // Sizes that differ from chunk to chunk, so a swap cannot hide.
  for (size_t i = 0; i < n; ++i)
    desc.audio.push_back(test::patternBytes(1600 + 4 * i, static_cast<int>(i)));
  desc.moviExtra = test::chunk("01wb", test::patternBytes(400, 99));  // a second chunk for frame 0
  desc.audioAtEnd = test::patternBytes(804, 98);
  const std::string src = dir_.file("clip.avi");
  test::writeFile(src, test::buildAvi(desc));

  ModeJob job(src, folder());
  job.options.deinterlace = 1;
  ASSERT_EQ(convertAviToAvi(job.ctx), 1) << job.messages();

  std::vector<std::string> expected;  // "a<i>" for audio chunk i, "f" for a frame
  std::vector<std::string> sound;     // the audio payloads in source order
  sound.push_back(test::patternBytes(400, 99));
  for (size_t i = 0; i < n; ++i) sound.push_back(desc.audio[i]);
  sound.push_back(desc.audioAtEnd);
  expected = {"a0", "a1", "a2", "f"};  // the extra chunk and frame 0's, then frame 1's
  for (size_t i = 2; i < n; ++i) expected.insert(expected.end(), {audioName(i + 1), "f"});
  expected.insert(expected.end(), {"f", audioName(n + 1)});

  std::vector<std::string> got;
  size_t audioIndex = 0;
  for (const MoviChunk& c : moviChunks(job.ctx.outputPath)) {
    if (c.id == "00db") {
      EXPECT_EQ(c.payload.size(), 120000u);
      got.push_back("f");
    } else {
      EXPECT_EQ(c.id, "01wb");
      ASSERT_LT(audioIndex, sound.size());
      EXPECT_TRUE(c.payload == sound[audioIndex]) << "audio chunk " << audioIndex;
      got.push_back(audioName(audioIndex++));
    }
  }
  EXPECT_EQ(got, expected);
}

// A source whose sound is stream 0 (its chunks '00wb', the video '01dc') gives an output whose
// sound is stream 1 in its header and in every chunk id, and reads back sample for sample.
TEST_F(ConvertAviSoundTest, SoundOfStreamZeroIsWrittenAsStreamOne) {
  const std::string src = dir_.file("audiofirst.avi");
  ASSERT_TRUE(
      test::runFfmpeg({"-f",       "lavfi",   "-i",   "testsrc2=size=720x480:rate=30000/1001",
                       "-f",       "lavfi",   "-i",   "sine=r=48000:f=660",
                       "-t",       "0.3",     "-map", "1:a",
                       "-map",     "0:v",     "-c:v", "dvvideo",
                       "-pix_fmt", "yuv411p", "-c:a", "pcm_s16le",
                       "-ac",      "2",       src}));
  bool audioFirst = false;
  for (const MoviChunk& c : moviChunks(src)) audioFirst = audioFirst || c.id == "00wb";
  ASSERT_TRUE(audioFirst) << "the fixture's sound is not stream 0";

  ModeJob job(src, folder());
  ASSERT_EQ(convertAviToAvi(job.ctx), 1) << job.messages();
  for (const MoviChunk& c : moviChunks(job.ctx.outputPath))
    EXPECT_TRUE(c.id == "00db" || c.id == "01wb") << c.id;
  EXPECT_EQ(probeAudio(job.ctx.outputPath),
            "stream|index=1|codec_name=pcm_s16le|sample_rate=48000|channels=2\n");
  const std::string in = decodedSound(src), out = decodedSound(job.ctx.outputPath);
  ASSERT_FALSE(in.empty());
  EXPECT_TRUE(in == out) << in.size() << " vs " << out.size();
}

// MP3 sound is copied chunk for chunk and the output's header says MP3, with the source's own
// format, so a player decodes the same sound.
TEST_F(ConvertAviSoundTest, Mp3SoundKeepsItsOwnFormat) {
  const auto encoders = test::runProgram({"ffmpeg", "-hide_banner", "-encoders"});
  if (!encoders || encoders->output.find("libmp3lame") == std::string::npos)
    GTEST_SKIP() << "ffmpeg has no libmp3lame encoder";
  const std::string src = dir_.file("mp3.avi");
  ASSERT_TRUE(
      test::runFfmpeg({"-f",       "lavfi",   "-i",   "testsrc2=size=720x480:rate=30000/1001",
                       "-f",       "lavfi",   "-i",   "sine=r=48000:f=440",
                       "-t",       "0.5",     "-c:v", "dvvideo",
                       "-pix_fmt", "yuv411p", "-c:a", "libmp3lame",
                       "-b:a",     "128k",    "-ac",  "2",
                       src}));
  ModeJob job(src, folder());
  job.options.addGrain = 1;
  ASSERT_EQ(convertAviToAvi(job.ctx), 1) << job.messages();
  EXPECT_EQ(probeAudio(job.ctx.outputPath),
            "stream|index=1|codec_name=mp3|sample_rate=48000|channels=2\n");
  const test::AviContents in = test::readAviContents(src),
                          out = test::readAviContents(job.ctx.outputPath);
  EXPECT_TRUE(in.audio == out.audio) << "the MP3 bytes are not copied as they are";
  const std::string before = decodedSound(src), after = decodedSound(job.ctx.outputPath);
  ASSERT_FALSE(before.empty());
  EXPECT_TRUE(before == after) << before.size() << " vs " << after.size();
}

// Sound formats no player could follow are refused before any output is written.
TEST(ConvertAviSoundRefusal, UnusableFormatsAreRefusedBeforeWriting) {
  using test::waveFormatBytes;
  struct Case {
    std::string wave;
    const char* problem;
  } cases[] = {
      {waveFormatBytes(1, 0, 48000, 0, 0, 16), "0 channels (1 to 8 can be copied)"},
      {waveFormatBytes(1, 65535, 48000, 0, 65535, 16), "65535 channels (1 to 8 can be copied)"},
      {waveFormatBytes(1, 2, 0, 0, 4, 16),
       "a sample rate of 0 Hz (1000 to 768000 Hz can be copied)"},
      {waveFormatBytes(1, 2, 0xFFFFFFFF, 0xFFFFFFFC, 4, 16),
       "a sample rate of 4294967295 Hz (1000 to 768000 Hz can be copied)"},
      {waveFormatBytes(1, 2, 48000, 192000, 2, 16),
       "a block align of 2 bytes, where 2 channels of 16 bits take 4"},
      {waveFormatBytes(1, 2, 48000, 48000, 4, 16),
       "48000 bytes per second, where 48000 Hz of 4-byte samples take 192000"},
      {waveFormatBytes(0x55, 2, 48000, 0, 1, 0), "0 bytes per second"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.problem);
    test::TempDir dir;
    test::AviSpec desc;
    desc.frames = {std::string(120000, '\x1f'), std::string(120000, '\x1f')};
    desc.audio = {test::patternBytes(6404, 1), test::patternBytes(6404, 2)};
    desc.waveFormat = c.wave;
    const std::string src = dir.file("clip.avi");
    test::writeFile(src, test::buildAvi(desc));
    ModeJob job(src, dir.path().string());
    EXPECT_EQ(convertAviToAvi(job.ctx), 0);
    EXPECT_EQ(job.job.jobFailed, 1);
    EXPECT_EQ(job.messages(),
              std::string("error: The AVI sound cannot be copied: ") + c.problem + "\n");
    EXPECT_FALSE(std::filesystem::exists(job.ctx.outputPath));
  }
}

}  // namespace
}  // namespace kelvo
