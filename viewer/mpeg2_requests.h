// What the control bar asks of the MPEG-2 path while an MPEG-2 source is open: its decoding
// worker plays the source, not the viewer's own playback thread.
#pragma once

namespace kelvo {

class Mpeg2Requests {
 public:
  virtual ~Mpeg2Requests() = default;
  // "|>": plays from the start, or toggles the pause of the run that plays.
  virtual void playPause() = 0;
  // ">": shows the next frame (a run that is not going starts with its first frame, paused).
  virtual void stepForward() = 0;
  // The slider was let go at position 0..100: a run that plays is stopped; otherwise the
  // picture at that share of the source's bytes is shown.
  virtual void sliderMoved(int position) = 0;
  // The source closes, or processing needs the worker: the run that plays is stopped.
  virtual void stop() = 0;
};

}  // namespace kelvo
