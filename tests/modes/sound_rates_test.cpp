// The output audio rate per mode, the 24P sound check, the "Delay Audio" bytes and the size of
// each loop's copy step.
#include "modes/sound_rates.h"

#include <gtest/gtest.h>

#include "modes/sound_messages.h"
#include "modes/sound_steps.h"

namespace kelvo {
namespace {

TEST(SoundRates, OutputAudioRatePerMode) {
  struct Case {
    const char* mode;
    int32_t ProcessingOptions::*option;  // null: no 24P edit
    int output23976;
    uint32_t expected;
  };
  const Case cases[] = {
      {"remove 3:2 to 24.000", &ProcessingOptions::remove32, 0, 48048},
      {"remove 2:3:3:2 to 24.000", &ProcessingOptions::remove2332, 0, 48048},
      {"60i to 24P at 24.000", &ProcessingOptions::convert60iTo24p, 0, 48048},
      {"remove 3:2 to 23.976", &ProcessingOptions::remove32, 1, 48000},
      {"remove 2:3:3:2 to 23.976", &ProcessingOptions::remove2332, 1, 48000},
      {"60i to 24P at 23.976", &ProcessingOptions::convert60iTo24p, 1, 48000},
      {"add 3:2", &ProcessingOptions::add32, 0, 48000},
      {"add 2:3:3:2", &ProcessingOptions::add2332, 1, 48000},
      {"no 24P edit keeps the source rate", nullptr, 0, 44100},
  };
  for (const Case& c : cases) {
    ProcessingOptions o;
    o.output23976 = c.output23976;
    if (c.option) o.*c.option = 1;
    // The same for AVI and QuickTime output: 24.000 fps pictures under sound labelled 48000 Hz
    // would run 3.6 s an hour ahead of it.
    EXPECT_EQ(outputAudioRate(o, 44100), c.expected) << c.mode;
  }
}

TEST(SoundRates, TwentyFourPSoundCheck) {
  struct Case {
    SoundOrigin origin;
    FourCC format;
    uint32_t rateHz;
    int channels;
    int bits;
    const char* expected;  // null: accepted
  };
  const Case cases[] = {
      {SoundOrigin::QuickTime, FourCC("twos"), 48000, 2, 16, nullptr},
      {SoundOrigin::QuickTime, FourCC("sowt"), 48048, 2, 16, nullptr},
      {SoundOrigin::QuickTime, FourCC("sowt"), 48099, 2, 16, nullptr},
      {SoundOrigin::QuickTime, FourCC("sowt"), 44100, 2, 16, kMsgQuickTimeSound24p},
      {SoundOrigin::QuickTime, FourCC("sowt"), 48100, 2, 16, kMsgQuickTimeSound24p},
      {SoundOrigin::QuickTime, FourCC("sowt"), 47999, 2, 16, kMsgQuickTimeSound24p},
      {SoundOrigin::QuickTime, FourCC("sowt"), 48000, 1, 16, kMsgQuickTimeSound24p},
      {SoundOrigin::QuickTime, FourCC("sowt"), 48000, 2, 24, kMsgQuickTimeSound24p},
      {SoundOrigin::Avi, FourCC("sowt"), 48000, 2, 16, nullptr},
      {SoundOrigin::Avi, FourCC("twos"), 48000, 2, 16, kMsgAviSound24p},
      {SoundOrigin::Avi, FourCC("sowt"), 32000, 2, 16, kMsgAviSound24p},
  };
  for (const Case& c : cases) {
    SoundDescription d;
    d.format = c.format;
    d.sampleRate = c.rateHz << 16;
    d.rateHz = c.rateHz;
    d.channels = c.channels;
    d.sampleSize = c.bits;
    const char* got = check24pSourceSound(c.origin, d);
    if (c.expected)
      EXPECT_STREQ(got, c.expected) << c.format.str() << " " << c.rateHz;
    else
      EXPECT_EQ(got, nullptr) << c.format.str() << " " << c.rateHz << " refused: " << got;
  }
  EXPECT_STREQ(kMsgQuickTimeSound24p, "Quicktime sound must be 48KHz Stereo,\n16-bits/sample");
}

TEST(SoundRates, DelayAndStartOffset) {
  // 16-bit stereo: a frame of delay is 2,000 sample frames, 8,000 bytes.
  EXPECT_EQ(audioDelayBytes(2, 4), 16000);
  EXPECT_EQ(audioDelayBytes(-2, 4), -16000);
  EXPECT_EQ(initialSkipCount(2, 0, 4), -16000);  // silence first
  EXPECT_EQ(initialSkipCount(-2, 0, 4), 16000);  // source sound dropped
  // An MPEG-2 sound starting 100 ms late: 19,200 bytes of it are dropped, less the delay.
  EXPECT_EQ(initialSkipCount(0, 100, 4), 19200);
  EXPECT_EQ(initialSkipCount(2, 100, 4), 3200);
  // Large delays from the options file do not overflow.
  EXPECT_EQ(audioDelayBytes(INT32_MAX, 32), int64_t{INT32_MAX} * 2000 * 32);

  struct Case {
    bool applies;
    int32_t delay;
    int32_t offsetMs;
    int64_t silence;
    int64_t skip;
  };
  const Case cases[] = {
      {true, 2, 0, 16000, 0},  {true, -2, 0, 0, 16000}, {true, 0, 0, 0, 0},
      {true, 2, 100, 0, 3200}, {false, 2, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const SoundTrackStart s = soundTrackStart(c.applies, c.delay, c.offsetMs, 4);
    EXPECT_EQ(s.silenceBytes, c.silence) << c.delay << " " << c.offsetMs;
    EXPECT_EQ(s.skipCount, c.skip) << c.delay << " " << c.offsetMs;
  }
}

TEST(SoundSteps, FramesPerStepForEachOutputRate) {
  struct Case {
    const char* output;
    int64_t r, d, t;
    int64_t progressive, progressiveEnd, filmEnd, removal, insertion, pulldownEnd;
  };
  const Case cases[] = {
      {"24.000", 48048, 100, 2400, 10010, 200200, 20020, 8016, 30030, 2002000},
      {"23.976", 48000, 125, 2997, 10010, 200200, 20020, 8008, 30030, 2002002},
      {"29.97", 48000, 100, 2997, 8008, 160160, 16016, 8008, 24024, 1601601},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(progressiveSoundStep(c.r, c.d, c.t), c.progressive) << c.output;
    EXPECT_EQ(filmMotionSoundStep(c.r, c.d, c.t), c.progressive) << c.output;
    EXPECT_EQ(progressiveSoundFinal(c.r, c.d, c.t), c.progressiveEnd) << c.output;
    EXPECT_EQ(filmMotionSoundFinal(c.r, c.d, c.t), c.filmEnd) << c.output;
    EXPECT_EQ(removalSoundStep(c.r), c.removal) << c.output;
    EXPECT_EQ(insertionSoundStep(c.r, c.d, c.t), c.insertion) << c.output;
    EXPECT_EQ(pulldownSoundFinal(c.r, c.d, c.t), c.pulldownEnd) << c.output;
  }
  EXPECT_EQ(progressiveSoundStep(48000, 100, 0), 0);  // a time scale not set yet
}

}  // namespace
}  // namespace kelvo
