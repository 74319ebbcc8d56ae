// Pieces the AVI compressor and decompressor share (internal to platform/vfw).
#pragma once

#include "core/fourcc.h"
#include "platform/movie/av_support.h"

namespace kelvo {

// The codec of a listed AVI encoder; AV_CODEC_ID_NONE for full frames or an unknown handler.
AVCodecID aviEncoderCodec(FourCC handler);

}  // namespace kelvo
