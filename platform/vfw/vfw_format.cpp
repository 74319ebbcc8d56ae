// Bitmap formats of AVI video streams and the list of encoders that can write them.
#include <cstring>

#include "core/byte_order.h"
#include "platform/movie/av_support.h"
#include "platform/vfw/vfw_codec.h"
#include "platform/vfw/vfw_internal.h"

namespace kelvo {

std::vector<uint8_t> VfwFormat::toBytes() const {
  std::vector<uint8_t> out(40 + extraData.size(), 0);
  uint8_t* p = out.data();
  writeLE32(p, static_cast<uint32_t>(formatSize()));
  writeLE32(p + 4, static_cast<uint32_t>(width));
  writeLE32(p + 8, static_cast<uint32_t>(height));
  writeLE16(p + 12, planes);
  writeLE16(p + 14, bitCount);
  std::memcpy(p + 16, compression.bytes, 4);
  writeLE32(p + 20, sizeImage);
  // pixels per metre, colours used and important stay 0
  if (!extraData.empty()) std::memcpy(p + 40, extraData.data(), extraData.size());
  return out;
}

bool VfwFormat::fromBytes(const uint8_t* data, size_t size, VfwFormat& out) {
  if (!data || size < 40) return false;
  VfwFormat f;
  const uint32_t declared = readLE32(data);
  f.width = static_cast<int32_t>(readLE32(data + 4));
  f.height = static_cast<int32_t>(readLE32(data + 8));
  f.planes = readLE16(data + 12);
  f.bitCount = readLE16(data + 14);
  f.compression = FourCC::fromBytes(data + 16);
  f.sizeImage = readLE32(data + 20);
  // Codec data is what follows the 40-byte header, as far as both the header and the chunk say.
  size_t end = size;
  if (declared >= 40 && declared < end) end = declared;
  f.extraData.assign(data + 40, data + end);
  out = std::move(f);
  return true;
}

VfwFormat rgb24Format(int width, int height) {
  VfwFormat f;
  f.width = width;
  f.height = height;
  f.bitCount = 24;
  f.sizeImage = static_cast<uint32_t>(width) * static_cast<uint32_t>(height < 0 ? -height : height) * 3u;
  return f;
}

namespace {

struct Entry {
  VfwEncoderInfo info;
  AVCodecID id;
};

const std::vector<Entry>& allEncoders() {
  static const std::vector<Entry> table = {
      {{FourCC("FFV1"), FourCC("FFV1"), "FFV1 (lossless)", true}, AV_CODEC_ID_FFV1},
      {{FourCC("HFYU"), FourCC("HFYU"), "HuffYUV (lossless)", true}, AV_CODEC_ID_HUFFYUV},
      {{FourCC("MJPG"), FourCC("MJPG"), "Motion JPEG", false}, AV_CODEC_ID_MJPEG},
      {{FourCC("dvsd"), FourCC("dvsd"), "DV (720x480 or 720x576)", false}, AV_CODEC_ID_DVVIDEO},
      {{FourCC(), FourCC(), "Full frames (uncompressed)", true}, AV_CODEC_ID_NONE},
  };
  return table;
}

uint32_t upper(FourCC f) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) {
    char c = f.bytes[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    v |= static_cast<uint32_t>(static_cast<uint8_t>(c)) << (8 * i);
  }
  return v;
}

const Entry* findEntry(FourCC handler) {
  for (const Entry& e : allEncoders()) {
    if (upper(e.info.handler) != upper(handler)) continue;
    if (e.id != AV_CODEC_ID_NONE && !avcodec_find_encoder(e.id)) return nullptr;
    return &e;
  }
  return nullptr;
}

}  // namespace

std::vector<VfwEncoderInfo> listAviEncoders() {
  std::vector<VfwEncoderInfo> out;
  for (const Entry& e : allEncoders())
    if (e.id == AV_CODEC_ID_NONE || avcodec_find_encoder(e.id)) out.push_back(e.info);
  return out;
}

const VfwEncoderInfo* findAviEncoder(FourCC handler) {
  const Entry* e = findEntry(handler);
  return e ? &e->info : nullptr;
}

AVCodecID aviEncoderCodec(FourCC handler) {
  const Entry* e = findEntry(handler);
  return e ? e->id : AV_CODEC_ID_NONE;
}

}  // namespace kelvo
