// The copy of a source's sound into the output, step by step while the mode loops write the
// pictures: prepareSoundCopy before the loop, copySound(n) for each step, and the rule by which
// samples join a QuickTime output's sound track.
//
// One SoundCopyState holds everything a run's copy keeps between steps; the caller owns it and
// passes it by reference. Its buffers grow to the largest step and are reused, so a steady copy
// allocates nothing. Samples are never resampled: a step moves the bytes it read (two mono
// tracks interleaved into stereo; for AVI output big-endian 16-bit sound byte-swapped and 8- and
// 24-bit PCM made 16-bit stereo), and in a 24P edit only the rate in the sound description is
// changed.
//
// The skip count carries "Delay Audio": positive, that many bytes of source sound are dropped
// before any is written; negative, that many bytes of silence are written first.
#pragma once

#include <cstddef>
#include <cstdint>

#include "modes/sound_buffer.h"
#include "modes/sound_source.h"
#include "platform/movie/sample_description.h"

namespace kelvo {

class MovieWriter;

struct SoundCopyState {
  bool active = false;     // a copy is running; off at the sound's end or an unusable format
  bool firstCall = false;  // no copy step has completed yet; only then are messages shown
  SoundSource* source = nullptr;        // the source sound media
  SoundSource* secondSource = nullptr;  // the right channel, when stereo comes as two mono tracks
  int64_t soundTime = 0;                // sample frame of the source read next
  SoundDescription description;         // of the samples in the buffer, as the output gets them
  int bytesPerFrame = 0;       // one sample frame of all channels, as written
  int trackBytesPerFrame = 0;  // one sample frame of one source track, as read
  uint32_t sourceRateHz = 0;   // the source's rate, rounded down to a multiple of 100
  int channels = 0;            // the source's channels (2 for two mono tracks)
  int sampleSize = 0;          // bits per channel sample
  SoundBuffer buffer;          // the samples of one step
  size_t dataSize = 0;         // bytes in buffer
  int64_t sampleCount = 0;     // sample frames in buffer
  int64_t skipCount = 0;       // see above
  uint32_t outputAudioRate = 0;   // the output's rate (outputAudioRate()); set by the caller
  int64_t totalSamplesAdded = 0;  // sample frames given to the output so far

  // Scratch of the two-mono-track interleave and the silence written for a delay.
  SoundBuffer left;
  SoundBuffer right;
  SoundBuffer silence;
  size_t silenceZeroed = 0;
  // Scratch of the conversion of 8- and 24-bit PCM to 16-bit stereo (AVI output).
  SoundBuffer converted;
};

// Where a copy step's samples go: exactly one of aviWriter and track.
struct SoundCopyTarget {
  bool edit24p = false;               // a 24P editing option is on
  MovieWriter* aviWriter = nullptr;   // AVI output: '01wb' chunks through the writer
  SoundTrackOutput* track = nullptr;  // QuickTime output: the output's sound media
};

// Starts a copy from source (and secondSource, the right channel of two mono tracks): reads 4
// sample frames at time 0 to learn the format, and sets the skip count from the delay in
// frames and, for an MPEG-2 source, its audio start offset in ms (0 otherwise). 1, or 0 after
// its message. A source without sound frames leaves the copy inactive and returns 1.
int prepareSoundCopy(SoundCopyState& state, SoundSource& source, SoundSource* secondSource,
                     int32_t delayFrames, int32_t mpeg2OffsetMs);

// Copies up to frames sample frames from the sound time into the target. 1 when copied, when
// nothing is left or when the copy is off; 0 after its message when the job must end.
int copySound(SoundCopyState& state, const SoundCopyTarget& target, int64_t frames);

// Adds size bytes of sample frames of bytesPerFrame bytes to a QuickTime output's sound track,
// first dropping what the skip count still holds. 1, or 0 after its message.
int addSoundToTrack(SoundCopyState& state, SoundTrackOutput& track, const uint8_t* data,
                    size_t size, int bytesPerFrame, const SoundDescription& description);

// Adds bytes of silence to a QuickTime output's sound track (a positive delay). 1, or 0 after
// its message.
int addSilenceToTrack(SoundCopyState& state, SoundTrackOutput& track, int64_t bytes,
                      int bytesPerFrame, const SoundDescription& description);

// Writes bytes of silence as '01wb' chunks (one chunk unless it passes a few megabytes).
bool writeSilence(SoundCopyState& state, MovieWriter& writer, int64_t bytes);

}  // namespace kelvo
