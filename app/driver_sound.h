// The driver's side of the sound: whether the source has a sound track, the sound the output is
// begun with, and the sound track set-up around the mode loop.
#pragma once

#include <memory>

#include "modes/media_sound_source.h"
#include "modes/mode_context.h"
#include "modes/mov_movie_reader.h"
#include "modes/movie_writer.h"
#include "modes/sound_track.h"

namespace kelvo {

// The movie (or DV stream) open in reader has a sound track, whatever its format.
bool driverSourceHasSound(const MovMovieReader& reader);

// Fills the sound fields of spec before the writer is begun: an AVI output's wave format (the
// AVI writer lays its sound stream out at begin), a movie output's sound rate. movReader is
// the reader of a movie source (unused for AVI sources).
void planOutputSound(const ModeContext& ctx, bool hasSound, bool aviOutput,
                     MovMovieReader& movReader, MovieOutputSpec& spec);

// The sound track of one run: begun after the writer, ended after the loop. A movie source's
// sound media are read by amount; an AVI source's reader passes its sound.
class DriverSound {
 public:
  // Sets ctx.sound up for the loop. 1, or 0 after its message (the run ends).
  int begin(ModeContext& ctx, bool hasSound, MovMovieReader& movReader);
  // Ends the sound after the loop. 1, or 0 after its message.
  int end(ModeContext& ctx);

 private:
  SoundTrack track_;
  std::unique_ptr<MediaSoundSource> first_;
  std::unique_ptr<MediaSoundSource> second_;
};

}  // namespace kelvo
