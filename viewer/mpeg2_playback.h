// Playing an MPEG-2 source through its decoding worker: the control bar's requests become the
// worker's runs, and the frames of those runs go to the view.
//
//   play        a run over the whole source with no processing, paced at the sequence's rate
//   pause       the worker holds its next frame while paused
//   step        the held run lets one frame through and holds again; with no run going, a new
//               run starts from the beginning and holds after its first frame
//   slider      a run that plays is stopped; else a run from that share of the bytes shows
//               one picture
//   stop        "Click OK to load/close MPEG", then the run is stopped and waited for
//
// Every run begins by fitting the view to the sequence's coded picture (whole macroblocks).
// Frames reach the display on the worker thread, converted into one buffer that grows only
// when a larger picture comes; the display copies them on. The requests come from the
// user-interface thread, or, for stop, from the job's worker too; waits for the decoding worker
// go through the wait function, which on the user-interface thread keeps its events running.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "containers/mpeg2/mpeg2_frame_consumer.h"
#include "viewer/mpeg2_requests.h"
#include "viewer/playback_clock.h"
#include "viewer/playback_source.h"

namespace kelvo {

class Mpeg2Worker;

// The pixel shape of a sequence: its aspect_ratio_information is the shape of the whole
// horizontal_size x vertical_size picture (4:3, 16:9, 2.21:1) or square pixels (1, or a
// reserved code).
PixelAspect mpeg2PixelAspect(const Mpeg2SequenceInfo& sequence);

class Mpeg2Playback : public Mpeg2Requests, public Mpeg2FrameConsumer {
 public:
  // Runs until done() is true.
  using WaitFn = std::function<void(const std::function<bool()>& done)>;

  // wait: null polls with short sleeps.
  Mpeg2Playback(Mpeg2Worker& worker, PlaybackDisplay& display, PlaybackClock& clock,
                WaitFn wait = nullptr);
  ~Mpeg2Playback() override;
  Mpeg2Playback(const Mpeg2Playback&) = delete;
  Mpeg2Playback& operator=(const Mpeg2Playback&) = delete;

  // The source has been opened: shows its first picture. False when no run could start.
  bool open();

  // Mpeg2Requests.
  void playPause() override;
  void stepForward() override;
  void sliderMoved(int position) override;
  void stop() override;

  // Waits, without a message, for a run that ends by itself.
  void waitForRun();

  // Mpeg2FrameConsumer, on the decoding worker.
  bool beginRun(const Mpeg2SequenceInfo& sequence) override;
  bool takeFrame(const Mpeg2Frame& frame) override;

 private:
  // Makes this the worker's consumer of a play run (no processing, no sound tracks).
  void prepareRun();

  Mpeg2Worker& worker_;
  PlaybackDisplay& display_;
  PlaybackClock& clock_;
  WaitFn wait_;
  std::vector<uint8_t> rgb_;       // the worker's: the converted picture
  uint32_t rate_ = 0;              // the worker's: the sequence's frames per second as a fraction
  uint32_t scale_ = 0;
  bool haveLastFrame_ = false;     // the worker's: lastFrameMs_ holds the previous frame's start
  uint32_t lastFrameMs_ = 0;
  bool ownsRun_ = false;               // the worker's runs are this player's (requests' side)
  std::atomic<bool> pacing_{false};    // the run plays on (not a one-picture run)
  std::atomic<bool> holdAfter_{false}; // pause again after the next frame (a step)
};

}  // namespace kelvo
