#include "modes/mxf_source_checks.h"

#include <algorithm>
#include <cstdio>

#include "core/messages.h"
#include "modes/mode_messages.h"
#include "modes/mxf_sound.h"

namespace kelvo {
namespace {

std::string cutText(const char* format, int64_t whole, int64_t stated, const std::string& path) {
  const long long a = whole, b = stated;
  const int n = std::snprintf(nullptr, 0, format, a, b, path.c_str());
  std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0) std::snprintf(text.data(), text.size() + 1, format, a, b, path.c_str());
  return text;
}

}  // namespace

int64_t framesWithWholeSound(const MxfAudioFile& a, int64_t frames, uint32_t rate, uint32_t scale) {
  // Samples are read as readMxfStereo reads them: 16 bits, or the sample's own bytes above.
  const int bytes = a.bitsPerSample > 16 ? (a.bitsPerSample + 7) / 8 : 2;
  const int64_t samples = a.essenceLength / bytes;
  // The largest k whose sound, the samples before frame k, lies in the file.
  int64_t low = 0, high = frames;
  while (low < high) {
    const int64_t mid = low + (high - low + 1) / 2;
    if (mxfSoundSamplesBefore(mid, rate, scale) <= samples)
      low = mid;
    else
      high = mid - 1;
  }
  return low;
}

std::string checkMxfClip(MxfSource& src, uint32_t rate, uint32_t scale, bool soundFromFiles,
                         bool salvage, bool& salvaged) {
  salvaged = false;
  const int64_t stated = std::max(src.statedDuration, src.duration);
  int64_t whole = src.duration;
  std::string refusal;
  if (whole < stated) refusal = cutText(kMsgMxfVideoCutFormat, whole, stated, src.videoPath);
  if (soundFromFiles) {
    for (int i = 0; i < src.audioFileCount; ++i) {
      const MxfAudioFile& a = src.audioFiles[i];
      // Only a file that ends before its stated length is cut; one that states less sound than
      // the pictures last is as it was recorded.
      if (a.essenceLength >= a.statedLength) continue;
      const int64_t sounded = framesWithWholeSound(a, whole, rate, scale);
      if (sounded >= whole) continue;
      if (refusal.empty()) refusal = cutText(kMsgMxfAudioCutFormat, sounded, src.duration, a.path);
      whole = sounded;
    }
  }
  if (refusal.empty()) return {};
  if (!salvage || whole <= 0) return refusal;
  char text[160];
  std::snprintf(text, sizeof text, kMsgSalvagedFormat, static_cast<unsigned>(whole),
                static_cast<unsigned>(stated));
  noticeBox(text);
  src.duration = whole;
  salvaged = true;
  return {};
}

}  // namespace kelvo
