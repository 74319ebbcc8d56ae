// The driver's side of the sound: whether the source has a sound track, the sound the output is
// begun with, and the sound track set-up around the mode loop.
#pragma once

#include "modes/mode_context.h"
#include "modes/mov_movie_reader.h"
#include "modes/movie_writer.h"

namespace kelvo {

// The movie (or DV stream) open in reader has a sound track.
bool driverSourceHasSound(const MovMovieReader& reader);

// Fills the sound fields of spec (the AVI output's wave format, the movie output's sound rate)
// before the writer is begun.
void planOutputSound(const ModeContext& ctx, bool hasSound, bool aviOutput,
                     const MovMovieReader& movReader, MovieOutputSpec& spec);

// The sound track of one run: begun after the writer, ended after the loop.
class DriverSound {
 public:
  // Sets ctx.sound up for the loop. 1, or 0 after its message (the run ends).
  int begin(ModeContext& ctx, bool hasSound, MovMovieReader& movReader);
  // Ends the sound after the loop. 1, or 0 after its message.
  int end(ModeContext& ctx);
};

}  // namespace kelvo
