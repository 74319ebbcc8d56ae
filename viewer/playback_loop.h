// The body of the playback thread: plays the source from the shared current frame, one frame
// per period of the source's rate, and carries out the requests the user-interface side sets.
//
// Per frame: the slider follows the position (unless a seek is pending without a step); a
// pending step moves one frame (kept within the movie) and a pending seek jumps to the slider's
// position, either of which shows that one frame and ends the thread; the frame is shown; the
// thread sleeps what is left of the frame period; a stop ends the loop; a pause holds it in
// 100 ms sleeps. The loop goes on while the current frame is at most the frame count, so the
// frame after the last one ends it. On leaving, the requests are cleared, stop is set and
// running cleared.
#pragma once

#include "viewer/playback_clock.h"
#include "viewer/playback_source.h"
#include "viewer/viewer_state.h"

namespace kelvo {

// How the loop treats a paused source.
struct PlaybackRules {
  // Decode the current frame again as a still when a pause begins (the MXF decoder's way).
  bool redrawStillOnPause = false;
  // Hand each played frame's sound to the display.
  bool playSound = false;
};

void runPlayback(ViewerState& state, PlaybackSource& source, PlaybackClock& clock,
                 PlaybackDisplay& display, const PlaybackRules& rules = {});

// The step of 100 ms sleeps while paused.
inline constexpr int kPausePollMs = 100;

}  // namespace kelvo
