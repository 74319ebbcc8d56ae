// The viewer's player: one source, one playback thread at most, and the requests of the control
// bar (play/pause, the two steps, the slider), carried out as the viewer state's rules say.
//
// Own playback (AVI other than DV, MXF) starts playing from frame 0 when opened; play on a
// stopped player starts again from frame 0. The movie-controller stand-in (movies, stills, DV
// streams, DV-AVI) opens showing frame 0 and plays on from the frame shown, as a movie
// controller does. The requests come from the user-interface thread; close may also come from
// the job's worker (processing closes the viewer before it starts).
#pragma once

#include <memory>
#include <mutex>
#include <thread>

#include "viewer/mpeg2_requests.h"
#include "viewer/playback_clock.h"
#include "viewer/playback_loop.h"
#include "viewer/playback_source.h"
#include "viewer/viewer_state.h"

namespace kelvo {

inline constexpr const char* kTextPlaybackThreadFailed = "Could not create AVI playback process";

class Player {
 public:
  // display receives the thread's pictures; clock is the real one unless a test gives its own.
  explicit Player(PlaybackDisplay& display, std::unique_ptr<PlaybackClock> clock = nullptr);
  ~Player();
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // Takes an opened source: stops what plays, then starts own playback from frame 0, or shows
  // frame 0 for the controller stand-in. False when the thread could not be started.
  bool open(std::unique_ptr<PlaybackSource> source, PlayerMode mode, PlaybackRules rules = {});
  // An MPEG-2 source is open: the bar's requests go to requests until close.
  void openMpeg2(Mpeg2Requests& requests);
  // Stops the thread and waits for it (or stops the MPEG-2 run), drops the source, clears the
  // mode.
  void close();

  // "|>": toggles the pause of a running thread, else plays (see the top of this file).
  void playPause();
  // "<" and ">".
  void stepBack() { step(-1); }
  void stepForward() { step(+1); }
  // The slider was moved to position (0..100).
  void sliderMoved(int position);
  // The last frame: a step as long as the movie, which ends on its last frame. The MPEG-2 path
  // has no such step and takes the slider's end instead.
  void stepToLastFrame();

  // Waits for a thread that ends by itself (a step, a seek, the end of the movie).
  void waitForThread();

  ViewerState& state() { return state_; }
  PlayerMode mode() const { return state_.mode.load(); }

 private:
  void step(int direction);
  void seekRequest();
  bool startThread();
  void stopThread();

  PlaybackDisplay& display_;
  std::unique_ptr<PlaybackClock> clock_;
  std::unique_ptr<PlaybackSource> source_;
  PlaybackRules rules_;
  Mpeg2Requests* mpeg2_ = nullptr;  // while the mode is Mpeg2
  ViewerState state_;
  std::thread thread_;
  std::recursive_mutex calls_;  // one request at a time, whichever thread makes it
};

}  // namespace kelvo
