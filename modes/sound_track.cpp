#include "modes/sound_track.h"

namespace kelvo {

int SoundTrack::begin(ModeContext& ctx, const SoundTrackSetup& setup) {
  (void)setup;
  ctx.sound.readerPasses = true;
  ctx.sound.copy = nullptr;
  ctx.sound.outputAudioRate = 0;
  return 1;
}

int SoundTrack::end(ModeContext& ctx) {
  (void)ctx;
  return 1;
}

}  // namespace kelvo
