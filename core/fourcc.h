// Four-character codes, compared byte for byte ('dvc ', 'dvsd', '00db', '01wb').
#pragma once

#include <cstdint>
#include <string>

namespace kelvo {

// A FourCC held as the four bytes in file order; value() packs them little-endian,
// so a FourCC read from an AVI file compares equal to one written as a literal.
struct FourCC {
  char bytes[4] = {0, 0, 0, 0};

  constexpr FourCC() = default;
  constexpr FourCC(const char (&s)[5]) : bytes{s[0], s[1], s[2], s[3]} {}
  constexpr FourCC(char a, char b, char c, char d) : bytes{a, b, c, d} {}

  static constexpr FourCC fromLE(uint32_t v) {
    return FourCC(static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff),
                  static_cast<char>((v >> 16) & 0xff), static_cast<char>((v >> 24) & 0xff));
  }
  static FourCC fromBytes(const uint8_t* p) {
    return FourCC(static_cast<char>(p[0]), static_cast<char>(p[1]), static_cast<char>(p[2]),
                  static_cast<char>(p[3]));
  }
  constexpr uint32_t value() const {
    return static_cast<uint32_t>(static_cast<uint8_t>(bytes[0])) |
           (static_cast<uint32_t>(static_cast<uint8_t>(bytes[1])) << 8) |
           (static_cast<uint32_t>(static_cast<uint8_t>(bytes[2])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(bytes[3])) << 24);
  }
  constexpr bool isZero() const { return value() == 0; }
  std::string str() const { return std::string(bytes, 4); }

  friend constexpr bool operator==(const FourCC& a, const FourCC& b) { return a.value() == b.value(); }
  friend constexpr bool operator!=(const FourCC& a, const FourCC& b) { return !(a == b); }
};

}  // namespace kelvo
