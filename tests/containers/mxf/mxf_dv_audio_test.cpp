// The sound inside DV frames: frames made by the ffmpeg command line with 48 kHz stereo sound,
// taken apart frame by frame and compared with ffmpeg's own decode of the same stream's sound;
// and crafted frames for the cases that carry none.
#include "containers/mxf/mxf_dv_audio.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace kelvo::test {
namespace {

struct DvCase {
  const char* name;
  const char* picture;  // testsrc size and duration
  const char* pixelFormat;
  size_t frameBytes;
  int frames;  // frames ffmpeg makes of 0.4 s
};

const DvCase kCases[] = {
    {"NTSC", "720x480:rate=30000/1001:duration=0.4", "yuv411p", 120000, 12},
    {"PAL", "720x576:rate=25:duration=0.4", "yuv420p", 144000, 10},
    // 50 Mbit/s frames carry a second stereo pair in their second half; the first is taken.
    {"NTSC DVCPRO50", "720x480:rate=30000/1001:duration=0.4", "yuv422p", 240000, 12},
    {"PAL DVCPRO50", "720x576:rate=25:duration=0.4", "yuv422p", 288000, 10},
};

// A DV stream with a different tone on each channel; the sound runs longer than the pictures so
// that the muxer never runs short of it.
std::vector<std::string> makeDv(const DvCase& c, const std::string& out) {
  return {"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
          std::string("testsrc=size=") + c.picture, "-f", "lavfi", "-i",
          "aevalsrc=sin(2*PI*440*t)|0.5*sin(2*PI*660*t):s=48000:d=1", "-c:v", "dvvideo",
          "-pix_fmt", c.pixelFormat, "-ac", "2", "-ar", "48000", "-f", "dv", out};
}

TEST(MxfDvAudio, FfmpegFramesGiveFfmpegsSound) {
  if (!programOnPath("ffmpeg")) GTEST_SKIP() << "ffmpeg is not available";
  for (const DvCase& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string dv = dir.file("sound.dv");
    auto made = runProgram(makeDv(c, dv));
    ASSERT_TRUE(made && made->exitCode == 0);
    const std::string frames = readFile(dv);
    ASSERT_EQ(frames.size(), c.frameBytes * c.frames);
    auto decoded = runProgram({"ffmpeg", "-nostdin", "-v", "error", "-f", "dv", "-i", dv, "-map",
                               "0:a:0", "-c:a", "pcm_s16le", "-f", "s16le", "-"});
    ASSERT_TRUE(decoded && decoded->exitCode == 0);

    std::string ours;
    std::vector<int> counts;
    std::vector<uint8_t> out(kMxfDvAudioMaxBytes);
    for (int f = 0; f < c.frames; ++f) {
      const auto* frame = reinterpret_cast<const uint8_t*>(frames.data()) + f * c.frameBytes;
      const int samples = extractDvAudio(frame, c.frameBytes, out.data());
      counts.push_back(samples);
      ours.append(reinterpret_cast<const char*>(out.data()), static_cast<size_t>(samples) * 4);
    }
    for (size_t f = 0; f < counts.size(); ++f) {
      if (c.frameBytes == 144000 || c.frameBytes == 288000) {
        EXPECT_EQ(counts[f], 1920) << "frame " << f;
      } else {
        EXPECT_TRUE(counts[f] == 1600 || counts[f] == 1602) << "frame " << f;
        // Five 525-line frames hold 8008 samples: one of 1600, four of 1602.
        if (f >= 4) {
          EXPECT_EQ(counts[f - 4] + counts[f - 3] + counts[f - 2] + counts[f - 1] + counts[f],
                    8008)
              << "frames " << f - 4 << " to " << f;
        }
      }
    }
    ASSERT_EQ(ours.size(), decoded->output.size());
    EXPECT_TRUE(ours == decoded->output);
    // Both channels carry sound, and different sound.
    int16_t left = 0, right = 0;
    bool differ = false;
    for (size_t i = 0; i + 3 < ours.size(); i += 4) {
      left = static_cast<int16_t>(static_cast<uint8_t>(ours[i]) | (ours[i + 1] << 8));
      right = static_cast<int16_t>(static_cast<uint8_t>(ours[i + 2]) | (ours[i + 3] << 8));
      if (left != right) differ = true;
    }
    EXPECT_TRUE(differ);
  }
}

// A frame whose source pack says count (the low six bits of its first data byte).
std::vector<uint8_t> craftedFrame(size_t bytes, uint8_t packId, uint8_t count, uint8_t byte1) {
  std::vector<uint8_t> frame(bytes, 0);
  frame[1] = byte1;
  frame[4323] = packId;
  frame[4324] = static_cast<uint8_t>(0xC0 | count);
  // One recognisable left sample: sample 0 of channel 1 sits in block 0 of sequence 0.
  frame[480 + 8] = 0x12;
  frame[480 + 9] = 0x34;
  return frame;
}

TEST(MxfDvAudio, SampleCountsAndFramesWithoutSound) {
  struct Case {
    const char* name;
    size_t bytes;
    uint8_t packId;
    uint8_t count;
    uint8_t byte1;
    int samples;
  };
  const Case cases[] = {
      {"525-line, 1600", 120000, 0x50, 20, 0x07, 1600},
      {"525-line, 1602", 120000, 0x50, 22, 0x07, 1602},
      {"625-line, 1920", 144000, 0x50, 24, 0x07, 1920},
      {"DVCPRO50 525-line with sound", 240000, 0x50, 20, 0x07, 1600},
      {"DVCPRO50 625-line with sound", 288000, 0x50, 24, 0x07, 1920},
      {"DVCPRO50 without the sound flag", 240000, 0x50, 20, 0x03, 0},
      {"DVCPRO50 625-line without the sound flag", 288000, 0x50, 24, 0x00, 0},
      {"DV25 ignores the flag", 120000, 0x50, 22, 0x00, 1602},
      // 1080-line DVCPRO HD keeps its first pair in the first channel, with no flag to test.
      {"DVCPRO HD 1080 60 Hz", 480000, 0x50, 22, 0x03, 1602},
      {"DVCPRO HD 1080 50 Hz", 576000, 0x50, 24, 0x03, 1920},
      {"1602 in a 50 Hz DVCPRO HD frame", 576000, 0x50, 22, 0x07, 0},
      {"no source pack", 120000, 0x51, 20, 0x07, 0},
      {"another count", 120000, 0x50, 21, 0x07, 0},
      {"44.1 kHz-style count", 144000, 0x50, 0, 0x07, 0},
      // A 625-line count would spread the samples over sequences a 525-line frame lacks.
      {"1920 in a 525-line frame", 120000, 0x50, 24, 0x07, 0},
      {"1600 in a 625-line frame", 144000, 0x50, 20, 0x07, 0},
      {"not a DV frame size", 100000, 0x50, 20, 0x07, 0},
  };
  std::vector<uint8_t> out(kMxfDvAudioMaxBytes, 0xEE);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto frame = craftedFrame(c.bytes, c.packId, c.count, c.byte1);
    EXPECT_EQ(extractDvAudio(frame.data(), frame.size(), out.data()), c.samples);
    if (c.samples > 0) {
      // Big-endian in the frame, little-endian out; the empty right channel stays 0.
      EXPECT_EQ(out[0], 0x34);
      EXPECT_EQ(out[1], 0x12);
      EXPECT_EQ(out[2], 0);
      EXPECT_EQ(out[3], 0);
    }
  }
}

}  // namespace
}  // namespace kelvo::test
