#include "modes/mxf_sound.h"

#include <algorithm>
#include <cstring>

namespace kelvo {

bool mxfSoundFromAudioFiles(int formatCode, int32_t timeScale) {
  switch (formatCode) {
    case kMxfFormatDv50Pal:
    case kMxfFormatDv50Ntsc:
      return true;
    case kMxfFormatHd720A:
      return timeScale != 60000;
    case kMxfFormatHd720B:
      return timeScale != 50000;
    default:
      return false;
  }
}

int64_t mxfSoundSamplesBefore(int64_t k, uint32_t rate, uint32_t scale) {
  if (rate == 0 || k <= 0) return 0;
  if (rate == 30000 && scale == 1001) {
    const int64_t inGroup = k % 5;
    return k / 5 * 8008 + (inGroup == 0 ? 0 : 1600 + (inGroup - 1) * 1602);
  }
  // k x 48000 x scale / rate without overflow for any frame count a file can hold.
  const __int128 v = static_cast<__int128>(k) * kMxfSoundRate * scale / rate;
  return static_cast<int64_t>(v);
}

int64_t readMxfStereo(MxfSource& src, int64_t first, int64_t samples, uint8_t* in, uint8_t* out) {
  if (samples <= 0) return 0;
  std::memset(out, 0, static_cast<size_t>(samples) * 4);
  int64_t present = 0;
  for (int channel = 0; channel < 2 && channel < src.audioFileCount; ++channel) {
    MxfAudioFile& a = src.audioFiles[channel];
    const int bytes = a.bitsPerSample > 16 ? (a.bitsPerSample + 7) / 8 : 2;
    if (bytes > 4) continue;
    // Position at the frame's first sample: frames may be read in any order.
    const int64_t at = first * bytes;
    if (at >= a.essenceLength) continue;
    a.position = at;
    const int64_t got =
        readMxfAudio(src, channel + 1, in, static_cast<size_t>(samples) * static_cast<size_t>(bytes));
    if (got < 0) return -1;
    const int64_t whole = got / bytes;
    // Little-endian samples: the upper two bytes are the 16-bit sample.
    const uint8_t* s = in + (bytes - 2);
    uint8_t* d = out + channel * 2;
    for (int64_t i = 0; i < whole; ++i, s += bytes, d += 4) {
      d[0] = s[0];
      d[1] = s[1];
    }
    present = std::max(present, whole);
  }
  return present;
}

}  // namespace kelvo
