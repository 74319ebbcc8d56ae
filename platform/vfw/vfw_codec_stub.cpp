// Temporary bodies so the interface links while the codec work lands.
#include "platform/vfw/vfw_codec.h"

#include "core/result_codes.h"

namespace kelvo {

struct VfwDecompressor::Impl {};
struct VfwCompressor::Impl {};

std::vector<uint8_t> VfwFormat::toBytes() const { return {}; }
bool VfwFormat::fromBytes(const uint8_t*, size_t, VfwFormat&) { return false; }
VfwFormat rgb24Format(int width, int height) {
  VfwFormat f;
  f.width = width;
  f.height = height;
  f.sizeImage = static_cast<uint32_t>(width * height * 3);
  return f;
}
std::vector<VfwEncoderInfo> listAviEncoders() { return {}; }
const VfwEncoderInfo* findAviEncoder(FourCC) { return nullptr; }
VfwDecompressor::VfwDecompressor() = default;
VfwDecompressor::~VfwDecompressor() = default;
int VfwDecompressor::open(FourCC, const VfwFormat&) { return kErrNoCodec; }
int VfwDecompressor::decompressBegin(int) { return kErrNoCodec; }
int VfwDecompressor::decompress(const uint8_t*, size_t, uint8_t*) { return kErrNoCodec; }
void VfwDecompressor::decompressEnd() {}
void VfwDecompressor::close() {}
size_t VfwDecompressor::outputSize() const { return 0; }
VfwCompressor::VfwCompressor() = default;
VfwCompressor::~VfwCompressor() = default;
int VfwCompressor::open(const VfwCompressorSettings&) { return kErrNoCodec; }
int VfwCompressor::compressGetFormatSize(const VfwFormat&) { return kErrNoCodec; }
int VfwCompressor::compressGetFormat(const VfwFormat&, VfwFormat&) { return kErrNoCodec; }
int VfwCompressor::compressBegin(const VfwFormat&, const VfwFormat&) { return kErrNoCodec; }
size_t VfwCompressor::compressGetSize() const { return 0; }
int VfwCompressor::compress(const uint8_t*, uint8_t*, size_t, size_t& size, bool& keyFrame) {
  size = 0;
  keyFrame = false;
  return kErrNoCodec;
}
void VfwCompressor::compressEnd() {}
void VfwCompressor::close() {}
FourCC VfwCompressor::handler() const { return FourCC(); }

}  // namespace kelvo
