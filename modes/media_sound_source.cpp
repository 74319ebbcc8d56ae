#include "modes/media_sound_source.h"

#include <algorithm>
#include <cstring>

#include "core/result_codes.h"

namespace kelvo {

int MediaSoundSource::readSound(int64_t time, int64_t maxFrames, uint8_t* buffer, size_t capacity,
                                SoundRead& read) {
  read = SoundRead{};
  const SoundDescription& d = media_.soundDescription();
  // Never ask for more frames than the caller's buffer holds.
  if (d.bytesPerFrame > 0)
    maxFrames = std::min<int64_t>(maxFrames, static_cast<int64_t>(capacity / d.bytesPerFrame));
  if (maxFrames <= 0) return kErrBadParam;
  MediaSample sample;
  const int r = media_.GetMediaSample(time, maxFrames, samples_, sample);
  if (r != kNoErr) return r;
  if (sample.size > capacity) return kErrBadParam;  // a compressed packet larger than the step
  std::memcpy(buffer, samples_.data(), sample.size);
  read.bytes = sample.size;
  read.frames = sample.numSamples;
  read.description = d;
  return kNoErr;
}

}  // namespace kelvo
