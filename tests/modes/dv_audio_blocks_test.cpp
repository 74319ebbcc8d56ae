// The audio DIF blocks of a DV frame carried into a re-encoded frame, and the source-control
// packs of the new frame rewritten from the source's and the options.
#include "modes/dv_audio_blocks.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelvo {
namespace {

// A frame whose every byte tells its position, so a block copied from the wrong place shows.
std::vector<uint8_t> patternFrame(bool pal, uint8_t salt) {
  std::vector<uint8_t> f(dvFrameBytes(pal));
  for (size_t i = 0; i < f.size(); ++i) f[i] = static_cast<uint8_t>((i * 31 + i / 251 + salt) & 0xff);
  return f;
}

bool isAudioByte(size_t pos, bool pal) {
  const size_t seq = pos / 12000, in = pos % 12000;
  if (seq >= static_cast<size_t>(dvSequences(pal)) || in < 480) return false;
  const size_t rel = in - 480;
  return rel % 1280 < 80 && rel / 1280 < 9;
}

TEST(DvAudioBlocks, RestorePutsBackExactlyTheAudioBlocks) {
  for (bool pal : {false, true}) {
    const std::vector<uint8_t> source = patternFrame(pal, 1);
    std::vector<uint8_t> encoded = patternFrame(pal, 77);
    const std::vector<uint8_t> before = encoded;
    DvAudioSave save;
    saveDvAudioBlocks(save, source.data(), source.size(), pal);
    restoreDvAudioBlocks(save, encoded.data(), encoded.size(), pal);
    size_t audioBytes = 0;
    for (size_t i = 0; i < encoded.size(); ++i) {
      if (isAudioByte(i, pal)) {
        ++audioBytes;
        ASSERT_EQ(encoded[i], source[i]) << "audio byte " << i << (pal ? " PAL" : " NTSC");
      } else {
        ASSERT_EQ(encoded[i], before[i]) << "video byte " << i << (pal ? " PAL" : " NTSC");
      }
    }
    EXPECT_EQ(audioBytes, static_cast<size_t>(dvSequences(pal)) * 9 * 80);
  }
}

TEST(DvAudioBlocks, ShortFramesAreNeverOverrun) {
  std::vector<uint8_t> shortFrame(20000, 0xAB);
  DvAudioSave save;
  saveDvAudioBlocks(save, shortFrame.data(), shortFrame.size(), false);
  std::vector<uint8_t> target(20000, 0);
  restoreDvAudioBlocks(save, target.data(), target.size(), false);
  EXPECT_EQ(target[480], 0xAB);    // a block inside the frame is copied
  EXPECT_EQ(target[12480], 0xAB);  // the second sequence's first block fits too
  EXPECT_EQ(target[19999], 0);     // bytes outside every audio block are untouched
}

// A frame with source-control packs at every place the patch looks, and the source's own pack
// at 12248 with the given display format and interlace flag.
std::vector<uint8_t> frameWithPacks(bool pal, int displayFormat, int interlace) {
  std::vector<uint8_t> f(dvFrameBytes(pal), 0xFF);
  for (int s = 0; s < dvSequences(pal); ++s) {
    uint8_t* p = f.data() + s * 12000 + ((s & 1) ? 248 : 453);
    p[0] = 0x61;
    p[1] = 0x3F;
    p[2] = 0xC8;  // display format 0
    p[3] = 0xBC;  // interlace bit set
    p[4] = 0xFF;
  }
  f[12250] = static_cast<uint8_t>((f[12250] & ~7) | displayFormat);
  f[12251] = static_cast<uint8_t>((f[12251] & ~0x10) | (interlace << 4));
  return f;
}

TEST(DvAudioBlocks, SourceControlFollowsTheSourceAndTheOptions) {
  struct Case {
    const char* what;
    bool pal;
    int srcDisplay, srcInterlace;
    int deinterlace, removal, filmMotion, squeeze;
    int wantDisplayBits, wantInterlace;
  };
  const Case cases[] = {
      {"NTSC kept as it is", false, 0, 1, 0, 0, 0, 0, 0, 1},
      {"NTSC 16:9 marked wide", false, 7, 1, 0, 0, 0, 0, 2, 1},
      {"NTSC deinterlaced becomes progressive", false, 0, 1, 1, 0, 0, 0, 0, 0},
      {"NTSC film motion stays interlaced", false, 0, 0, 1, 0, 1, 0, 0, 1},
      {"NTSC removal is progressive", false, 0, 1, 0, 1, 1, 0, 0, 0},
      {"NTSC squeeze drops the wide flag", false, 2, 1, 0, 0, 0, 1, 0, 1},
      {"PAL deinterlaced becomes progressive", true, 2, 1, 1, 0, 0, 0, 2, 0},
      {"PAL progressive source stays so", true, 0, 0, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    ProcessingOptions opt;
    opt.deinterlace = c.deinterlace;
    opt.remove32 = c.removal;
    opt.filmMotion24 = c.filmMotion;
    opt.letterboxSqueeze = c.squeeze;
    const std::vector<uint8_t> source = frameWithPacks(c.pal, c.srcDisplay, c.srcInterlace);
    DvVauxFlags flags;
    readDvSourceControl(flags, source.data(), source.size(), c.pal, opt);
    ASSERT_TRUE(flags.known) << c.what;
    std::vector<uint8_t> out = frameWithPacks(c.pal, 0, 1);
    patchDvSourceControl(flags, out.data(), out.size(), c.pal);
    for (int s = 0; s < dvSequences(c.pal); ++s) {
      const uint8_t* p = out.data() + s * 12000 + ((s & 1) ? 248 : 453);
      EXPECT_EQ(p[2], (0xC8 & ~7) | c.wantDisplayBits) << c.what << " sequence " << s;
      EXPECT_EQ(p[3], (0xBC & ~0x10) | (c.wantInterlace << 4)) << c.what << " sequence " << s;
      EXPECT_EQ(p[1], 0x3F) << c.what;
    }
  }
}

// A DVCPRO50 frame is two DV25 channels, each with its own packs: both say the output's flags.
TEST(DvAudioBlocks, EveryChannelOfADvcpro50FrameIsRelabelled) {
  for (bool pal : {false, true}) {
    std::vector<uint8_t> frame(2 * dvFrameBytes(pal), 0xFF);
    const int sequences = 2 * dvSequences(pal);
    for (int s = 0; s < sequences; ++s) {
      uint8_t* p = frame.data() + s * 12000 + ((s & 1) ? 248 : 453);
      p[0] = 0x61;
      p[2] = 0xC8;
      p[3] = 0xBC;
    }
    patchDvSourceControl(dvOutputFlags(kAspect16x9, FieldOrder::Progressive), frame.data(),
                         frame.size(), pal);
    for (int s = 0; s < sequences; ++s) {
      const uint8_t* p = frame.data() + s * 12000 + ((s & 1) ? 248 : 453);
      EXPECT_EQ(p[2] & 7, 2) << (pal ? "PAL" : "NTSC") << " sequence " << s;
      EXPECT_EQ(p[3] & 0x10, 0) << (pal ? "PAL" : "NTSC") << " sequence " << s;
    }
  }
}

// What a frame's own pack says of it, as the readers take it from a source's first frame.
TEST(DvAudioBlocks, AFramesOwnPackSaysItsAspectAndScan) {
  struct Case {
    int display, interlace, applicationId;
    DisplayAspect aspect;
    bool interlaced;
  };
  const Case cases[] = {
      {0, 1, 0, kAspect4x3, true},  {2, 1, 0, kAspect16x9, true}, {2, 0, 1, kAspect16x9, false},
      {7, 1, 0, kAspect16x9, true}, {7, 1, 1, kAspect4x3, true},  {1, 0, 0, kAspect4x3, false},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> f = frameWithPacks(false, c.display, c.interlace);
    f[4] = static_cast<uint8_t>((f[4] & ~7) | c.applicationId);
    DisplayAspect aspect;
    bool interlaced = !c.interlaced;
    ASSERT_TRUE(readDvFrameLabels(f.data(), f.size(), aspect, interlaced));
    EXPECT_EQ(aspect, c.aspect) << "display " << c.display << " id " << c.applicationId;
    EXPECT_EQ(interlaced, c.interlaced) << "display " << c.display;
  }
  std::vector<uint8_t> none = frameWithPacks(false, 0, 1);
  none[12248] = 0x60;
  DisplayAspect aspect;
  bool interlaced = true;
  EXPECT_FALSE(readDvFrameLabels(none.data(), none.size(), aspect, interlaced));
  EXPECT_FALSE(readDvFrameLabels(none.data(), 12000, aspect, interlaced));
}

TEST(DvAudioBlocks, NoSourceControlPackMeansNoPatch) {
  ProcessingOptions opt;
  opt.deinterlace = 1;
  std::vector<uint8_t> source = frameWithPacks(false, 0, 1);
  source[12248] = 0x60;  // some other pack
  DvVauxFlags flags;
  readDvSourceControl(flags, source.data(), source.size(), false, opt);
  EXPECT_FALSE(flags.known);
  std::vector<uint8_t> out = frameWithPacks(false, 0, 1);
  const std::vector<uint8_t> before = out;
  patchDvSourceControl(flags, out.data(), out.size(), false);
  EXPECT_EQ(out, before);

  // Places whose header is not 0x61 are left alone even when flags are known.
  flags.known = true;
  flags.interlace = 0;
  out[453] = 0x50;
  patchDvSourceControl(flags, out.data(), out.size(), false);
  EXPECT_EQ(out[456], before[456]);
  EXPECT_EQ(out[12251] & 0x10, 0);
}

}  // namespace
}  // namespace kelvo
