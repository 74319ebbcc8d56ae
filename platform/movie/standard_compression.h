// The standard compression settings and SCCompressImage: encoding working images with the codec
// type and quality the user chose (a settings object instead of the settings dialog).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/fourcc.h"
#include "platform/movie/image_codec.h"

namespace kelvo {

// What the user chose for "User selects compression" with movie output.
struct StandardCompressionSettings {
  FourCC codecType = kCodecDvNtsc;       // any type image_codec.h accepts ('dvc ', 'jpeg', 'apch', ...)
  int quality = kCodecNormalQuality;     // 0..1023
  CompressSettings encoder;              // aspect and field order (encoder.quality is replaced)
};

// Encodes with the user's settings. The encoder is opened for the first image's size and
// reopened only when the size changes; the output buffer is kept between calls.
class StandardCompressor {
 public:
  // Remembers the settings; nothing is opened yet.
  explicit StandardCompressor(const StandardCompressionSettings& settings);

  // Encodes src. On success data points at the encoded sample (valid until the next call) and
  // dataSize holds its size; kErrNoCodec when the chosen type has no encoder.
  int SCCompressImage(const WorkingImage& src, const uint8_t*& data, size_t& dataSize);
  // The same, the sample handed out writable (for a caller that labels it before storing it).
  int SCCompressImage(const WorkingImage& src, uint8_t*& data, size_t& dataSize);

  // The settings given at construction.
  const StandardCompressionSettings& settings() const { return settings_; }

 private:
  StandardCompressionSettings settings_;
  ImageCompressor encoder_;
  int width_ = 0;
  int height_ = 0;
  std::vector<uint8_t> buffer_;
};

}  // namespace kelvo
