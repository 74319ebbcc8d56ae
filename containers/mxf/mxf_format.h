// The format code of an MXF clip and what decoding it takes.
//
// The code follows from the picture size and the frame size alone; it selects the decoder:
// the DVCPRO HD decoder for DVCPRO HD (codes 1 to 4) and, through its DVCPRO50 entry, for
// DVCPRO50 (7 PAL, 8 NTSC); the DV decompressor for DV25 (5 NTSC, 6 PAL). The reader only
// decides; the decoders live in the platform layer and set themselves up from the plan below.
#pragma once

#include <cstdint>

#include "core/fourcc.h"

namespace kelvo {

enum MxfFormatCode : int {
  kMxfFormatUnsupported = 0,
  kMxfFormatHd1080A = 1,   // 1080 x 1920 with 480000-byte frames, or 1080 x 1280
  kMxfFormatHd720A = 2,    // 720 x 1280 with 240000-byte frames
  kMxfFormatHd1080B = 3,   // 1080 x 1920 with other frames, or 1080 x 1440
  kMxfFormatHd720B = 4,    // 720 x 1280 with other frames
  kMxfFormatDvNtsc = 5,    // 480 x 720 DV25
  kMxfFormatDvPal = 6,     // 576 x 720 DV25
  kMxfFormatDv50Pal = 7,   // 576 x 720 DVCPRO50 (288000-byte frames)
  kMxfFormatDv50Ntsc = 8,  // 480 x 720 DVCPRO50 (240000-byte frames)
};

// Which decoder a format code goes to.
enum class MxfDecoder {
  kNone,    // refused
  kHd,      // the DVCPRO HD decoder (codes 1 to 4)
  kHdDv50,  // the DVCPRO HD decoder's DVCPRO50 entry, through the DVCPRO50 decompressor
  kDv,      // the DV decompressor (codes 5 and 6)
};

// Everything the platform decoder needs to prepare for a clip. Filled by setUpMxfDecoding.
struct MxfDecoderPlan {
  int formatCode = kMxfFormatUnsupported;
  MxfDecoder decoder = MxfDecoder::kNone;
  // Image description handed to the DV decompression: 'dvc ' (code 5), 'dvcp' (code 6),
  // 'AVd1' otherwise, with its size and data size. Codes 2 and 4 describe 1280 x 720 frames of
  // 240000 bytes.
  FourCC descriptionType;
  int descriptionWidth = 0;
  int descriptionHeight = 0;
  int64_t descriptionDataSize = 0;
  // Bits per pixel of the picture decoded into before it is copied out: 24, or 32 for the
  // DVCPRO50 decompressor (codes 7 and 8).
  int decodeDepth = 24;
  // Image size the DVCPRO50 decompressor is told for its 'dv50' input (codes 7 and 8), else 0.
  int64_t dv50ImageSize = 0;
  // Bits per pixel of the frames the decoder delivers.
  int outputDepth = 24;
};

// The compressed-frame buffer of a set-up source; no frame is larger.
inline constexpr int64_t kMxfMaxFrameBytes = 9216000;

// The fixed text shown when the size has no format code.
inline constexpr const char* kMxfUnsupportedSizeText = "This format/frame size is not supported.";

// The format code of a height x width picture with frameBytes-byte frames; 0 when refused.
int mxfFormatCode(int height, int width, int64_t frameBytes);

// The plan for a format code (code 0 gives the refused plan).
MxfDecoderPlan mxfDecoderPlan(int formatCode, int height, int width, int64_t frameBytes);

}  // namespace kelvo
