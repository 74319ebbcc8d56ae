// The HD DV decoder: DVCPRO HD, DVCPRO50 and Avid DV frames into 24-bit bottom-up BGR pictures
// of the size the caller asks for (the frame's stored raster is scaled to it).
//
// One object per source: init once, then decode each frame. The object keeps its codec and its
// converter between frames, so nothing is allocated per frame; objects are independent, so a
// worker thread may own one while another thread uses its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace kelvo {

// The frame kinds a source names when it hands a frame over.
enum BrivaneFormat : int {
  kBrivane1080i60 = 1,   // DVCPRO HD 1080 lines, 60 Hz system (480,000-byte frames)
  kBrivane720p60 = 2,    // DVCPRO HD 720 lines, 60 Hz system (240,000)
  kBrivane1080i50 = 3,   // DVCPRO HD 1080 lines, 50 Hz system (576,000)
  kBrivane720p50 = 4,    // DVCPRO HD 720 lines, 50 Hz system (288,000)
  kBrivaneDv50Pal = 7,   // DVCPRO50 625 lines (288,000)
  kBrivaneDv50Ntsc = 8,  // DVCPRO50 525 lines (240,000)
  kBrivaneDv = 9,        // Avid DV / DV25 (120,000 or 144,000)
};

// Bytes of one frame of a format; 0 for a code that names none.
size_t brivaneFrameSize(int format);

class BrivaneDecoder {
 public:
  BrivaneDecoder();
  ~BrivaneDecoder();
  BrivaneDecoder(const BrivaneDecoder&) = delete;
  BrivaneDecoder& operator=(const BrivaneDecoder&) = delete;

  // Prepares the decoder for a source; made once per source. kErrNoCodec when the DV decoder is
  // missing.
  int init();

  // Decodes one frame of the given format into dst: height rows of width x 3 bytes (B, G, R),
  // the bottom row first, rows packed. field is the caller's field argument; both fields are
  // always decoded (the picture is a whole frame). depth must be 24. kErrBadParam for a size,
  // depth or format this cannot serve, kErrCodecFailed when the frame does not decode.
  int decode(uint8_t* dst, int width, int height, const uint8_t* frame, size_t size, int field,
             int format, int depth = 24);
  // The same picture as decode gives, as height top-down rows of width x 3 bytes (R, G, B),
  // each dstRowBytes from the one before: the layout of the loops' working image.
  int decodeTopDownRgb(uint8_t* dst, int width, int height, int dstRowBytes,
                       const uint8_t* frame, size_t size, int format);

  // True after a successful init.
  bool isOpen() const;

 private:
  struct Impl;
  // Decodes into dst with the converter's output format and the first row and step given.
  int decodeInto(uint8_t* firstRow, int rowStep, bool rgb, int width, int height,
                 const uint8_t* frame, size_t size, int format);
  std::unique_ptr<Impl> impl_;
};

}  // namespace kelvo
