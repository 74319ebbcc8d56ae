// Opening crafted clips: the walk, its two BER messages and its other ends, the published
// picture, the frame size with and without a stated duration, and the refusals of ours.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/containers/mxf/mxf_test_util.h"

namespace kelvo::test {
namespace {

constexpr uint8_t kOtherKey[16] = {0x06, 0x0E, 0x2B, 0x34, 0x01, 0x01, 0x01, 0x02,
                                   0x03, 0x01, 0x02, 0x10, 0x01, 0x00, 0x00, 0x00};
constexpr uint8_t kPictureKey[16] = {0x06, 0x0E, 0x2B, 0x34, 0x02, 0x53, 0x01, 0x01,
                                     0x0D, 0x01, 0x01, 0x01, 0x01, 0x01, 0x28, 0x00};

TEST(MxfOpen, VideoClipPublishesItsPicture) {
  MxfFiles files;
  MessageScope messages;
  const std::string path = files.put("0001AB.MXF", ntscClip(10, 10));
  MxfSource src;
  MxfOpenInfo info;
  ASSERT_EQ(openMxf(src, path, info, MxfOpenPurpose::kVideo), kMxfVideoFile);
  EXPECT_EQ(info.width, 720);
  EXPECT_EQ(info.height, 480);  // the stored field height 240, doubled
  EXPECT_EQ(info.duration, 10);
  EXPECT_EQ(info.frameBytes, 120000);
  EXPECT_NEAR(info.rate, 29.97f, 0.001f);
  EXPECT_NEAR(info.aspect, 4.0f / 3.0f, 1e-6f);
  EXPECT_EQ(src.framesPerSecond, 30);
  EXPECT_EQ(src.duration, 10);
  EXPECT_EQ(src.videoEssenceLength, 1200000);
  EXPECT_TRUE(src.videoFile.isOpen());
  EXPECT_EQ(src.audioFileCount, 0);
  EXPECT_TRUE(messages.texts().empty());
}

TEST(MxfOpen, HeightRules) {
  struct Case {
    uint32_t width, stored;
    int height;
  } cases[] = {
      {720, 240, 480}, {720, 288, 576}, {1920, 540, 1080}, {1440, 1080, 1080}, {1280, 720, 720}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.stored));
    MxfFiles files;
    PictureItems p;
    p.width = c.width;
    p.storedHeight = c.stored;
    p.duration = 2;
    const std::string path =
        files.put("c.MXF", p2VideoFile(pictureDescriptorValue(p), std::string(240000, '\x1F')));
    MxfSource src;
    MxfOpenInfo info;
    ASSERT_EQ(openMxf(src, path, info, MxfOpenPurpose::kVideo), kMxfVideoFile);
    EXPECT_EQ(info.height, c.height);
    EXPECT_EQ(src.height, c.height);
  }
}

TEST(MxfOpen, FrameSizeCutToThousands) {
  // 300 frames in 36,000,500 bytes: 120000-byte frames, the last 500 bytes never a frame.
  MxfFiles files;
  PictureItems p;
  p.duration = 300;
  const std::string path =
      files.put("long.MXF", p2VideoFile(pictureDescriptorValue(p), std::string(36000500, '\0')));
  MxfSource src;
  MxfOpenInfo info;
  ASSERT_EQ(openMxf(src, path, info, MxfOpenPurpose::kVideo), kMxfVideoFile);
  EXPECT_EQ(info.frameBytes, 120000);
  EXPECT_EQ(src.duration, 300);
  int64_t code = 0;
  readFrameText(src, 299, &code);
  EXPECT_EQ(code, 120000);
  readFrameText(src, 300, &code);
  EXPECT_EQ(code, 0);
}

struct WalkEndCase {
  const char* name;
  std::string file;
  const char* message;  // the one message shown, or null for our no-essence refusal
};

TEST(MxfOpen, WalkEnds) {
  const std::string essence = difFrame(120000, 0);
  const std::string picture = klv(kPictureKey, pictureDescriptorValue(PictureItems{}), 3);
  const std::string clip = p2VideoFile(pictureDescriptorValue(PictureItems{}), essence);
  std::string ber17(18, '\0');
  ber17[0] = '\x91';
  const WalkEndCase cases[] = {
      {"BER length of 17 bytes", picture + klvWithLength(kOtherKey, ber17, "") + clip,
       "BER length exceeds maximum bytes "},
      {"BER length cut by the end of the file", picture + mxfKey(kOtherKey) + "\x84\x00\x01",
       "Incomplete BER length in file "},
      {"file ends right after a key", picture + mxfKey(kOtherKey),
       "Incomplete BER length in file "},
      {"invalid key before the essence", picture + std::string(16, '\x07') + clip, nullptr},
      {"zero length before the essence", picture + klv(kOtherKey, "") + clip, nullptr},
      {"short key at the end", picture + std::string("\x06\x0E\x2B", 3), nullptr},
      {"packet longer than the file",
       picture + klvWithLength(kOtherKey, berLength(1u << 30, 4), "abc"), nullptr},
      {"descriptor longer than the file", klvWithLength(kPictureKey, berLength(1u << 30, 4), "abc"),
       nullptr},
      {"essence of length 0", picture + klv(kCameraDvKey, ""), nullptr},
      {"empty file", "", nullptr},
  };
  for (const WalkEndCase& c : cases) {
    SCOPED_TRACE(c.name);
    MxfFiles files;
    MessageScope messages;
    const std::string path = files.put("bad.MXF", c.file);
    MxfSource src;
    MxfOpenInfo info;
    EXPECT_EQ(openMxf(src, path, info, MxfOpenPurpose::kVideo), kMxfNoEssence);
    EXPECT_FALSE(src.videoFile.isOpen());
    ASSERT_EQ(messages.sink.entries.size(), 1u);
    EXPECT_TRUE(messages.sink.entries[0].isError);
    if (c.message != nullptr)
      EXPECT_EQ(messages.sink.entries[0].text, c.message);
    else
      EXPECT_EQ(messages.sink.entries[0].text,
                "MXF file holds no clip-wrapped DV-DIF or AES3 essence: " + path);
  }
}

TEST(MxfOpen, WithoutDurationTheFrameSizeComesFromTheEssence) {
  struct Case {
    const char* name;
    int64_t frameBytes;
    int frames;
    uint32_t stored;
  } cases[] = {
      {"DV25 NTSC", 120000, 10, 240},
      {"DVCPRO50 NTSC", 240000, 5, 240},
      {"DV25 PAL", 144000, 4, 288},
      {"DVCPRO50 PAL", 288000, 3, 288},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MxfFiles files;
    MessageScope messages;
    PictureItems p;
    p.storedHeight = c.stored;
    p.duration = -1;
    std::string essence;
    for (int i = 0; i < c.frames; ++i) essence += difFrame(c.frameBytes, i);
    const std::string path =
        files.put("nodur.MXF", p2VideoFile(pictureDescriptorValue(p), essence));
    MxfSource src;
    MxfOpenInfo info;
    ASSERT_EQ(openMxf(src, path, info, MxfOpenPurpose::kVideo), kMxfVideoFile);
    EXPECT_EQ(info.frameBytes, c.frameBytes);
    EXPECT_EQ(info.duration, c.frames);
    EXPECT_TRUE(messages.texts().empty());
  }
}

TEST(MxfOpen, RefusalsOfOurs) {
  PictureItems noDuration;
  noDuration.duration = -1;
  PictureItems longDuration;
  longDuration.duration = 1000;
  PictureItems oneFrame;
  oneFrame.duration = 1;
  struct Case {
    const char* name;
    std::string file;
    const char* starts;
  } cases[] = {
      {"no duration and no DV frames",
       p2VideoFile(pictureDescriptorValue(noDuration), std::string(240000, 'x')),
       "MXF picture descriptor states no duration, and the video essence of 240000 bytes is no "
       "whole number of DV frames for 720x480"},
      {"no duration and a length no frame size divides",
       p2VideoFile(pictureDescriptorValue(noDuration), difFrame(120000, 0) + "tail"),
       "MXF picture descriptor states no duration, and the video essence of 120004 bytes"},
      {"duration too long for the essence",
       p2VideoFile(pictureDescriptorValue(longDuration), difFrame(120000, 0)),
       "MXF video essence of 120000 bytes is too short for its duration of 1000 frames"},
      {"one frame larger than any supported",
       p2VideoFile(pictureDescriptorValue(oneFrame), std::string(9217000, '\0')),
       "MXF video frames of 9217000 bytes are larger than the largest supported (9216000)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MxfFiles files;
    MessageScope messages;
    const std::string path = files.put("refused.MXF", c.file);
    MxfSource src;
    MxfOpenInfo info;
    EXPECT_EQ(openMxf(src, path, info, MxfOpenPurpose::kVideo), kMxfNoEssence);
    EXPECT_FALSE(src.videoFile.isOpen());
    ASSERT_EQ(messages.sink.entries.size(), 1u);
    EXPECT_TRUE(messages.sink.entries[0].isError);
    EXPECT_EQ(messages.sink.entries[0].text.rfind(c.starts, 0), 0u)
        << messages.sink.entries[0].text;
    EXPECT_NE(messages.sink.entries[0].text.find(path), std::string::npos);
  }
}

TEST(MxfOpen, EssenceCutShortGivesTheWholeFramesThere) {
  // A capture that stopped: the essence says ten frames, the file holds 3.5 of them.
  std::string essence;
  const std::string file = ntscClip(10, 10, &essence);
  MxfFiles files;
  const std::string path = files.put("cut.MXF", file.substr(0, file.size() - 780000));
  MxfSource src;
  MxfOpenInfo info;
  ASSERT_EQ(openMxf(src, path, info, MxfOpenPurpose::kVideo), kMxfVideoFile);
  EXPECT_EQ(info.frameBytes, 120000);
  EXPECT_EQ(src.duration, 3);
  int64_t code = 0;
  EXPECT_EQ(readFrameText(src, 2, &code), essence.substr(240000, 120000));
  readFrameText(src, 3, &code);
  EXPECT_EQ(code, 0);
}

TEST(MxfOpen, NextClipKeepsNothingOfThePrevious) {
  MxfFiles files;
  MessageScope messages;
  MxfSource src;
  MxfOpenInfo info;
  ASSERT_EQ(openMxf(src, files.put("a.MXF", ntscClip(2, 2)), info, MxfOpenPurpose::kVideo),
            kMxfVideoFile);
  ASSERT_EQ(setUpMxfDecoding(src, src.height, src.width, src.frameBytes), 1);
  // The next file is refused: neither the old file nor its picture stays.
  EXPECT_EQ(openMxf(src, files.put("b.MXF", "not an mxf file"), info, MxfOpenPurpose::kVideo),
            kMxfNoEssence);
  EXPECT_FALSE(src.videoFile.isOpen());
  EXPECT_EQ(src.width, 0);
  EXPECT_EQ(src.height, 0);
  EXPECT_EQ(src.duration, 0);
  EXPECT_EQ(src.frameBytes, 0);
  EXPECT_EQ(src.formatCode, 0);
  EXPECT_EQ(info.width, 0);
  int64_t code = 0;
  readFrameText(src, 0, &code);
  EXPECT_EQ(code, 0);
}

// The access modes of this process's descriptors open on path (O_RDONLY, O_WRONLY, O_RDWR).
std::vector<int> accessModesOpenOn(const std::string& path) {
  std::vector<int> modes;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    if (std::filesystem::read_symlink(entry.path(), ec) != path) continue;
    std::ifstream info("/proc/self/fdinfo/" + entry.path().filename().string());
    std::string key;
    std::string value;
    while (info >> key >> value)
      if (key == "flags:")
        modes.push_back(static_cast<int>(std::stol(value, nullptr, 8)) & O_ACCMODE);
  }
  return modes;
}

TEST(MxfOpen, SourceIsOnlyRead) {
  MxfFiles files;
  const std::string bytes = ntscClip(3, 3);
  const std::string path = files.put("ro.MXF", bytes);
  const std::string audio = files.put(
      "ro00.MXF", p2AudioFile(soundDescriptorValue(25, 1, 3, 16), std::string(5760, 'a')));
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  {
    MxfSource src;
    MxfOpenInfo info;
    ASSERT_EQ(openMxf(src, path, info, MxfOpenPurpose::kVideo), kMxfVideoFile);
    ASSERT_EQ(openMxf(src, audio, info, MxfOpenPurpose::kAudio), kMxfAudioFile);
    // Opened for reading only, even where writing would be allowed.
    EXPECT_EQ(accessModesOpenOn(std::filesystem::canonical(path).string()),
              std::vector<int>{O_RDONLY});
    EXPECT_EQ(accessModesOpenOn(std::filesystem::canonical(audio).string()),
              std::vector<int>{O_RDONLY});
    int64_t code = 0;
    for (int i = 0; i < 4; ++i) readFrameText(src, -1, &code);
    closeMxf(src);
    closeMxfAudio(src);
    EXPECT_TRUE(accessModesOpenOn(std::filesystem::canonical(path).string()).empty());
    EXPECT_TRUE(accessModesOpenOn(std::filesystem::canonical(audio).string()).empty());
  }
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_EQ(readFile(path), bytes);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

TEST(MxfOpen, FolderIsNoFile) {
  MxfFiles files;
  MessageScope messages;
  MxfSource src;
  MxfOpenInfo info;
  EXPECT_EQ(openMxf(src, files.dir.path().string(), info, MxfOpenPurpose::kVideo), kMxfNoEssence);
  EXPECT_EQ(openMxf(src, files.dir.file("missing.MXF"), info, MxfOpenPurpose::kVideo),
            kMxfNoEssence);
  EXPECT_TRUE(messages.texts().empty());
}

}  // namespace
}  // namespace kelvo::test
