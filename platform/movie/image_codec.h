// Image decompression and compression by codec type: the calls the mode loops make to turn one
// stored sample into a working image (DecompressImage) and a working image into one sample
// (CompressImage).
//
// Codec types are FourCCs. The DV family is handled by its own rules:
//   'dvc '  NTSC DV25, 720x480 4:1:1, 120,000-byte frames
//   'dvcp'  PAL DV25,  720x576 4:2:0, 144,000-byte frames
//   'dv50'  DVCPRO50,  720x480 or 720x576 4:2:2, 240,000 / 288,000-byte frames
//   'dvsd', 'dvpp', 'dv5n', 'dv5p', 'AVd1', 'AVdv' are read as the DV family too, and the
//   DVCPRO HD types 'dvhp' (960x720), 'dvh6'/'AVdh' (1280x1080), 'dvh5' (1440x1080) are coded
//   at their stored rasters, the working image being scaled to and from them.
// Any other type is looked up by its movie-file tag (e.g. 'jpeg', 'mjpa', 'apch', 'raw ').
//
// Working images hold top-down rows of rowBytes bytes (rowBytes may exceed the packed width):
// Rgb24 is R, G, B; Yuvs is Y0 Cb Y1 Cr (4:2:2, two bytes per pixel). DV is converted with the
// BT.601 matrix; Yuvs keeps the codec's video range (no range change). When the picture and the
// working image differ in size, the picture is scaled to the image.
//
// Every call returns 0 or a negative code from core/result_codes.h. Objects are independent:
// separate objects may run on separate threads at the same time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/fourcc.h"
#include "core/image.h"

namespace kelvo {

// A caller-owned picture buffer (the off-screen image a loop decodes into and encodes from).
using WorkingImage = Image;

// Codec types the loops name.
inline constexpr FourCC kCodecDvNtsc{"dvc "};   // NTSC DV25
inline constexpr FourCC kCodecDvPal{"dvcp"};    // PAL DV25
inline constexpr FourCC kCodecDv50{"dv50"};     // DVCPRO50
inline constexpr FourCC kCodecAvidDv{"AVd1"};   // Avid DV

// Normal quality, the quality code the loops encode with.
inline constexpr int kCodecNormalQuality = 0x3FF;

// True when codecType is one of the DV-family types listed above.
bool isDvCodecType(FourCC codecType);

// Bytes of one DV frame of codecType at the given frame height (480/576), 0 when not DV25/DV50.
size_t dvFrameSize(FourCC codecType, int height);

// Largest sample CompressImage can produce for codecType at width x height (a DV type gives its
// exact frame size). kErrNoCodec when no encoder exists for the type.
int GetMaxCompressionSize(FourCC codecType, int width, int height, int quality, size_t& size);

// Decodes samples of one codec type. The codec is opened on the first call and kept; its buffers
// are reused, so nothing is allocated per frame.
class ImageDecompressor {
 public:
  ImageDecompressor();
  ~ImageDecompressor();
  ImageDecompressor(const ImageDecompressor&) = delete;
  ImageDecompressor& operator=(const ImageDecompressor&) = delete;

  // Selects the codec type of the samples to come (width/height: the stored size, needed only by
  // codecs whose samples do not carry it, such as 'raw '; threads: the codec's threads, 0 for
  // one per processor, 1 for none of its own). kErrNoCodec for an unknown type.
  int open(FourCC codecType, int width = 0, int height = 0, int threads = 0);

  // Decodes one sample into dst. Negative on bad data or a bad image; dst is then unspecified.
  int DecompressImage(const uint8_t* data, size_t size, WorkingImage& dst);

  // Releases the codec; open may be called again.
  void close();

  // True after a successful open.
  bool isOpen() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Encoder settings that are fixed for one run.
struct CompressSettings {
  bool wide16x9 = false;          // sample aspect for a 16:9 picture (else 4:3)
  bool lowerFieldFirst = true;    // field order written into the stream (SD DV: lower first;
                                  // HD 1080 lines are upper first)
  int quality = kCodecNormalQuality;  // 0..1023; used by codecs with a quality scale
};

// Encodes working images into samples of one codec type.
class ImageCompressor {
 public:
  ImageCompressor();
  ~ImageCompressor();
  ImageCompressor(const ImageCompressor&) = delete;
  ImageCompressor& operator=(const ImageCompressor&) = delete;

  // Opens the encoder for codecType producing width x height samples (a DV type uses its own
  // raster; the image is scaled to it when needed). kErrNoCodec for an unknown type.
  int open(FourCC codecType, int width, int height, const CompressSettings& settings = {});

  // Encodes src into out (capacity bytes); dataSize receives the sample size (for a DV type the
  // exact DV frame size). kErrBadParam when out is too small.
  int CompressImage(const WorkingImage& src, uint8_t* out, size_t capacity, size_t& dataSize);

  // Largest sample this encoder produces (the capacity CompressImage needs).
  size_t maxCompressionSize() const;

  // The codec type given to open.
  FourCC codecType() const;

  // Releases the encoder; open may be called again.
  void close();

  // True after a successful open.
  bool isOpen() const;

  // Threads the codec may start of its own, from the next open on: 0 (the default) one per
  // processor, else that many; 1 for callers that run several encoders side by side.
  void setCodecThreads(int threads);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int codecThreads_ = 0;
};

// One-shot form of the two classes above for callers that encode rarely (a description probe):
// opens an encoder for src's size, encodes once and closes it.
int CompressImage(const WorkingImage& src, FourCC codecType, const CompressSettings& settings,
                  uint8_t* out, size_t capacity, size_t& dataSize);

}  // namespace kelvo
