// Decoding the frames of an MXF clip into 24-bit pictures, by the decoder its format code names:
// the HD DV decoder for DVCPRO HD (codes 1 to 4), the DVCPRO50 decompressor for DVCPRO50 (7, 8)
// and the DV decompressor for DV25 (5, 6).
//
// Every picture is bottom-up B, G, R rows of width x 3 bytes (the layout of a 24-bit bitmap),
// whatever decoder made it. One decoder per source: set up once, then used for every frame of
// that source by one thread at a time; nothing is allocated per frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "containers/mxf/mxf_reader.h"
#include "filters/frame_store.h"
#include "platform/decoders/brivane_decoder.h"
#include "platform/movie/image_codec.h"
#include "platform/vfw/dvcpro50_decompressor.h"

namespace kelvo {

// Shown when the picture the DV decompressor decodes into cannot be made.
inline constexpr const char* kMxfNoPictureText =
    "NewGWorld Error\rDisplay depth not 24 bits minimum\nOr out of memory";

class MxfFrameDecoder {
 public:
  // Chooses the clip's format code (setUpMxfDecoding) and opens the decoders it takes. Returns
  // 1, or 0 after the message: "This format/frame size is not supported.", kMxfNoPictureText,
  // or "Could not find Matrox DVCPRO50 codec installed".
  int setUp(MxfSource& src);

  // Decodes one compressed frame of size bytes into dst (height rows of width x 3 bytes,
  // bottom-up B, G, R). field is passed to the HD decoder. A frame shorter than the clip's
  // frames is not decoded (kErrBadParam). 0 or a negative code of core/result_codes.h.
  int decode(const uint8_t* frame, size_t size, uint8_t* dst, int width, int height, int field);

  // Decodes one compressed frame straight into image (the clip's size, packed top-down R, G, B
  // rows), the picture decode gives without its bottom-up BGR stage. kErrBadParam for an
  // image of another size or pixel format, or a frame shorter than the clip's frames.
  int decodeToImage(const uint8_t* frame, size_t size, const Image& image);

  // Closes the decoders; setUp may be called again.
  void close();

  bool isSetUp() const { return formatCode_ != kMxfFormatUnsupported; }
  int formatCode() const { return formatCode_; }

 private:
  int formatCode_ = kMxfFormatUnsupported;
  int64_t frameBytes_ = 0;
  int width_ = 0;   // the clip's picture
  int height_ = 0;
  BrivaneDecoder hd_;
  Dvcpro50Decompressor dv50_;
  ImageDecompressor dv_;
  BufferPtr<uint8_t> picture_;  // the DV25 or DVCPRO50 decoder's own picture, kept
  size_t pictureBytes_ = 0;
};

// Reads frame n of the clip and decodes it into dst (see MxfFrameDecoder::decode). Returns 0, 0
// too when n lies past the essence's end with nothing decoded, or a negative code.
int decodeMxfFrame(MxfSource& src, MxfFrameDecoder& decoder, int64_t n, int width, int height,
                   uint8_t* dst, int field);

}  // namespace kelvo
