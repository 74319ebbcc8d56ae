// The fixed texts the MPEG-2 path shows the user about a source's sound.
#pragma once

namespace kelvo {

inline constexpr const char* kMpegAudioInVobText =
    "Warning: Mp2 audio in VOB file not yet supported";
inline constexpr const char* kDtsAudioInVobText =
    "Warning: DTS audio in VOB file not yet supported";
inline constexpr const char* kNoAudioInMpegText = "Warning: No Audio in Mpeg-2";
inline constexpr const char* kNoAudioTrackText = "Warning: No Audio track found";

// The warning for the kind of audio a program stream carries (MpegAudioKind), or null when its
// audio is taken.
inline const char* vobAudioWarning(int audioKind) {
  if (audioKind == 3) return kMpegAudioInVobText;
  if (audioKind == 4) return kDtsAudioInVobText;
  return nullptr;
}

}  // namespace kelvo
