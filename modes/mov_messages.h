// The fixed texts the QuickTime output and input show, byte for byte.
#pragma once

namespace kelvo {

inline constexpr const char* kMsgCreateMovieFile =
    "CreateMovieFile Error\rDirectory with source movie must be writable";
inline constexpr const char* kMsgNewMovieTrack = "NewMovieTrack Error";
inline constexpr const char* kMsgNewTrackMedia = "NewTrackMedia Error";
inline constexpr const char* kMsgAddMediaSample = "AddMediaSample Error %d\rOut of disk space?";
inline constexpr const char* kMsgAddSoundSample = "AddMediaSample (sound) Error\nOut of disk space?";
inline constexpr const char* kMsgAddMovieResource = "AddMovieResource Error";
inline constexpr const char* kMsgUnknownSoundFormat =
    "Unknown audio sample format, output soundtrack will be silent";
// Ours: the timecode track could not be added.
inline constexpr const char* kMsgTimecodeTrack = "Timecode track Error";
// Ours: a QuickTime movie or DV stream that cannot be read, or one without pictures.
inline constexpr const char* kMsgOpenMovie = "The movie could not be opened, err# %d";
inline constexpr const char* kMsgNoVideoTrack = "The movie has no video track";

}  // namespace kelvo
