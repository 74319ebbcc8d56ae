// Files made by another program: a DV-AVI, an uncompressed AVI (top-down rows) and an MJPEG AVI
// with chunks of odd size (which ffmpeg pads) from the ffmpeg CLI, read back frame by frame and
// checked against what ffmpeg itself takes out of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "containers/avi/avi_reader.h"
#include "tests/containers/avi/avi_reader_test_util.h"
#include "tests/support/run_program.h"

namespace kelvo::test {
namespace {

struct MadeClip {
  TempDir dir;
  std::string path;
  bool made = false;
};

// The sound of a made clip: the lavfi source, ffmpeg's encoder arguments and the raw format
// that extracts its samples.
struct ClipSound {
  std::string source = "sine=r=48000:f=440";
  std::vector<std::string> args = {"-c:a", "pcm_s16le", "-ac", "2"};
  std::string rawFormat = "s16le";
};

// Makes out.avi with ffmpeg; false (the test is skipped) when ffmpeg is not there.
bool makeClip(MadeClip& clip, const std::vector<std::string>& videoArgs, const std::string& size,
              const std::string& rate, const ClipSound& sound = {}) {
  if (!programOnPath("ffmpeg")) return false;
  clip.path = clip.dir.file("out.avi");
  std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-v", "error", "-y",
                                   "-f", "lavfi", "-i", "testsrc=size=" + size + ":rate=" + rate,
                                   "-f", "lavfi", "-i", sound.source,
                                   "-t", "0.5"};
  argv.insert(argv.end(), videoArgs.begin(), videoArgs.end());
  argv.insert(argv.end(), sound.args.begin(), sound.args.end());
  argv.push_back(clip.path);
  auto r = runProgram(argv);
  clip.made = r && r->exitCode == 0;
  return true;
}

// The stream's packets back to back, as ffmpeg extracts them.
std::string ffmpegStream(const std::string& path, const std::string& map, const std::string& format) {
  auto r = runProgram({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-map", map, "-c", "copy",
                       "-f", format, "-"});
  return r && r->exitCode == 0 ? r->output : std::string();
}

struct AllAudio : AviAudioSink {
  std::string bytes;
  int chunks = 0;
  bool audioChunk(FourCC, const uint8_t* data, size_t size) override {
    bytes.append(reinterpret_cast<const char*>(data), size);
    ++chunks;
    return true;
  }
};

// The pictures as ffmpeg decodes them (top-down B, G, R rows), each turned bottom-up as a DIB
// frame stores them.
std::string ffmpegBottomUpPictures(const std::string& path, size_t rowBytes, size_t rows) {
  auto r = runProgram({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-map", "0:v", "-f",
                       "rawvideo", "-pix_fmt", "bgr24", "-"});
  if (!r || r->exitCode != 0) return std::string();
  std::string out;
  for (size_t frame = 0; frame + rowBytes * rows <= r->output.size(); frame += rowBytes * rows)
    for (size_t y = rows; y-- > 0;) out += r->output.substr(frame + y * rowBytes, rowBytes);
  return out;
}

// Reads every frame and all sound and compares them with what ffmpeg extracts: the stored
// payloads, or wantVideo when given. frameSize 0 allows frames of any size. Returns the frames.
std::vector<std::string> readBackAndCompare(const MadeClip& clip, uint32_t frameSize,
                                            const ClipSound& sound = {},
                                            const std::string* wantVideo = nullptr) {
  std::vector<std::string> frames;
  AviSource src;
  uint32_t count = 0;
  int continuation = 0;
  EXPECT_EQ(src.openAviSource(clip.path, count, continuation), 0);
  EXPECT_EQ(continuation, 0);
  EXPECT_GE(count, 12u);  // 0.5 s at 25 or 29.97 frames per second
  EXPECT_LE(count, 16u);
  if (count < 12 || count > 16) return frames;

  AllAudio audio;
  std::string video;
  std::vector<uint8_t> buf(1 << 20);
  for (uint32_t n = 0; n < count; ++n) {
    const int64_t r = src.readAviFrame(buf.data(), buf.size(), &audio);
    if (frameSize != 0) {
      EXPECT_EQ(r, static_cast<int64_t>(frameSize)) << "frame " << n;
    }
    if (r <= 0) {
      ADD_FAILURE() << "frame " << n << " gives " << r;
      return frames;
    }
    frames.emplace_back(reinterpret_cast<const char*>(buf.data()), static_cast<size_t>(r));
    video += frames.back();
  }
  EXPECT_EQ(src.transferAviAudio(audio), 1);
  EXPECT_GT(audio.chunks, 0);

  EXPECT_TRUE(video == (wantVideo ? *wantVideo : ffmpegStream(clip.path, "0:v", "rawvideo")))
      << "video payloads differ";
  const std::string pcm = ffmpegStream(clip.path, "0:a", sound.rawFormat);
  EXPECT_EQ(audio.bytes.size(), pcm.size());
  EXPECT_TRUE(audio.bytes == pcm) << "audio payloads differ";

  // Seeking lands on the same payloads.
  for (uint32_t n : {count - 1, 0u, count / 2}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(src.seekAviFrame(n), 1);
    const int64_t r = src.readCurrentAviFrame(buf.data(), buf.size());
    EXPECT_EQ(r, static_cast<int64_t>(frames[n].size()));
    if (r > 0) {
      EXPECT_TRUE(std::string(reinterpret_cast<const char*>(buf.data()), r) == frames[n]);
    }
  }
  return frames;
}

TEST(AviReaderFfmpeg, DvAviReadsBackFramesAndSound) {
  MadeClip clip;
  if (!makeClip(clip, {"-c:v", "dvvideo", "-pix_fmt", "yuv411p"}, "720x480", "30000/1001"))
    GTEST_SKIP() << "ffmpeg is not on PATH";
  ASSERT_TRUE(clip.made);
  {
    AviSource src;
    ASSERT_EQ(src.openAviSource(clip.path), 0);
    EXPECT_TRUE(src.isDv());
    EXPECT_FALSE(src.isUncompressed());
    EXPECT_FALSE(src.isInterleavedDv());
    EXPECT_EQ(src.width(), 720u);
    EXPECT_EQ(src.height(), 480u);
    EXPECT_EQ(src.rate(), 30000u);
    EXPECT_EQ(src.scale(), 1001u);
    EXPECT_EQ(src.audioChannels(), 2);
    EXPECT_EQ(src.audioSampleRate(), 48000);
    EXPECT_EQ(src.audioBitsPerSample(), 16);
  }
  readBackAndCompare(clip, 120000);
}

TEST(AviReaderFfmpeg, UncompressedAviReadsBackFrames) {
  MadeClip clip;
  if (!makeClip(clip, {"-c:v", "rawvideo", "-pix_fmt", "bgr24"}, "64x48", "25"))
    GTEST_SKIP() << "ffmpeg is not on PATH";
  ASSERT_TRUE(clip.made);
  {
    AviSource src;
    ASSERT_EQ(src.openAviSource(clip.path), 0);
    EXPECT_FALSE(src.isDv());
    EXPECT_TRUE(src.isUncompressed());
    EXPECT_EQ(src.bitsPerPixel(), 24);
    EXPECT_EQ(src.width(), 64u);
    EXPECT_EQ(src.framesPerSecond(), 25);
    // ffmpeg stores raw RGB top-down (negative height); the frames come out bottom-up.
    EXPECT_TRUE(src.storesTopDownRows());
    EXPECT_EQ(src.bitmapHeader().height, 48);
  }
  const std::string pictures = ffmpegBottomUpPictures(clip.path, 64 * 3, 48);
  ASSERT_FALSE(pictures.empty());
  readBackAndCompare(clip, 64 * 48 * 3, {}, &pictures);
}

TEST(AviReaderFfmpeg, PaddedOddSizedChunksReadBack) {
  // MJPEG frames vary in size; 333-byte blocks of 8-bit mono sound are odd-sized as well.
  ClipSound sound;
  sound.source = "sine=r=8000:f=440:samples_per_frame=333";
  sound.args = {"-c:a", "pcm_u8", "-ac", "1"};
  sound.rawFormat = "u8";
  MadeClip clip;
  if (!makeClip(clip, {"-c:v", "mjpeg"}, "64x48", "25", sound))
    GTEST_SKIP() << "ffmpeg is not on PATH";
  ASSERT_TRUE(clip.made);
  const std::vector<std::string> frames = readBackAndCompare(clip, 0, sound);
  int odd = 0;
  for (const std::string& f : frames) odd += f.size() % 2;
  EXPECT_GT(odd, 0) << "the clip has no odd-sized frame to pad";
}

}  // namespace
}  // namespace kelvo::test
