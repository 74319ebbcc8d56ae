// The sound track of one run: checked and set up after the output was begun, copied while the
// loop writes the pictures, and ended after it.
//
// A movie source's sound media is read by amount (SoundTrackSetup::source) and copied at the
// loop's steps through ModeContext::sound.copy; an AVI source's reader passes its sound blocks
// with the samples (readerPasses), which go to the AVI writer or to a movie output's sound
// track. The sound is never resampled: a 24P output only relabels its rate.
#pragma once

#include <memory>

#include "modes/mode_context.h"
#include "modes/sound_copy.h"
#include "modes/sound_rates.h"
#include "modes/sound_source.h"

namespace kelvo {

struct SoundTrackSetup {
  SoundSource* source = nullptr;        // the source's sound media read by amount (movie sources); null: none, or the reader passes it (AVI sources)
  SoundSource* secondSource = nullptr;  // the right channel when stereo comes as two mono tracks
  SoundOrigin origin = SoundOrigin::QuickTime;  // modes/sound_rates.h
};

class SoundTrack {  // one per run, owned by the driver
 public:
  // After ctx.writer was begun, before the loop: checks the source's sound (the 24P format
  // checks and their messages; 'dvca' and unknown formats go silent with their warnings), sets
  // the output's sound (movie output: the MovMovieWriter's sound track in the source's own
  // description at the output audio rate; AVI output: '01wb' chunks through
  // ctx.writer.writeSound), the delay, and fills ctx.sound (readerPasses, copy,
  // outputAudioRate). With setup.source null and a reader that passes sound, it checks
  // ctx.reader.format().sound and leaves readerPasses on. 1, or 0 after its message (the job
  // ends).
  int begin(ModeContext& ctx, const SoundTrackSetup& setup);
  // After the loop: ends the sound (1, or 0 after its message).
  int end(ModeContext& ctx);

 private:
  SoundCopyState state_;
};

}  // namespace kelvo
