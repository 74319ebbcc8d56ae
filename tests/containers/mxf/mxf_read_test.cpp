// Reading an open clip: frames in sequence and by number, the end test, rewinding, the start
// timecode of the first frame, and the P2 audio files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/containers/mxf/mxf_test_util.h"

namespace kelvo::test {
namespace {

const std::string kPack("\x13\x15\x30\x45\x01", 5);  // 01:45:30:15

// A clip of n DV25 frames whose first frame carries kPack.
std::string timecodedClip(int n, std::string* essence) {
  for (int i = 0; i < n; ++i) *essence += difFrame(120000, i, i == 0 ? kPack : "");
  PictureItems p;
  p.duration = n;
  return p2VideoFile(pictureDescriptorValue(p), *essence);
}

TEST(MxfFrames, SequenceNumberAndRewind) {
  MxfFiles files;
  std::string essence;
  MxfSource src;
  MxfOpenInfo info;
  ASSERT_EQ(
      openMxf(src, files.put("v.MXF", timecodedClip(4, &essence)), info, MxfOpenPurpose::kVideo),
      kMxfVideoFile);
  int64_t code = 0;
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(readFrameText(src, -1, &code), essence.substr(i * 120000, 120000));
    EXPECT_EQ(code, 120000);
  }
  readFrameText(src, -1, &code);
  EXPECT_EQ(code, 0);  // past the end of the essence
  readFrameText(src, -1, &code);
  EXPECT_EQ(code, 0);

  rewindMxf(src);
  EXPECT_EQ(readFrameText(src, -1, &code), essence.substr(0, 120000));
  // By number; the sequence then goes on behind it.
  EXPECT_EQ(readFrameText(src, 2, &code), essence.substr(240000, 120000));
  EXPECT_EQ(readFrameText(src, -1, &code), essence.substr(360000, 120000));
  for (int64_t n : {int64_t{4}, int64_t{-1} - 1, INT64_MAX, INT64_MAX / 120000}) {
    readFrameText(src, n, &code);
    EXPECT_EQ(code, 0) << n;
  }
  // A buffer too small for a frame is refused, not overrun.
  readFrameText(src, 1, &code, 119999);
  EXPECT_EQ(code, kMxfFrameTooLarge);
}

TEST(MxfFrames, StartTimecodeFromTheFirstFrame) {
  struct Case {
    const char* name;
    bool remove32;
    int frames;
  } cases[] = {{"60i output", false, 15}, {"24P output", true, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MxfFiles files;
    std::string essence;
    MxfSource src;
    MxfOpenInfo info;
    ASSERT_EQ(
        openMxf(src, files.put("tc.MXF", timecodedClip(2, &essence)), info, MxfOpenPurpose::kVideo),
        kMxfVideoFile);
    EXPECT_FALSE(src.startTimecode.found);
    ProcessingOptions options;
    options.remove32 = c.remove32 ? 1 : 0;
    std::vector<uint8_t> buf(120000);
    ASSERT_EQ(readNextMxfFrame(src, options, buf.data(), buf.size()), 120000);
    EXPECT_TRUE(src.startTimecode.found);
    EXPECT_EQ(src.startTimecode.hours, 1);
    EXPECT_EQ(src.startTimecode.minutes, 45);
    EXPECT_EQ(src.startTimecode.seconds, 30);
    EXPECT_EQ(src.startTimecode.frames, c.frames);
    // Later frames carry no pack; the start timecode stays.
    ASSERT_EQ(readNextMxfFrame(src, options, buf.data(), buf.size()), 120000);
    EXPECT_TRUE(src.startTimecode.found);
    EXPECT_EQ(src.startTimecode.hours, 1);
  }
}

TEST(MxfFrames, NothingOpen) {
  MxfSource src;
  int64_t code = 7;
  readFrameText(src, -1, &code);
  EXPECT_EQ(code, 0);
  readFrameText(src, 0, &code);
  EXPECT_EQ(code, 0);
  uint8_t b[4];
  EXPECT_EQ(readMxfAudio(src, 1, b, sizeof b), 0);
  closeMxf(src);
  closeMxfAudio(src);
}

std::string audioClip(const std::string& samples, int64_t duration = 2, uint32_t rateNum = 30000,
                      uint32_t rateDen = 1001, uint32_t bits = 16) {
  return p2AudioFile(soundDescriptorValue(rateNum, rateDen, duration, bits), samples);
}

TEST(MxfAudio, TwoFilesReadToTheirEnds) {
  MxfFiles files;
  MessageScope messages;
  MxfSource src;
  MxfOpenInfo info;
  const std::string left(6406, 'L');
  const std::string right = std::string(3203, 'r') + std::string(3203, 'R');
  ASSERT_EQ(openMxf(src, files.put("v.MXF", ntscClip(2, 2)), info, MxfOpenPurpose::kVideo),
            kMxfVideoFile);
  ASSERT_EQ(openMxf(src, files.put("v00.MXF", audioClip(left)), info, MxfOpenPurpose::kAudio),
            kMxfAudioFile);
  EXPECT_EQ(info.audioBits, 16);
  EXPECT_EQ(info.duration, 2);
  EXPECT_EQ(src.audioBytesPerFrame, 3203);
  // The second file is shorter in its descriptor: each file keeps its own essence bounds.
  ASSERT_EQ(openMxf(src, files.put("v01.MXF", audioClip(right.substr(0, 5000))), info,
                    MxfOpenPurpose::kAudio),
            kMxfAudioFile);
  EXPECT_EQ(src.audioFileCount, 2);
  EXPECT_EQ(src.audioBytesPerFrame, 2500);
  EXPECT_TRUE(src.videoFile.isOpen());  // the video file stays

  std::vector<uint8_t> buf(8000);
  auto text = [&](int64_t n) {
    return std::string(reinterpret_cast<const char*>(buf.data()), static_cast<size_t>(n));
  };
  EXPECT_EQ(readMxfAudio(src, 1, buf.data(), 3203), 3203);
  EXPECT_EQ(text(3203), left.substr(0, 3203));
  EXPECT_EQ(readMxfAudio(src, 1, buf.data(), 8000), 3203);  // never past the essence
  EXPECT_EQ(readMxfAudio(src, 1, buf.data(), 8000), 0);
  EXPECT_EQ(readMxfAudio(src, 2, buf.data(), 8000), 5000);
  EXPECT_EQ(text(5000), right.substr(0, 5000));
  EXPECT_EQ(readMxfAudio(src, 3, buf.data(), 8000), 0);
  EXPECT_EQ(readMxfAudio(src, 0, buf.data(), 8000), 0);

  // A third audio file is refused; closing removes the most recent one.
  EXPECT_EQ(openMxf(src, files.put("v02.MXF", audioClip(left)), info, MxfOpenPurpose::kAudio),
            kMxfNoEssence);
  closeMxfAudio(src);
  EXPECT_EQ(src.audioFileCount, 1);
  EXPECT_EQ(src.audioBytesPerFrame, 3203);
  EXPECT_EQ(readMxfAudio(src, 2, buf.data(), 8000), 0);
  closeMxf(src);  // the video file only
  EXPECT_FALSE(src.videoFile.isOpen());
  EXPECT_EQ(src.audioFileCount, 1);
  closeMxfAudio(src);
  EXPECT_EQ(src.audioFileCount, 0);
  EXPECT_TRUE(messages.texts().empty());  // audio opens are silent
}

TEST(MxfAudio, AnAudioSearchNeverReplacesTheVideo) {
  MxfFiles files;
  MxfSource src;
  MxfOpenInfo info;
  std::string essence;
  const std::string video = files.put("v.MXF", ntscClip(2, 2, &essence));
  ASSERT_EQ(openMxf(src, video, info, MxfOpenPurpose::kVideo), kMxfVideoFile);
  // The path the audio search tries is the video file itself, or another video file.
  EXPECT_EQ(openMxf(src, video, info, MxfOpenPurpose::kAudio), kMxfNoEssence);
  EXPECT_EQ(openMxf(src, files.put("w.MXF", ntscClip(3, 3)), info, MxfOpenPurpose::kAudio),
            kMxfNoEssence);
  EXPECT_EQ(src.audioFileCount, 0);
  EXPECT_EQ(src.duration, 2);
  int64_t code = 0;
  EXPECT_EQ(readFrameText(src, 1, &code), essence.substr(120000));
}

TEST(MxfAudio, WithoutDuration) {
  struct Case {
    const char* name;
    uint32_t rateNum, rateDen, bits;
    int result;
    int64_t bytesPerFrame;
  } cases[] = {
      {"29.97 frames, 16 bits", 30000, 1001, 16, kMxfAudioFile, 3203},
      {"25 frames, 24 bits", 25, 1, 24, kMxfAudioFile, 5760},
      {"no edit rate", 0, 1, 16, kMxfNoEssence, 0},
      {"a sample rate where the edit rate belongs", 48000, 1, 16, kMxfNoEssence, 0},
      {"no sample size", 25, 1, 0, kMxfNoEssence, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MxfFiles files;
    MessageScope messages;
    MxfSource src;
    MxfOpenInfo info;
    const std::string path =
        files.put("a00.MXF", audioClip(std::string(4000, 's'), -1, c.rateNum, c.rateDen, c.bits));
    EXPECT_EQ(openMxf(src, path, info, MxfOpenPurpose::kAudio), c.result);
    EXPECT_EQ(src.audioBytesPerFrame, c.bytesPerFrame);
    EXPECT_TRUE(messages.texts().empty());
    // Opened as the clip itself the refusal is shown.
    if (c.result == kMxfNoEssence) {
      EXPECT_EQ(openMxf(src, path, info, MxfOpenPurpose::kVideo), kMxfNoEssence);
      ASSERT_EQ(messages.sink.entries.size(), 1u);
      EXPECT_EQ(messages.sink.entries[0].text.rfind("MXF audio descriptor states no duration", 0),
                0u);
    }
  }
}

}  // namespace
}  // namespace kelvo::test
