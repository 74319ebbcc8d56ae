#include "containers/avi/avi_wave_check.h"

namespace kelvo {
namespace {

constexpr uint16_t kPcm = 1;

std::string n(uint64_t v) { return std::to_string(v); }

}  // namespace

std::string waveFormatProblem(const AviWaveFormat& w) {
  if (w.channels == 0 || w.channels > kAviMaxSoundChannels)
    return n(w.channels) + " channels (1 to " + n(kAviMaxSoundChannels) + " can be copied)";
  if (w.samplesPerSec < kAviMinSoundRate || w.samplesPerSec > kAviMaxSoundRate)
    return "a sample rate of " + n(w.samplesPerSec) + " Hz (" + n(kAviMinSoundRate) + " to " +
           n(kAviMaxSoundRate) + " Hz can be copied)";
  if (w.formatTag == kPcm) {
    if (w.bitsPerSample == 0 || w.bitsPerSample > kAviMaxPcmBits)
      return n(w.bitsPerSample) + " bits per sample (1 to " + n(kAviMaxPcmBits) + " can be copied)";
    const uint32_t align = static_cast<uint32_t>(w.channels) * ((w.bitsPerSample + 7u) / 8u);
    if (w.blockAlign != align)
      return "a block align of " + n(w.blockAlign) + " bytes, where " + n(w.channels) +
             " channels of " + n(w.bitsPerSample) + " bits take " + n(align);
    const uint64_t rate = static_cast<uint64_t>(w.samplesPerSec) * align;
    if (w.avgBytesPerSec != rate)
      return n(w.avgBytesPerSec) + " bytes per second, where " + n(w.samplesPerSec) + " Hz of " +
             n(align) + "-byte samples take " + n(rate);
    return {};
  }
  // Compressed sound: the numbers a player needs to find its blocks and their timing.
  if (w.blockAlign == 0) return "a block align of 0 bytes";
  if (w.avgBytesPerSec == 0) return "0 bytes per second";
  if (w.extraSize > kAviMaxWaveExtraBytes)
    return n(w.extraSize) + " bytes of format data (at most " + n(kAviMaxWaveExtraBytes) +
           " can be copied)";
  if (w.extraSize > w.extra.size())
    return "a format that announces " + n(w.extraSize) +
           " bytes of format data, of which the file holds " + n(w.extra.size());
  return {};
}

std::string aviSoundRefusal(const AviSource& source) {
  if (!source.hasAudioStream()) return {};
  const std::string problem = waveFormatProblem(source.waveFormat());
  return problem.empty() ? problem : kAviSoundRefusedText + problem;
}

}  // namespace kelvo
