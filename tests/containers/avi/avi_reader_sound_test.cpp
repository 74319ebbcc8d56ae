// Which stream is the sound, what of its wave format is kept, and how many whole frames a
// damaged file holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "containers/avi/avi_reader.h"
#include "tests/containers/avi/avi_reader_test_util.h"

namespace kelvo::test {
namespace {

std::string wavePcm(uint16_t channels, uint32_t rate) {
  return waveFormatBytes(1, channels, rate, rate * channels * 2,
                         static_cast<uint16_t>(channels * 2), 16);
}

// A file whose streams are laid out by hand: strls in the given order, then the movi chunks.
std::string handMadeAvi(const std::string& strls, const std::string& movi) {
  return riff("AVI ", list("hdrl", avih(2, 720, 480) + strls) + list("movi", movi));
}

std::string videoStrl() {
  return list("strl", strh("vids", "dvsd", 1001, 30000) + strfVideo(720, 480, 24, "dvsd", 120000));
}
std::string audioStrl(const std::string& wave) {
  return list("strl", strh("auds", "", 1, 48000) + paddedChunk("strf", wave));
}

struct Walked {
  std::vector<std::string> frames, audioIds, audio;
};
Walked readAll(AviSource& src) {
  Walked w;
  CollectingAudio audio;
  for (uint32_t i = 0; i < src.frameCount(); ++i) {
    int64_t code = 0;
    w.frames.push_back(readFrame(src, &code, &audio));
  }
  src.transferAviAudio(audio);
  w.audioIds = audio.ids;
  w.audio = audio.chunks;
  return w;
}

// The sound is the first 'auds' stream, wherever it stands; with a second audio stream only the
// first one's chunks are handed on and only its format counts.
TEST(AviReaderSound, TheFirstAudioStreamIsTheSound) {
  const std::string f0 = patternBytes(40, 0), f1 = patternBytes(44, 1);
  struct Case {
    const char* what;
    std::string strls, movi;
    int streamNumber, streamCount, channels, rate;
    std::vector<std::string> audioIds;
  } cases[] = {
      {"sound before the video",
       audioStrl(wavePcm(1, 32000)) + videoStrl(),
       chunk("00wb", "aa") + chunk("01dc", f0) + chunk("00wb", "bb") + chunk("01dc", f1),
       0,
       1,
       1,
       32000,
       {"00wb", "00wb"}},
      {"two audio streams",
       videoStrl() + audioStrl(wavePcm(2, 48000)) + audioStrl(wavePcm(1, 44100)),
       chunk("01wb", "aa") + chunk("02wb", "xx") + chunk("00dc", f0) + chunk("02wb", "yy") +
           chunk("01wb", "bb") + chunk("00dc", f1),
       1,
       2,
       2,
       48000,
       {"01wb", "01wb"}},
      {"one audio stream takes any number",
       videoStrl() + audioStrl(wavePcm(2, 48000)),
       chunk("01wb", "aa") + chunk("00dc", f0) + chunk("07wb", "bb") + chunk("00dc", f1),
       1,
       1,
       2,
       48000,
       {"01wb", "07wb"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AviFile f(handMadeAvi(c.strls, c.movi));
    AviSource src;
    ASSERT_EQ(src.openAviSource(f.path), 0);
    EXPECT_TRUE(src.hasAudioStream());
    EXPECT_EQ(src.audioStreamNumber(), c.streamNumber);
    EXPECT_EQ(src.audioStreamCount(), c.streamCount);
    EXPECT_EQ(src.audioChannels(), c.channels);
    EXPECT_EQ(src.audioSampleRate(), c.rate);
    const Walked w = readAll(src);
    EXPECT_EQ(w.frames, (std::vector<std::string>{f0, f1}));
    EXPECT_EQ(w.audioIds, c.audioIds);
    EXPECT_EQ(w.audio, (std::vector<std::string>{"aa", "bb"}));
  }
}

// Sound other than PCM keeps its format data and stream units for the output's header; PCM
// keeps none (its format is its numbers).
TEST(AviReaderSound, CompressedSoundKeepsItsOwnFormat) {
  const std::string mp3Extra = le16(1) + le32(2) + le16(417) + le16(1) + le16(1393);  // 12 bytes
  AviSpec desc = smallClip(2);
  desc.waveFormat = waveFormatBytes(0x55, 2, 48000, 16000, 1, 0, mp3Extra);
  AviFile f(buildAvi(desc));
  AviSource src;
  ASSERT_EQ(src.openAviSource(f.path), 0);
  const AviWaveFormat& w = src.waveFormat();
  EXPECT_EQ(w.formatTag, 0x55);
  EXPECT_EQ(w.extraSize, 12);
  EXPECT_EQ(std::string(w.extra.begin(), w.extra.end()), mp3Extra);
  const AviAudioFormat out = src.audioFormat();
  EXPECT_EQ(out.formatTag, 0x55);
  EXPECT_EQ(out.blockAlign, 1);
  EXPECT_EQ(out.avgBytesPerSec, 16000u);
  EXPECT_EQ(std::string(out.extra.begin(), out.extra.end()), mp3Extra);
  EXPECT_TRUE(out.hasStreamUnits);
  EXPECT_EQ(out.streamScale, 1u);
  EXPECT_EQ(out.streamRate, 48000u);

  // A format that announces more data than its chunk holds keeps what is there.
  desc.waveFormat = waveFormatBytes(0x55, 2, 48000, 16000, 1, 0, "") + std::string(4, 'z');
  desc.waveFormat[16] = 100;
  AviFile g(buildAvi(desc));
  ASSERT_EQ(src.openAviSource(g.path), 0);
  EXPECT_EQ(src.waveFormat().extraSize, 100);
  EXPECT_EQ(src.waveFormat().extra.size(), 4u);

  desc.waveFormat = wavePcm(2, 48000) + "zz";
  AviFile h(buildAvi(desc));
  ASSERT_EQ(src.openAviSource(h.path), 0);
  EXPECT_TRUE(src.waveFormat().extra.empty());
  EXPECT_EQ(src.audioFormat().formatTag, 1);
  EXPECT_FALSE(src.audioFormat().hasStreamUnits);
}

// The whole frames of a damaged file, counted from the first frame to the first damage; the
// reader then still starts at the first frame.
TEST(AviReaderSound, CountsTheWholeFramesUpToTheDamage) {
  AviSpec intact = smallClip(6);  // frames of 40, 44, ... 60 bytes, 16 audio bytes before each
  AviLayout lay;
  const std::string whole = buildAvi(intact, &lay);
  AviSpec shortLast = intact;
  shortLast.frames.back() = "tiny";
  AviSpec withEmpty = intact;
  withEmpty.frames[2].clear();
  AviSpec noCount = intact;
  noCount.mainTotalFrames = 0;
  noCount.withIdx1 = false;
  struct Case {
    const char* what;
    std::string bytes;
    uint32_t minFrameBytes;
    uint32_t expected;
    bool damaged;
  } cases[] = {
      {"intact", whole, 40, 6, false},
      {"cut inside frame 3", whole.substr(0, lay.framePayloads[3] + 10), 0, 3, true},
      {"cut inside frame 3's header", whole.substr(0, lay.framePayloads[3] - 4), 0, 3, true},
      {"cut inside the audio before frame 4", whole.substr(0, lay.audioPayloads[4] + 3), 0, 4,
       true},
      {"cut right behind frame 4", whole.substr(0, lay.framePayloads[4] + 56), 0, 5, false},
      {"a short last frame", buildAvi(shortLast), 40, 5, true},
      {"a short last frame, no minimum", buildAvi(shortLast), 0, 6, false},
      {"an empty frame is a dropped frame", buildAvi(withEmpty), 40, 6, false},
      {"header count 0, no index", buildAvi(noCount), 40, 6, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AviFile f(c.bytes);
    AviSource src;
    ASSERT_EQ(src.openAviSource(f.path), 0);
    bool damaged = !c.damaged;
    EXPECT_EQ(src.countWholeFrames(c.minFrameBytes, &damaged), c.expected);
    EXPECT_EQ(damaged, c.damaged);
    EXPECT_FALSE(src.frameCountLimited());
    src.limitFrameCount(c.expected, damaged);
    EXPECT_TRUE(src.frameCountLimited());
    EXPECT_EQ(src.endsAtDamage(), c.damaged);
    EXPECT_EQ(src.frameCount(), c.expected);
    int64_t code = 0;
    EXPECT_EQ(readFrame(src, &code), intact.frames[0]);
  }
  // A frame count no file of this size could hold.
  AviFile f(whole);
  AviSource src;
  ASSERT_EQ(src.openAviSource(f.path), 0);
  EXPECT_EQ(src.framesTheFileCanHold(), (whole.size() - lay.moviDataStart) / 8);
}

}  // namespace
}  // namespace kelvo::test
