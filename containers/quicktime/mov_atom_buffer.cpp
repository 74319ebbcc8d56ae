#include "containers/quicktime/mov_atom_buffer.h"

#include <algorithm>

#include "core/byte_order.h"

namespace kelvo {

size_t MovAtomBuffer::begin(FourCC type) {
  const size_t mark = bytes_.size();
  u32(0);
  fourcc(type);
  return mark;
}

size_t MovAtomBuffer::beginFull(FourCC type, uint8_t version, uint32_t flags) {
  const size_t mark = begin(type);
  u32((static_cast<uint32_t>(version) << 24) | (flags & 0xFFFFFF));
  return mark;
}

void MovAtomBuffer::end(size_t mark) {
  writeBE32(bytes_.data() + mark, static_cast<uint32_t>(bytes_.size() - mark));
}

void MovAtomBuffer::u16(uint16_t v) {
  u8(static_cast<uint8_t>(v >> 8));
  u8(static_cast<uint8_t>(v));
}

void MovAtomBuffer::u32(uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) u8(static_cast<uint8_t>(v >> shift));
}

void MovAtomBuffer::u64(uint64_t v) {
  u32(static_cast<uint32_t>(v >> 32));
  u32(static_cast<uint32_t>(v));
}

void MovAtomBuffer::bytes(const void* data, size_t n) {
  const auto* p = static_cast<const uint8_t*>(data);
  bytes_.insert(bytes_.end(), p, p + n);
}

void MovAtomBuffer::pascalString(const std::string& text, size_t maxLength, size_t padTo) {
  const size_t n = std::min({text.size(), maxLength, size_t{255}});
  u8(static_cast<uint8_t>(n));
  bytes(text.data(), n);
  if (padTo > n + 1) zeros(padTo - n - 1);
}

void MovAtomBuffer::unityMatrix() {
  const uint32_t m[9] = {0x00010000, 0, 0, 0, 0x00010000, 0, 0, 0, 0x40000000};
  for (uint32_t v : m) u32(v);
}

}  // namespace kelvo
