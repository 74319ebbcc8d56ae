// The installable-compressor interface used for AVI files: a decompressor for AVI sources whose
// video a codec compressed, a compressor for AVI output the user chose an encoder for, and the
// list of encoders that can write AVI video (the replacement for the compressor-choice dialog).
//
// Bitmaps on this interface are bottom-up (the first row in memory is the bottom row of the
// picture), B, G, R (or B, G, R, x for 32 bits), with rows width x bytes-per-pixel apart (no
// padding to four bytes; every width the loops use is a multiple of four anyway).
//
// Call order mirrors the system interface:
//   decompressor: open, decompressBegin, decompress per frame, decompressEnd, close
//   compressor:   open, compressGetFormatSize, compressGetFormat, compressBegin,
//                 compressGetSize + compress per frame, compressEnd, close
// Every call returns 0 (or a size) on success and a negative code of core/result_codes.h on
// failure; the destructor releases whatever is still open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/fourcc.h"

namespace kelvo {

// The bitmap format of an AVI video stream (its 40-byte header and any codec data after it).
struct VfwFormat {
  int32_t width = 0;               // pixels per row
  int32_t height = 0;              // rows (positive: bottom-up)
  uint16_t planes = 1;             // always 1
  uint16_t bitCount = 24;          // bits per pixel of the stored picture
  FourCC compression;              // zero for uncompressed RGB
  uint32_t sizeImage = 0;          // bytes of one frame (for compressed video: the sample size)
  std::vector<uint8_t> extraData;  // codec data that follows the 40-byte header

  // Bytes of the header plus codec data.
  size_t formatSize() const { return 40 + extraData.size(); }
  // Writes the format as it is stored in an AVI 'strf' chunk (little-endian header + extraData).
  std::vector<uint8_t> toBytes() const;
  // Reads a stored format; false when fewer than 40 bytes are given.
  static bool fromBytes(const uint8_t* data, size_t size, VfwFormat& out);
};

// The 24-bit uncompressed format of a width x height bottom-up BGR picture.
VfwFormat rgb24Format(int width, int height);

// One encoder that can write AVI video, as the choice list shows it.
struct VfwEncoderInfo {
  FourCC handler;       // handler code written into the stream header; zero: full frames
  FourCC compression;   // compression code of the bitmap format
  std::string name;     // display name
  bool lossless;        // decoding gives back the exact input
};

// The encoders offered for AVI output: FFV1, HuffYUV, Motion JPEG, DV and full frames.
// Only those this build of the codec library provides are listed.
std::vector<VfwEncoderInfo> listAviEncoders();

// Finds an encoder of the list by handler code (upper/lower case alike); null when absent.
const VfwEncoderInfo* findAviEncoder(FourCC handler);

// The compressor the user chose: handler code and quality (0..10000, 0 for the default).
struct VfwCompressorSettings {
  FourCC handler;    // zero for full (uncompressed) frames
  int quality = 0;   // 0..10000 as on the system interface; 0: the encoder's default
};

// Decodes frames of a compressed AVI video stream into bottom-up BGR bitmaps.
class VfwDecompressor {
 public:
  VfwDecompressor();
  ~VfwDecompressor();
  VfwDecompressor(const VfwDecompressor&) = delete;
  VfwDecompressor& operator=(const VfwDecompressor&) = delete;

  // Opens the decompressor for the stream's handler code and its bitmap format. The codec is
  // found by the format's compression code, else by the handler. kErrNoCodec when none exists.
  int open(FourCC handler, const VfwFormat& input);

  // Prepares decoding into width x height bitmaps of outputBitCount 24 or 32 bits.
  int decompressBegin(int outputBitCount = 24);

  // Decodes one frame (size bytes) into dst, which holds width x height x bytes-per-pixel bytes.
  // A sample of an uncompressed stream is copied. Negative on bad data, and for a sample that
  // gives no picture on its own (see below); the decoder stays usable for the next sample.
  int decompress(const uint8_t* data, size_t size, uint8_t* dst);

  // The same decoding as a stream, for codecs that give a picture only after later samples
  // (pictures stored out of display order, as with B-frames): hand the samples over in file order
  // with decompressSend and take the pictures in display order with decompressReceive, the n-th
  // picture being that of the n-th frame; after the last sample, decompressDrain releases the
  // pictures still held back. decompressBegin (or decompressEnd) starts a new stream.
  // Negative when the decoder refuses the sample.
  int decompressSend(const uint8_t* data, size_t size);
  // Writes the next picture into dst and sets ready; ready stays false when the decoder needs
  // further samples first or, after decompressDrain, has no picture left.
  int decompressReceive(uint8_t* dst, bool& ready);
  // No more samples follow: the pictures held back become available to decompressReceive.
  int decompressDrain();

  // Ends decoding; decompressBegin may be called again.
  void decompressEnd();

  // Releases the codec.
  void close();

  // Bytes one output bitmap needs.
  size_t outputSize() const;

 private:
  int convertPicture(uint8_t* dst);  // the decoded picture into a bottom-up bitmap
  void restartStream();

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Compresses bottom-up BGR bitmaps into AVI video frames with one chosen encoder.
class VfwCompressor {
 public:
  VfwCompressor();
  ~VfwCompressor();
  VfwCompressor(const VfwCompressor&) = delete;
  VfwCompressor& operator=(const VfwCompressor&) = delete;

  // Opens the encoder of settings.handler (zero: full frames). kErrNoCodec when not available.
  int open(const VfwCompressorSettings& settings);

  // Bytes of the output format for the given input format, or a value below 1 when the encoder
  // cannot take it (input must be 24-bit uncompressed).
  int compressGetFormatSize(const VfwFormat& input);

  // The output format for input (header with the codec data the stream needs).
  int compressGetFormat(const VfwFormat& input, VfwFormat& output);

  // Starts compression from input to output (as returned by compressGetFormat).
  int compressBegin(const VfwFormat& input, const VfwFormat& output);

  // Largest frame compress can produce (the buffer size to hand it).
  size_t compressGetSize() const;

  // Compresses one bottom-up BGR bitmap of the input format into dst (capacity bytes). size
  // receives the frame size, keyFrame whether the frame is a key frame (every frame is coded as
  // one). kErrBadParam when dst is too small.
  int compress(const uint8_t* bitmap, uint8_t* dst, size_t capacity, size_t& size, bool& keyFrame);

  // Ends compression; compressBegin may be called again.
  void compressEnd();

  // Releases the encoder.
  void close();

  // The handler code given to open.
  FourCC handler() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kelvo
