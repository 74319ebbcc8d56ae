// The fixed texts of the sound path, byte for byte.
#pragma once

// The movie output's texts, the sound track's failures among them (kMsgAddSoundSample).
#include "modes/mov_messages.h"

namespace kelvo {

inline constexpr const char* kMsgQuickTimeSound24p =
    "Quicktime sound must be 48KHz Stereo,\n16-bits/sample";
inline constexpr const char* kMsgAviSound24p = "AVI sound must be 48KHz Stereo,\n16-bits/sample";
inline constexpr const char* kMsgCopiedSound24p =
    "QT sound must be 48000/48048 Hz Stereo,\n16-bits/sample";
inline constexpr const char* kMsgDvAudioSilent =
    "DV Audio format not presently supported, output soundtrack will be silent";
inline constexpr const char* kMsgUnknownAudioSilent =
    "Unknown audio sample format, output soundtrack will be silent";
inline constexpr const char* kMsgGetSoundSample = "GetMediaSample (Sound) Error";
inline constexpr const char* kMsgSoundBufferMemory = "Could not allocate sound buffer memory";

}  // namespace kelvo
