// The sound's rates and offsets: the output audio rate each mode labels its sound with, the
// format a 24P edit accepts, and the bytes the "Delay Audio" option adds or drops.
//
// Sound is never resampled. A 0.1 % change of video speed is absorbed by the label: 48,000 Hz
// sound under 24.000 fps output made from 29.97 fps material is stored as 48,048 Hz, so the
// 8,008 samples of 5 source frames last exactly as long as the 4 output frames.
#pragma once

#include <cstdint>

#include "containers/avi/avi_writer.h"
#include "options/processing_options.h"
#include "platform/movie/sample_description.h"

namespace kelvo {

// True for the removal and 60i-to-24P options, whose output runs at 24.000 or 23.976 fps.
inline bool removesPulldown(const ProcessingOptions& o) {
  return o.remove32 || o.remove2332 || o.convert60iTo24p;
}

// The rate the output sound is labelled with, and that sizes each copy step, in an AVI output
// as in a QuickTime one: 48,048 Hz for 24.000 fps 24P output, 48,000 Hz for 23.976 and for
// added pulldown, and the source's rate without a 24P edit. (48,000 Hz sound under pictures
// made 0.1 % faster would fall 3.6 s behind in an hour.)
uint32_t outputAudioRate(const ProcessingOptions& options, uint32_t sourceRateHz);

// The sound a 24P edit can carry: 48,000 <= rate < 48,100 Hz (48,000 and 48,048 both pass),
// 2 channels and 16 bits. rate16 is the description's 16.16 fixed point rate.
bool is24pSoundFormat(uint32_t rate16, int channels, int sampleSize);

// Where the sound to be checked comes from before processing.
enum class SoundOrigin { QuickTime, Avi };

// The check a 24P edit makes before processing: null when the sound fits, else the message
// that ends the job. An AVI source's sound must in addition be 'sowt' (little-endian PCM).
const char* check24pSourceSound(SoundOrigin origin, const SoundDescription& sound);

// Bytes of "Delay Audio": a frame counts as 1/24 s, 2,000 sample frames of 48 kHz sound.
int64_t audioDelayBytes(int32_t delayFrames, int bytesPerFrame);
// Bytes of the audio start offset an MPEG-2 source's sound preparation reports, in ms.
int64_t audioStartOffsetBytes(int32_t offsetMs, int bytesPerFrame);

// The skip count the sound copy starts with: positive drops that many bytes of source sound,
// negative writes that many bytes of silence before it (AVI output). A positive delay thus
// becomes silence, a negative one drops sound.
int64_t initialSkipCount(int32_t delayFrames, int32_t mpeg2OffsetMs, int bytesPerFrame);

// The sound header of an AVI output whose sound is copied from a movie's sound media, as the
// copy writes it: the PCM of 'sowt' as it is, 16-bit 'twos' swapped to little-endian, with the
// channels doubled for two mono tracks, at the media's rate; other 8- and 24-bit PCM as 16-bit
// stereo. 0 channels for sound the copy leaves silent ('dvca', compressed and other formats).
AviAudioFormat aviCopiedSoundFormat(const SoundDescription& first, bool twoMonoTracks);

// How a QuickTime output's sound track starts: silence added before the sound, or bytes of
// source sound dropped. Never both.
struct SoundTrackStart {
  int64_t silenceBytes = 0;
  int64_t skipCount = 0;
};
// delayApplies: a removal or 60i-to-24P option is on, or the source is neither a QuickTime
// movie nor a compressed AVI; without it the track starts with the source's first sample.
SoundTrackStart soundTrackStart(bool delayApplies, int32_t delayFrames, int32_t mpeg2OffsetMs,
                                int bytesPerFrame);

}  // namespace kelvo
