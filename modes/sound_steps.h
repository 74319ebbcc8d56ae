// How many sample frames each mode loop asks the sound copy for, from the output audio rate R,
// the output frame duration D and the output time scale T (integer arithmetic throughout).
//
// The output sound is a track (or chunk sequence) of its own, so these amounts only size each
// step: the sound time follows what was actually read, and the last call of a loop asks for
// more than can remain so that it moves the rest.
#pragma once

#include <cstdint>

namespace kelvo {

// rk x D / T; 0 for a time scale that is not set.
constexpr int64_t soundStepFrames(int64_t rk, int64_t d, int64_t t) { return t > 0 ? rk * d / t : 0; }

// Progressive loop: every 5 frames, and once at the end.
constexpr int64_t progressiveSoundStep(int64_t r, int64_t d, int64_t t) { return soundStepFrames(r * 5, d, t); }
constexpr int64_t progressiveSoundFinal(int64_t r, int64_t d, int64_t t) { return soundStepFrames(r * 100, d, t); }
// Film-motion loop: per group of 5, and once at the end.
constexpr int64_t filmMotionSoundStep(int64_t r, int64_t d, int64_t t) { return soundStepFrames(r * 5, d, t); }
constexpr int64_t filmMotionSoundFinal(int64_t r, int64_t d, int64_t t) { return soundStepFrames(r * 10, d, t); }
// Removal and 60i-to-24P groups: the sound of 5 source frames at 29.97 fps.
constexpr int64_t removalSoundStep(int64_t r) { return r * 500 / 2997; }
// Insertion groups: every 3 groups.
constexpr int64_t insertionSoundStep(int64_t r, int64_t d, int64_t t) { return soundStepFrames(r * 15, d, t); }
// Pulldown loop: once at the end.
constexpr int64_t pulldownSoundFinal(int64_t r, int64_t d, int64_t t) { return soundStepFrames(r * 1000, d, t); }

}  // namespace kelvo
