#include "modes/sound_rates.h"

#include "modes/pcm_stereo16.h"
#include "modes/sound_messages.h"

namespace kelvo {

uint32_t outputAudioRate(const ProcessingOptions& options, uint32_t sourceRateHz) {
  if (removesPulldown(options)) return options.output23976 ? 48000 : 48048;
  if (options.add32 || options.add2332) return 48000;
  return sourceRateHz;
}

bool is24pSoundFormat(uint32_t rate16, int channels, int sampleSize) {
  return ((rate16 / 100) >> 16) == 480 && channels == 2 && sampleSize == 16;
}

const char* check24pSourceSound(SoundOrigin origin, const SoundDescription& sound) {
  const bool fits = is24pSoundFormat(sound.sampleRate, sound.channels, sound.sampleSize);
  if (origin == SoundOrigin::Avi)
    return fits && sound.format == FourCC("sowt") ? nullptr : kMsgAviSound24p;
  return fits ? nullptr : kMsgQuickTimeSound24p;
}

int64_t audioDelayBytes(int32_t delayFrames, int bytesPerFrame) {
  return static_cast<int64_t>(delayFrames) * 48000 * bytesPerFrame / 24;
}

int64_t audioStartOffsetBytes(int32_t offsetMs, int bytesPerFrame) {
  return static_cast<int64_t>(offsetMs) * 48 * bytesPerFrame;
}

int64_t initialSkipCount(int32_t delayFrames, int32_t mpeg2OffsetMs, int bytesPerFrame) {
  return audioStartOffsetBytes(mpeg2OffsetMs, bytesPerFrame) -
         audioDelayBytes(delayFrames, bytesPerFrame);
}

AviAudioFormat aviCopiedSoundFormat(const SoundDescription& first, bool twoMonoTracks) {
  AviAudioFormat f(0, static_cast<int>(first.rateHz), first.sampleSize);
  const bool le = first.format == FourCC("sowt") && !first.compressed;
  const bool be16 = first.format == FourCC("twos") && first.sampleSize == 16;
  if (convertsToStereo16(first))
    f = AviAudioFormat(2, static_cast<int>(first.rateHz), 16);
  else if ((le || be16) && first.channels > 0 && first.sampleSize % 8 == 0)
    f.channels = twoMonoTracks ? 2 * first.channels : first.channels;
  return f;
}

SoundTrackStart soundTrackStart(bool delayApplies, int32_t delayFrames, int32_t mpeg2OffsetMs,
                                int bytesPerFrame) {
  SoundTrackStart start;
  if (!delayApplies) return start;
  const int64_t bytes = audioDelayBytes(delayFrames, bytesPerFrame) -
                        audioStartOffsetBytes(mpeg2OffsetMs, bytesPerFrame);
  if (bytes > 0) start.silenceBytes = bytes;
  else start.skipCount = -bytes;
  return start;
}

}  // namespace kelvo
