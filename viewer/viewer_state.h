// The state the viewer's user-interface side and its playback thread share.
//
// Each field is written by one side and polled by the other, as plain words would be; they are
// relaxed atomics so the sharing is free of data races without adding any ordering. The
// user-interface side only sets requests (stop, paused, step, seek, slider position); the
// playback thread acts on them at its next frame.
#pragma once

#include <atomic>
#include <cstdint>

namespace kelvo {

// What drives the picture of the open movie.
enum class PlayerMode : int {
  None,        // nothing open, or a kind the viewer does not play
  OwnPlayback, // our own playback thread (AVI other than DV, MXF)
  Controller,  // the movie-controller stand-in (movies, stills, DV streams, DV-AVI)
  Mpeg2,       // the MPEG-2 decoding worker's playing modes
};

// A relaxed atomic int, read and written like a plain word.
class SharedWord {
 public:
  SharedWord(int v = 0) : v_(v) {}  // NOLINT: a word is made from its value
  operator int() const { return v_.load(std::memory_order_relaxed); }  // NOLINT
  SharedWord& operator=(int v) {
    v_.store(v, std::memory_order_relaxed);
    return *this;
  }
  SharedWord(const SharedWord&) = delete;
  SharedWord& operator=(const SharedWord&) = delete;

 private:
  std::atomic<int> v_;
};

struct ViewerState {
  std::atomic<PlayerMode> mode{PlayerMode::None};  // set when a movie opens, cleared on close
  SharedWord running;         // 1 while the playback thread exists
  SharedWord stop{1};         // the loop should end (the thread sets it too when it ends)
  SharedWord paused;          // 1 while playback is paused
  SharedWord seekRequested;   // the slider or a step asked for a new position
  SharedWord step;            // a pending step: -1 or +1 frame, or the movie's length (to its end)
  SharedWord sliderPosition;  // last position read from the slider, 0..100
  SharedWord currentFrame;    // index of the frame being shown, from 0
  SharedWord frameCount;      // frames of the source
  SharedWord frameWidth;      // of the source
  SharedWord frameHeight;     // of the source
};

}  // namespace kelvo
