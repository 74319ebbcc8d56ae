// The fixed texts of the per-file driver, shown byte for byte.
#pragma once

#include <string_view>

namespace kelvo {

inline constexpr std::string_view kTextNoVideoInMovie = "No Video in Movie";
inline constexpr std::string_view kTextNoAudioInMovie = "Warning: No Audio in Movie";
inline constexpr std::string_view kTextDepthAbove24 =
    "Transparency or more than 24 bits/pixel not supported,\nuse Millions of Colors, Not Millions+";
inline constexpr std::string_view kTextAvidPal420 =
    "Avid PAL codec requires that you set Option for 4:2:0 sampling.";
inline constexpr std::string_view kTextUnexpectedDuration = "Unexpected values for sample duration";
inline constexpr std::string_view kTextCheckingFiles = "Checking files...";
inline constexpr std::string_view kTextUserAborted = "User aborted processing.";
inline constexpr std::string_view kTextYuvWithUncompressedAvi =
    "YUV processing cannot be used with uncompressed AVI";

// Ours: where a settings dialog would be shown and none can be (kelvo-cli), the codec used.
inline constexpr const char* kTextCompressionTakenFormat =
    "No compressor was named (--compressor); the QuickTime output uses codec '%s'";

}  // namespace kelvo
