// The 24P film-motion loop: each group of five 60i source frames is re-timed to four progressive
// film frames and spread again over five interlaced frames with a 3:2 field pattern, so the
// output keeps the source's frame rate and gains the motion of 24-frame film.
//
// The loop reads through ctx.reader and writes through ctx.writer, which the caller has opened,
// checked and begun (with the source's own rate and scale); it does not finish the writer. The
// output form (DV, uncompressed RGB or the user's compressor) and the DV codec type come from
// ctx.aviOutput (its size is the output's: frames are resized to it when the options resize).
// Each source sample is read and decoded once. With ctx.sound.readerPasses the sound the reader
// passes before a sample is written just before that sample's output frame; otherwise the reader
// is given no sound and timing.copySound moves it at each group and at the end. The sound inside
// DV frames travels with the frame of the same source number.
#pragma once

#include <cstdint>
#include <functional>

#include "modes/mode_context.h"

namespace kelvo {

// Source frames per group, and output frames per group.
inline constexpr int kFilmMotionGroup = 5;

// Moves `sampleFrames` sample frames of a sound source that is copied by amount rather than
// passed by the reader; 1 when done (or nothing is left), 0 after a failure.
using CopySoundFn = std::function<int(int64_t sampleFrames)>;

// The output timing the loop sizes its sound steps with; the same as the source's.
struct FilmMotionTiming {
  int outputTimeScale = 0;      // output time units per second
  int outputFrameDuration = 0;  // one output frame in those units
  int outputAudioRate = 0;      // sample frames per second of the output sound
  CopySoundFn copySound;        // empty when the reader passes all the sound
};

// Sample frames of the sound step after each group (five frames) and of the final step.
int64_t filmMotionGroupSoundStep(const FilmMotionTiming& timing);
int64_t filmMotionFinalSoundStep(const FilmMotionTiming& timing);

// Runs the loop over every source frame; the last group is written whole, so the output has the
// source's frame count rounded up to a multiple of five. Returns 1 at the normal end or after a
// stop request, 0 after a fatal error (its message shown) or a zero-length source.
int processFilmMotion(ModeContext& ctx, const FilmMotionTiming& timing);

}  // namespace kelvo
