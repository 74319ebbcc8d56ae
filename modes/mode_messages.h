// The fixed texts the mode loops show, byte for byte.
#pragma once

namespace kelvo {

inline constexpr const char* kMsgNewGWorldAvi =
    "NewGWorld Error\rDisplay depth not 24 bits minimum\nOr out of memory";
inline constexpr const char* kMsgNoMemory =
    "Could not allocate memory\nPossible problem: system fault or memory limitation.";
inline constexpr const char* kMsgZeroLength = "Error: Zero-length Movie";
inline constexpr const char* kMsgGetMediaSample = "GetMediaSample Error";
inline constexpr const char* kMsgAviFrameError =
    "Get AVI frame error\nPossible problem: movie file corrupted";
inline constexpr const char* kMsgSampleTooLarge =
    "Sample size exceeds buffer size\nPossible problem: YUV option selected with uncompressed (RGB) movie";
inline constexpr const char* kMsgDecompressYuv =
    "DecompressImage Error, Possible Problem:\nCodec does not support YUV option\n(uncheck YUV in Advanced Options)\n";
inline constexpr const char* kMsgDecompress = "DecompressImage Error, Possible problem: Codec not installed\n";
inline constexpr const char* kMsgCompressYuv =
    "CompressImage Error, Possible Problem:\nCodec does not support YUV option\n(uncheck YUV in Advanced Options)\n";
inline constexpr const char* kMsgCompress = "CompressImage Error, Possible problem: Codec not installed\n";
inline constexpr const char* kMsgDecompressStart = "Decompress error";
// Ours: a caller that named no output file (a fault of the caller, never of the user's input).
inline constexpr const char* kMsgNoOutputNamed = "No output file was named for this job";
inline constexpr const char* kMsgProcessStopped = "Process stopped by user";
inline constexpr const char* kMsgProcessingFrames = "Processing frames...";
inline constexpr const char* kMsgProcessingFrame = "Processing frame %d...";
inline constexpr const char* kMsgCodecError5 =
    "Codec error 5, probably cannot encode from rgb24, try another compression format";
inline constexpr const char* kMsgCodecError4 =
    "Codec error 4, probably cannot encode from rgb24, try another compression format";
inline constexpr const char* kMsgCodecError3 =
    "Codec error 3, ICCompressBegin failed, try another compression format";
inline constexpr const char* kMsgBrivaneCodecError =
    "Brivane Codec error, Brivane output folder not configured?";

// Our own refusals of a resize the frame loop cannot make (the sizes follow the text).
inline constexpr const char* kMsgResizeYuv =
    "Resize (in Advanced Options) cannot be used with YUV processing";
inline constexpr const char* kMsgResizeSize = "Resize not possible: frame size";

// Our own notice of a damaged source converted up to its damage (kelvo-cli --salvage): the
// whole frames kept, then the frame count the header gives.
inline constexpr const char* kMsgSalvagedFormat =
    "Salvaged %u whole frames up to the damage (the header names %u frames)";

// Our own refusal of a compressed AVI whose video format and main header give two frame sizes:
// the format's size, then the main header's.
inline constexpr const char* kMsgFrameSizesDifferFormat =
    "The video format's frame size %ux%u differs from the AVI header's %ux%u\n"
    "Possible problem: movie file corrupted";

}  // namespace kelvo
