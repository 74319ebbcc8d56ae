#include "modes/sound_to_picture_end.h"

namespace kelvo {

int64_t silenceToPictureEnd(int64_t pictures, int64_t timeScale, int64_t frameDuration,
                            int64_t soundRate, int64_t soundFrames) {
  if (pictures <= 0 || timeScale <= 0 || frameDuration <= 0 || soundRate <= 0) return 0;
  // Wide enough for any frame count, duration and rate a file can state.
  const __int128 units = static_cast<__int128>(pictures) * frameDuration * soundRate;
  const __int128 needed = (units + timeScale / 2) / timeScale;
  const __int128 missing = needed - soundFrames;
  return missing > 0 ? static_cast<int64_t>(missing) : 0;
}

}  // namespace kelvo
