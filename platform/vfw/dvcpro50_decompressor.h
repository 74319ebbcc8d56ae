// The DVCPRO50 decompressor of MXF clips with 50 Mbit/s frames: 720 x 480 frames of 240,000
// bytes (525 lines) or 720 x 576 frames of 288,000 bytes (625 lines) into 32-bit bottom-up
// B, G, R, x bitmaps, through the AVI decompressor opened for handler and compression 'dv50'.
//
// One object per source: it is opened once when the source is set up and then decodes every
// frame of that source. Each object keeps its own decoder state and nothing is shared between
// objects, so a worker thread may decode with one while other objects are used elsewhere (one
// object is used by one thread at a time).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/vfw/vfw_codec.h"

namespace kelvo {

inline constexpr std::string_view kMsgNoDvcpro50Codec =
    "Could not find Matrox DVCPRO50 codec installed";

class Dvcpro50Decompressor {
 public:
  // Opens the decompressor for 625-line (pal) or 525-line frames and begins 32-bit
  // decompression. When the decoder cannot be opened, shows kMsgNoDvcpro50Codec as an error and
  // returns kErrNoCodec. Opening again first closes what is open.
  int open(bool pal);

  bool isOpen() const { return open_; }

  // Bytes of one frame: 288,000 or 240,000; 0 when not open.
  size_t frameBytes() const { return open_ ? frameBytes_ : 0; }
  // Bytes of one output bitmap: 720 x height x 4; 0 when not open.
  size_t outputSize() const { return open_ ? vfw_.outputSize() : 0; }

  // Decodes one frame of frameBytes() bytes into dst (outputSize() bytes). kErrBadParam when not
  // open or the frame has another size; negative on bad data, after which the next frame still
  // decodes.
  int decode(const uint8_t* frame, size_t size, uint8_t* dst);

  void close();

 private:
  VfwDecompressor vfw_;
  size_t frameBytes_ = 0;
  bool open_ = false;
};

}  // namespace kelvo
