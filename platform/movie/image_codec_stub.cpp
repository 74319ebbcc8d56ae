// Temporary bodies so the interface links while the codec work lands.
#include "platform/movie/image_codec.h"

#include "core/result_codes.h"

namespace kelvo {

struct ImageDecompressor::Impl {};
struct ImageCompressor::Impl {};

bool isDvCodecType(FourCC) { return false; }
size_t dvFrameSize(FourCC, int) { return 0; }
int GetMaxCompressionSize(FourCC, int, int, int, size_t& size) {
  size = 0;
  return kErrNoCodec;
}
ImageDecompressor::ImageDecompressor() = default;
ImageDecompressor::~ImageDecompressor() = default;
int ImageDecompressor::open(FourCC, int, int) { return kErrNoCodec; }
int ImageDecompressor::DecompressImage(const uint8_t*, size_t, WorkingImage&) { return kErrNoCodec; }
void ImageDecompressor::close() {}
bool ImageDecompressor::isOpen() const { return false; }
ImageCompressor::ImageCompressor() = default;
ImageCompressor::~ImageCompressor() = default;
int ImageCompressor::open(FourCC, int, int, const CompressSettings&) { return kErrNoCodec; }
int ImageCompressor::CompressImage(const WorkingImage&, uint8_t*, size_t, size_t& dataSize) {
  dataSize = 0;
  return kErrNoCodec;
}
size_t ImageCompressor::maxCompressionSize() const { return 0; }
FourCC ImageCompressor::codecType() const { return FourCC(); }
void ImageCompressor::close() {}
bool ImageCompressor::isOpen() const { return false; }
int CompressImage(const WorkingImage&, FourCC, const CompressSettings&, uint8_t*, size_t,
                  size_t& dataSize) {
  dataSize = 0;
  return kErrNoCodec;
}

}  // namespace kelvo
