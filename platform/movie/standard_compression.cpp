// SCCompressImage on top of the image compressor.
#include "platform/movie/standard_compression.h"

#include "core/result_codes.h"

namespace kelvo {

StandardCompressor::StandardCompressor(const StandardCompressionSettings& settings)
    : settings_(settings) {
  settings_.encoder.quality = settings.quality;
}

int StandardCompressor::SCCompressImage(const WorkingImage& src, const uint8_t*& data, size_t& dataSize) {
  uint8_t* made = nullptr;
  const int err = SCCompressImage(src, made, dataSize);
  data = made;
  return err;
}

int StandardCompressor::SCCompressImage(const WorkingImage& src, uint8_t*& data, size_t& dataSize) {
  data = nullptr;
  dataSize = 0;
  if (!encoder_.isOpen() || src.width != width_ || src.height != height_) {
    const int err = encoder_.open(settings_.codecType, src.width, src.height, settings_.encoder);
    if (err != kNoErr) return err;
    width_ = src.width;
    height_ = src.height;
    if (buffer_.size() < encoder_.maxCompressionSize()) buffer_.resize(encoder_.maxCompressionSize());
  }
  const int err = encoder_.CompressImage(src, buffer_.data(), buffer_.size(), dataSize);
  if (err != kNoErr) return err;
  data = buffer_.data();
  return kNoErr;
}

}  // namespace kelvo
