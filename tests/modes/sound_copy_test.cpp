// The sound copy step by step: every source sample frame reaches the output once and in order,
// the delay's silence or drop, the byte order for AVI output, two mono tracks into stereo, the
// formats that make the output silent, and which failures end the job.
#include "modes/sound_copy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modes/sound_messages.h"
#include "modes/sound_rates.h"
#include "modes/sound_track_sink.h"
#include "tests/modes/sound_fakes.h"

namespace kelvo {
namespace {

using test::NumberedSound;
using test::RecordingTrack;
using test::SinkScope;
using test::SoundRecordingWriter;

// The output of one run, whichever kind it is.
struct Rig {
  explicit Rig(bool aviOutput, bool edit24p = false, uint32_t outputRate = 48000) {
    target.edit24p = edit24p;
    if (aviOutput) target.aviWriter = &writer;
    else target.track = &track;
    state.outputAudioRate = outputRate;
  }
  std::vector<uint8_t> output() const { return target.aviWriter ? writer.all() : track.bytes; }

  SoundCopyState state;
  SoundCopyTarget target;
  SoundRecordingWriter writer;
  RecordingTrack track;
};

// The frame numbers of 4-byte frames in out, from byte offset from.
std::vector<uint64_t> frameNumbers(const std::vector<uint8_t>& out, size_t from = 0) {
  std::vector<uint64_t> k;
  for (size_t i = from; i + 4 <= out.size(); i += 4) k.push_back(NumberedSound::frameNumber(&out[i], 4));
  return k;
}

// True when ks are first, first + 1, ..., first + count - 1.
::testing::AssertionResult isRun(const std::vector<uint64_t>& ks, uint64_t first, size_t count) {
  if (ks.size() != count)
    return ::testing::AssertionFailure() << ks.size() << " frames, expected " << count;
  for (size_t i = 0; i < ks.size(); ++i)
    if (ks[i] != first + i)
      return ::testing::AssertionFailure() << "frame " << i << " holds " << ks[i] << ", expected "
                                           << first + i;
  return ::testing::AssertionSuccess();
}

TEST(SoundCopy, EveryFrameArrivesOnceInOrderWhateverTheSteps) {
  constexpr int64_t kFrames = 50000;
  const int64_t steps[] = {1, 7, 3000, 2, 10010, 999, 8008, 1, 1601601};
  for (bool avi : {true, false}) {
    SinkScope messages;
    Rig rig(avi);
    NumberedSound source = NumberedSound::stereo48k(kFrames);
    ASSERT_EQ(prepareSoundCopy(rig.state, source, nullptr, 0, 0), 1);
    EXPECT_EQ(rig.state.bytesPerFrame, 4);
    EXPECT_EQ(rig.state.sourceRateHz, 48000u);
    for (int64_t n : steps) ASSERT_EQ(copySound(rig.state, rig.target, n), 1) << n;
    EXPECT_TRUE(isRun(frameNumbers(rig.output()), 0, kFrames)) << (avi ? "AVI" : "QuickTime");
    EXPECT_EQ(rig.state.totalSamplesAdded, kFrames);
    EXPECT_EQ(rig.state.soundTime, kFrames);
    // Past the end the copy turns itself off and still succeeds.
    EXPECT_EQ(copySound(rig.state, rig.target, 8008), 1);
    EXPECT_FALSE(rig.state.active);
    EXPECT_EQ(rig.output().size(), static_cast<size_t>(kFrames) * 4);
    EXPECT_TRUE(messages.sink.entries.empty());
  }
}

TEST(SoundCopy, TheBufferGrowsOnceAndIsReused) {
  Rig rig(true);
  NumberedSound source = NumberedSound::stereo48k(100000);
  ASSERT_EQ(prepareSoundCopy(rig.state, source, nullptr, 0, 0), 1);
  ASSERT_EQ(copySound(rig.state, rig.target, 10010), 1);
  const uint8_t* grown = rig.state.buffer.data();
  const size_t capacity = rig.state.buffer.capacity();
  for (int64_t n : {8008, 10010, 1, 5000}) {
    ASSERT_EQ(copySound(rig.state, rig.target, n), 1);
    EXPECT_EQ(rig.state.buffer.data(), grown) << n;
    EXPECT_EQ(rig.state.buffer.capacity(), capacity) << n;
  }
  // A request far beyond any step is bounded, not multiplied into an overflow.
  ASSERT_EQ(copySound(rig.state, rig.target, INT64_MAX), 1);
  EXPECT_EQ(rig.state.soundTime, 100000);
  EXPECT_EQ(rig.writer.all().size(), 100000u * 4);
}

TEST(SoundCopy, DelayWritesSilenceFirstOrDropsTheSourceStart) {
  constexpr int64_t kFrames = 20000;
  // Steps of 1,500 frames (6,000 bytes) make the 16,000-byte drop span three steps.
  for (int delay : {2, -2}) {
    for (bool avi : {true, false}) {
      SCOPED_TRACE(std::string(avi ? "AVI" : "QuickTime") + " delay " + std::to_string(delay));
      Rig rig(avi);
      NumberedSound source = NumberedSound::stereo48k(kFrames);
      ASSERT_EQ(prepareSoundCopy(rig.state, source, nullptr, delay, 0), 1);
      if (!avi) {
        // A QuickTime output's track starts by its own rule: silence added up front, or a drop.
        const SoundTrackStart start = soundTrackStart(true, delay, 0, rig.state.bytesPerFrame);
        rig.state.skipCount = start.skipCount;
        ASSERT_EQ(addSilenceToTrack(rig.state, rig.track, start.silenceBytes,
                                    rig.state.bytesPerFrame, rig.state.description),
                  1);
      }
      for (int i = 0; i < 20; ++i) ASSERT_EQ(copySound(rig.state, rig.target, 1500), 1);
      const std::vector<uint8_t> out = rig.output();
      if (delay > 0) {
        ASSERT_GE(out.size(), 16000u);
        EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 16000),
                  std::vector<uint8_t>(16000, 0));
        EXPECT_TRUE(isRun(frameNumbers(out, 16000), 0, kFrames));
        EXPECT_EQ(rig.state.totalSamplesAdded, kFrames + 4000);
        if (avi) {
          EXPECT_EQ(rig.writer.chunks.front().size(), 16000u);  // one silence chunk
        }
      } else {
        EXPECT_TRUE(isRun(frameNumbers(out), 4000, kFrames - 4000));
        EXPECT_EQ(rig.state.totalSamplesAdded, kFrames - 4000);
      }
      EXPECT_EQ(rig.state.skipCount, 0);
    }
  }
}

TEST(SoundCopy, SoundThatIsNot48kStereoIsRefusedInA24pEdit) {
  SinkScope messages;
  Rig rig(false, true, 48048);
  NumberedSound source(10000, FourCC("sowt"), 2, 16, 44100);
  ASSERT_EQ(prepareSoundCopy(rig.state, source, nullptr, 0, 0), 1);
  EXPECT_EQ(copySound(rig.state, rig.target, 8008), 0);
  ASSERT_EQ(messages.sink.entries.size(), 1u);
  EXPECT_TRUE(messages.sink.entries[0].isError);
  EXPECT_EQ(messages.sink.entries[0].text, kMsgCopiedSound24p);
  EXPECT_TRUE(rig.track.bytes.empty());
}

TEST(SoundCopy, A24pEditRelabelsTheRateAndKeepsTheSamples) {
  struct Case {
    uint32_t sourceRate, outputRate;
  };
  for (const Case c : {Case{48000, 48048}, Case{48048, 48000}}) {
    Rig rig(false, true, c.outputRate);
    NumberedSound source(9000, FourCC("sowt"), 2, 16, c.sourceRate);
    ASSERT_EQ(prepareSoundCopy(rig.state, source, nullptr, 0, 0), 1);
    ASSERT_EQ(copySound(rig.state, rig.target, 8008), 1);
    ASSERT_EQ(copySound(rig.state, rig.target, 8008), 1);
    EXPECT_EQ(rig.track.last.rateHz, c.outputRate);
    EXPECT_EQ(rig.track.last.sampleRate, c.outputRate << 16);
    EXPECT_EQ(rig.track.samples, 9000);
    EXPECT_TRUE(isRun(frameNumbers(rig.track.bytes), 0, 9000));
  }
}

TEST(SoundCopy, BigEndianSoundIsSwappedForAviOutputOnly) {
  struct Case {
    FourCC format;
    bool avi;
    bool swapped;
  };
  const Case cases[] = {
      {FourCC("twos"), true, true},
      {FourCC("sowt"), true, false},
      {FourCC("twos"), false, false},
      {FourCC("sowt"), false, false},
  };
  for (const Case& c : cases) {
    Rig rig(c.avi);
    NumberedSound source = NumberedSound::stereo48k(3000, c.format);
    ASSERT_EQ(prepareSoundCopy(rig.state, source, nullptr, 0, 0), 1);
    ASSERT_EQ(copySound(rig.state, rig.target, 4000), 1);
    std::vector<uint8_t> expected(3000 * 4);
    SoundRead read;
    NumberedSound again = NumberedSound::stereo48k(3000, c.format);
    again.readSound(0, 3000, expected.data(), expected.size(), read);
    if (c.swapped)
      for (size_t i = 0; i < expected.size(); i += 2) std::swap(expected[i], expected[i + 1]);
    EXPECT_EQ(rig.output(), expected) << c.format.str() << (c.avi ? " into AVI" : " into QuickTime");
  }
}

TEST(SoundCopy, TwoMonoTracksBecomeOneStereoTrackLeftFromTheFirst) {
  for (bool avi : {true, false}) {
    Rig rig(avi);
    NumberedSound left(5000, FourCC("sowt"), 1, 16, 48000);
    NumberedSound right(4000, FourCC("sowt"), 1, 16, 48000);  // the shorter one ends the pair
    right.salt = 0x8000;
    ASSERT_EQ(prepareSoundCopy(rig.state, left, &right, 0, 0), 1);
    EXPECT_EQ(rig.state.bytesPerFrame, 4);
    EXPECT_EQ(rig.state.channels, 2);
    for (int64_t n : {1000, 333, 8008, 8008}) ASSERT_EQ(copySound(rig.state, rig.target, n), 1);
    const std::vector<uint8_t> out = rig.output();
    ASSERT_EQ(out.size(), 4000u * 4);
    for (size_t k = 0; k < 4000; ++k) {
      ASSERT_EQ(NumberedSound::frameNumber(&out[k * 4], 2), k) << "left of frame " << k;
      ASSERT_EQ(NumberedSound::frameNumber(&out[k * 4 + 2], 2), k + 0x8000) << "right of frame " << k;
    }
    if (!avi) {
      EXPECT_EQ(rig.track.last.channels, 2);
      EXPECT_EQ(rig.track.samples, 4000);
    }
  }
}

TEST(SoundCopy, FormatsAnAviCannotHoldLeaveItSilentWithOneWarning) {
  struct Case {
    FourCC format;
    int bits;
    const char* warning;
  };
  const Case cases[] = {
      {FourCC("dvca"), 16, kMsgDvAudioSilent},
      {FourCC("ima4"), 16, kMsgUnknownAudioSilent},
      {FourCC("twos"), 32, kMsgUnknownAudioSilent},
      {FourCC("in32"), 32, kMsgUnknownAudioSilent},
  };
  for (const Case& c : cases) {
    SinkScope messages;
    Rig rig(true);
    NumberedSound source(10000, c.format, 2, c.bits, 48000);
    ASSERT_EQ(prepareSoundCopy(rig.state, source, nullptr, 0, 0), 1);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(copySound(rig.state, rig.target, 2000), 1);
    EXPECT_FALSE(rig.state.active);
    EXPECT_TRUE(rig.writer.chunks.empty()) << c.format.str();
    ASSERT_EQ(messages.sink.entries.size(), 1u) << c.format.str();
    EXPECT_FALSE(messages.sink.entries[0].isError);
    EXPECT_EQ(messages.sink.entries[0].text, std::string(c.warning) + "\nPress OK to continue.");
  }
}

// 8- and 24-bit PCM goes into an AVI as 16-bit stereo, sample for sample; the delay's silence
// or drop, set in the source's bytes, is paid in whole converted frames.
TEST(SoundCopy, EightAndTwentyFourBitsBecomeSixteenBitStereoInAnAvi) {
  struct Case {
    const char* name;
    FourCC format;
    int channels, bits;
    bool isSigned;
    int32_t delayFrames;  // "Delay Audio": 1 is 2000 frames of silence, -1 drops 2000
  } cases[] = {
      {"'raw ' 8-bit stereo", FourCC("raw "), 2, 8, false, 0},
      {"'raw ' 8-bit mono, 2000 frames dropped", FourCC("raw "), 1, 8, false, -1},
      {"'in24' stereo, 2000 frames of silence first", FourCC("in24"), 2, 24, true, 1},
      {"'twos' 24-bit mono", FourCC("twos"), 1, 24, true, 0},
  };
  constexpr int64_t kFrames = 9000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SinkScope messages;
    Rig rig(true);
    NumberedSound source(kFrames, c.format, c.channels, c.bits, 48000);
    source.description().isSigned = c.isSigned;
    source.description().bigEndian = c.format != FourCC("raw ");
    ASSERT_EQ(prepareSoundCopy(rig.state, source, nullptr, c.delayFrames, 0), 1);
    for (int i = 0; i < 4; ++i) ASSERT_EQ(copySound(rig.state, rig.target, 3000), 1);
    EXPECT_TRUE(messages.sink.entries.empty());
    const std::vector<uint8_t> out = rig.output();
    const int64_t silence = c.delayFrames > 0 ? 2000 : 0;
    const int64_t first = c.delayFrames < 0 ? 2000 : 0;
    ASSERT_EQ(out.size(), static_cast<size_t>(silence + kFrames - first) * 4);
    EXPECT_EQ(rig.state.totalSamplesAdded, silence + kFrames - first);
    // Frame k of NumberedSound holds the bytes of k, lowest first, across its channels.
    const int bytes = c.bits / 8;
    size_t wrong = 0;
    for (int64_t i = 0; i < silence + kFrames - first; ++i) {
      int16_t want[2] = {0, 0};
      if (i >= silence) {
        const uint64_t k = static_cast<uint64_t>(first + i - silence);
        for (int ch = 0; ch < 2; ++ch) {
          const int at = (c.channels == 2 ? ch : 0) * bytes;  // the channel's first byte
          auto byte = [&](int b) { return static_cast<uint8_t>(k >> (8 * (at + b))); };
          // The sample's most significant byte comes first in the big-endian layouts.
          uint16_t v = bytes == 1 ? static_cast<uint16_t>(byte(0) << 8)
                                  : static_cast<uint16_t>((byte(0) << 8) | byte(1));
          if (!c.isSigned) v ^= 0x8000;
          want[ch] = static_cast<int16_t>(v);
        }
      }
      for (int ch = 0; ch < 2; ++ch) {
        const size_t p = static_cast<size_t>(i) * 4 + 2 * ch;
        const auto got = static_cast<int16_t>(out[p] | (out[p + 1] << 8));
        if (got != want[ch]) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0u);
  }
}

TEST(SoundCopy, ReadErrorsEndTheJobOnlyOnTheFirstCall) {
  struct Case {
    const char* what;
    int failOnCall;  // call 1 is the preparation's format read
    int prepared, firstCopy;
    size_t framesOut;
    const char* error;  // null: nothing shown
  };
  const Case cases[] = {
      {"format read", 1, 0, 1, 0, "GetMediaSample (Sound) Error, err# -6"},
      {"first copy", 2, 1, 0, 0, "GetMediaSample (Sound) Error, err# -6"},
      {"second copy", 3, 1, 1, 1000, nullptr},
  };
  for (const Case& c : cases) {
    SinkScope messages;
    Rig rig(true);
    NumberedSound source = NumberedSound::stereo48k(10000);
    source.failOnCall = c.failOnCall;
    EXPECT_EQ(prepareSoundCopy(rig.state, source, nullptr, 0, 0), c.prepared) << c.what;
    // A result of 0 ends the job, so nothing is called after it.
    const int first = copySound(rig.state, rig.target, 1000);
    EXPECT_EQ(first, c.firstCopy) << c.what;
    if (first) {
      EXPECT_EQ(copySound(rig.state, rig.target, 1000), 1) << c.what;
      EXPECT_EQ(copySound(rig.state, rig.target, 1000), 1) << c.what;
    }
    EXPECT_EQ(rig.writer.all().size(), c.framesOut * 4) << c.what;
    if (c.error) {
      ASSERT_EQ(messages.sink.entries.size(), 1u) << c.what;
      EXPECT_TRUE(messages.sink.entries[0].isError);
      EXPECT_EQ(messages.sink.entries[0].text, c.error);
    } else {
      EXPECT_TRUE(messages.sink.entries.empty()) << c.what;
      EXPECT_FALSE(rig.state.active);
    }
  }
}

TEST(SoundCopy, AFailedWriteEndsTheJob) {
  {
    Rig rig(true);
    NumberedSound source = NumberedSound::stereo48k(10000);
    ASSERT_EQ(prepareSoundCopy(rig.state, source, nullptr, 0, 0), 1);
    rig.writer.failWrites = true;
    EXPECT_EQ(copySound(rig.state, rig.target, 1000), 0);
  }
  {
    SinkScope messages;
    Rig rig(false);
    NumberedSound source = NumberedSound::stereo48k(10000);
    ASSERT_EQ(prepareSoundCopy(rig.state, source, nullptr, 0, 0), 1);
    rig.track.failWith = kErrFile;
    EXPECT_EQ(copySound(rig.state, rig.target, 1000), 0);
    ASSERT_EQ(messages.sink.entries.size(), 1u);
    EXPECT_EQ(messages.sink.entries[0].text,
              "AddMediaSample (sound) Error\nOut of disk space?, err# -6");
  }
}

TEST(SoundCopy, SilenceOwedToAQuickTimeTrackIsAddedNotLost) {
  // A skip count made for AVI output (silence first) must not swallow a QuickTime track's sound.
  Rig rig(false);
  NumberedSound source = NumberedSound::stereo48k(6000);
  ASSERT_EQ(prepareSoundCopy(rig.state, source, nullptr, 1, 0), 1);
  ASSERT_EQ(rig.state.skipCount, -8000);
  ASSERT_EQ(copySound(rig.state, rig.target, 100000), 1);
  EXPECT_EQ(rig.track.samples, 2000 + 6000);
  EXPECT_TRUE(isRun(frameNumbers(rig.track.bytes, 8000), 0, 6000));
}

TEST(SoundCopy, AviSoundBlocksJoinTheTrackWithTheirOwnSampleCount) {
  // 16-bit stereo blocks as an AVI reader passes them, the first 1,000 bytes to be dropped.
  SinkScope messages;
  SoundCopyState state;
  state.skipCount = 1000;
  RecordingTrack track;
  SoundTrackSink sink(state, track, AviAudioFormat(2, 48000, 16), SoundDescription{});
  std::vector<uint8_t> block(3200);
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i);
  EXPECT_TRUE(sink.soundBlock(block.data(), 800));  // dropped whole
  EXPECT_TRUE(sink.soundBlock(block.data(), block.size()));
  EXPECT_EQ(track.samples, (3200 - 200) / 4);
  EXPECT_EQ(track.bytes, std::vector<uint8_t>(block.begin() + 200, block.end()));
  EXPECT_EQ(state.totalSamplesAdded, 750);
  track.failWith = kErrFile;
  EXPECT_FALSE(sink.soundBlock(block.data(), block.size()));
  EXPECT_EQ(messages.sink.entries.size(), 1u);
}

}  // namespace
}  // namespace kelvo
