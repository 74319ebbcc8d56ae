// A clock and a source the playback loop can be run on without time passing or files: the
// clock advances only when the loop sleeps or the source "decodes", and hands each sleep to a
// script the test writes, which may set the viewer's requests as the user would.
#pragma once

#include <cstdint>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "viewer/playback_clock.h"
#include "viewer/playback_source.h"

namespace kelvo::test {

class FakeClock : public PlaybackClock {
 public:
  explicit FakeClock(uint32_t start = 1000) : now_(start) {}
  uint32_t nowMs() override { return now_; }
  void sleepMs(int64_t ms) override {
    sleeps.push_back(ms);
    now_ += static_cast<uint32_t>(ms);
    if (onSleep) onSleep(sleeps.size(), ms);
    // On a real playback thread, a sleep lets the test's thread run.
    if (realMillisecond) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  void advance(uint32_t ms) { now_ += ms; }

  std::vector<int64_t> sleeps;
  // Called after each sleep with its number (from 1) and length.
  std::function<void(size_t n, int64_t ms)> onSleep;
  bool realMillisecond = false;

 private:
  uint32_t now_;
};

class FakeSource : public PlaybackSource {
 public:
  FakeSource(FakeClock& clock, int frames, uint32_t rate = 30, uint32_t scale = 1)
      : clock_(clock), frames_(frames), rate_(rate), scale_(scale) {}

  int frameCount() const override { return frames_; }
  int width() const override { return 4; }
  int height() const override { return 2; }
  uint32_t rate() const override { return rate_; }
  uint32_t scale() const override { return scale_; }
  bool begin() override {
    ++begins;
    return beginOk;
  }
  ShowResult showFrame(int k, bool still, PlaybackPicture& picture) override {
    clock_.advance(decodeMs);
    shown.push_back(k);
    stills.push_back(still);
    if (k == failAt) return ShowResult::DecodeFailed;
    picture.data = pixels_;
    picture.width = 4;
    picture.height = 2;
    picture.rowBytes = 12;
    return ShowResult::Shown;
  }
  bool soundForFrame(int k, PlaybackSound& sound) override {
    sounded.push_back(k);
    sound.data = pixels_;
    sound.bytes = 4;
    sound.channels = 2;
    sound.rateHz = 48000;
    return true;
  }
  void end() override { ++ends; }

  uint32_t decodeMs = 0;  // clock time each decode takes
  int failAt = -1;        // frame whose decoding fails
  bool beginOk = true;
  int begins = 0, ends = 0;
  std::vector<int> shown;     // frames decoded, in order
  std::vector<bool> stills;   // the still flag of each
  std::vector<int> sounded;   // frames whose sound was asked for

 private:
  FakeClock& clock_;
  int frames_;
  uint32_t rate_, scale_;
  uint8_t pixels_[24] = {};
};

class FakeDisplay : public PlaybackDisplay {
 public:
  void paint(const PlaybackPicture&) override { ++paints; }
  void setSlider(int position) override { sliders.push_back(position); }
  void resizeView(int w, int h, PixelAspect) override { resizes.push_back({w, h}); }
  void playSound(const PlaybackSound&) override { ++sounds; }
  void playbackEnded() override { ++ended; }

  int paints = 0, sounds = 0, ended = 0;
  std::vector<int> sliders;
  std::vector<std::pair<int, int>> resizes;
};

}  // namespace kelvo::test
