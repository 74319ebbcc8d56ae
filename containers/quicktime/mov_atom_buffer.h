// Builds QuickTime atoms in memory: big-endian numbers, fixed-point values and nested atoms
// whose sizes are filled in when they are closed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/fourcc.h"

namespace kelvo {

class MovAtomBuffer {
 public:
  // Starts an atom of the given type; returns the mark that end() takes.
  size_t begin(FourCC type);
  // Starts a full atom: type, then a version byte and 24 bits of flags.
  size_t beginFull(FourCC type, uint8_t version, uint32_t flags);
  // Closes the atom started at mark by writing its size.
  void end(size_t mark);

  void u8(uint8_t v) { bytes_.push_back(v); }
  void u16(uint16_t v);
  void u32(uint32_t v);
  void u64(uint64_t v);
  void fourcc(FourCC v) { bytes(v.bytes, 4); }
  // 16.16 and 8.8 fixed-point values of a whole number.
  void fixed32(int32_t whole) { u32(static_cast<uint32_t>(whole) << 16); }
  void fixed16(int16_t whole) { u16(static_cast<uint16_t>(whole << 8)); }
  void zeros(size_t n) { bytes_.insert(bytes_.end(), n, 0); }
  void bytes(const void* data, size_t n);
  // A length byte and the text, cut to maxLength bytes; padded with zeros to padTo bytes.
  void pascalString(const std::string& text, size_t maxLength, size_t padTo = 0);
  // The identity transformation matrix of track and movie headers.
  void unityMatrix();

  const std::vector<uint8_t>& data() const { return bytes_; }
  size_t size() const { return bytes_.size(); }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace kelvo
