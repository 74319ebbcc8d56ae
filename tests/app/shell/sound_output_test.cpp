// The player's sound queue between the playback thread and the audio output: bytes come out in
// order, a new format starts afresh, and a queue the output does not drain keeps only the newest
// two seconds, cut at whole sample frames.
#include "viewer/control_bar_sound.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/app/shell/qt_test_app.h"

namespace kelvo {
namespace {

PlaybackSound pcm(const std::vector<uint8_t>& bytes, int rate = 48000, int channels = 2) {
  return PlaybackSound{bytes.data(), bytes.size(), channels, rate};
}

std::vector<uint8_t> pullAll(SoundOutput& out) {
  std::vector<uint8_t> got(1 << 20);
  got.resize(out.pull(reinterpret_cast<char*>(got.data()), got.size()));
  return got;
}

TEST(SoundOutput, QueuesInOrderRestartsOnANewFormatAndKeepsTheNewestTwoSeconds) {
  test::qtApp();
  SoundOutput out;
  const std::vector<uint8_t> a = {1, 2, 3, 4}, b = {5, 6, 7, 8};
  out.push(pcm(a));
  out.push(pcm(b));
  EXPECT_EQ(pullAll(out), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));

  out.push(pcm(a));
  out.push(pcm(b, 44100));  // what was queued at 48 kHz is not played at 44.1 kHz
  EXPECT_EQ(pullAll(out), b);

  // Three seconds of 48 kHz stereo, frame numbers in the samples; nothing pulls meanwhile.
  std::vector<uint8_t> second(48000 * 4);
  for (int s = 0; s < 3; ++s) {
    for (size_t i = 0; i < second.size(); ++i) second[i] = static_cast<uint8_t>(s);
    out.push(pcm(second));
  }
  const std::vector<uint8_t> kept = pullAll(out);
  EXPECT_EQ(kept.size(), 2u * 48000 * 4);
  EXPECT_EQ(kept.front(), 1);
  EXPECT_EQ(kept.back(), 2);

  out.push(pcm(a));
  out.flush();
  EXPECT_TRUE(pullAll(out).empty());
}

}  // namespace
}  // namespace kelvo
