#include "modes/make_video_track.h"

#include "modes/convert_avi.h"
#include "modes/film_motion.h"
#include "modes/process_pulldown.h"

namespace kelvo {

ModeLoop chooseModeLoop(const ProcessingOptions& o) {
  if (o.any24pEdit()) return ModeLoop::Pulldown;
  if (o.filmMotion24) return ModeLoop::FilmMotion;
  return ModeLoop::Frames;
}

int makeVideoTrack(ModeContext& ctx, int height, int width) {
  switch (chooseModeLoop(ctx.options)) {
    case ModeLoop::Pulldown:
      return processPulldown(ctx, height, width);
    case ModeLoop::FilmMotion: {
      FilmMotionTiming timing;
      timing.outputTimeScale = ctx.job.outputTimeScale;
      timing.outputFrameDuration = ctx.job.outputFrameDuration;
      timing.outputAudioRate = static_cast<int>(ctx.sound.outputAudioRate);
      timing.copySound = ctx.sound.copy;
      return processFilmMotion(ctx, timing);
    }
    case ModeLoop::Frames:
      return processFrames(ctx, height, width);
  }
  return 0;
}

}  // namespace kelvo
