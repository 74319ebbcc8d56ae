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
#include "modes/sound_track_sink.h"

namespace kelvo {

struct SoundTrackSetup {
  SoundSource* source = nullptr;  // the source's sound media read by amount (movie sources); null:
                                  // none, or the reader passes it (AVI sources)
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
  // After the loop: ends the sound (1, or 0 after its message). It also takes back the routing
  // of a movie output's written sound, so call it after a failed loop too, before the writer
  // is finished or goes away. The movie's sound track is stored when the writer finishes.
  //
  // The driver may begin a movie output with MovieOutputSpec::soundRate 0: begin makes the
  // sound track itself (a planned 'sowt' track is replaced, as it gets no sound before then).
  int end(ModeContext& ctx);

 private:
  // Takes the blocks of a sound the output cannot hold, so that the pictures go on.
  struct DiscardSound : MovieSoundSink {
    bool soundBlock(const uint8_t*, size_t) override { return true; }
  };

  int beginCopiedSound(ModeContext& ctx, const SoundTrackSetup& setup);
  int beginPassedSound(ModeContext& ctx, SoundOrigin origin);
  // Makes the movie output's sound track in description (relabelled for a 24P edit) and puts
  // the delay's silence or drop at its start. Null after its message.
  SoundTrackOutput* beginMovieTrack(ModeContext& ctx, SoundDescription& description);

  SoundCopyState state_;
  SoundCopyTarget target_;
  SoundTrackHost* host_ = nullptr;          // the movie output whose written sound is routed
  std::unique_ptr<SoundTrackSink> passed_;  // an AVI source's blocks onto the movie's track
  DiscardSound discard_;
};

}  // namespace kelvo
