// Byte builders for crafted MPEG-2 streams (transport packets, PES headers, program-stream
// packs) and a capture of the debug output.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "containers/mpeg2/mpeg2_debug.h"

namespace kelvo::test {

using Bytes = std::vector<uint8_t>;

inline void append(Bytes& b, const Bytes& more) {
  for (uint8_t v : more) b.push_back(v);
}

// The five PES bytes of a 33-bit time stamp (PTS-only marker bits '0010').
inline Bytes ptsBytes(uint64_t pts) {
  return {static_cast<uint8_t>(0x21 | ((pts >> 29) & 0x0E)), static_cast<uint8_t>(pts >> 22),
          static_cast<uint8_t>(0x01 | ((pts >> 14) & 0xFE)), static_cast<uint8_t>(pts >> 7),
          static_cast<uint8_t>(0x01 | ((pts << 1) & 0xFE))};
}

// A whole PES packet: prefix, id, length, the MPEG-2 header (with a time stamp when pts >= 0)
// and payload. length0 writes a length of 0 (unbounded, as transport streams may).
inline Bytes pesPacket(uint8_t id, const Bytes& payload, int64_t pts = -1, bool length0 = false) {
  Bytes opt = pts >= 0 ? ptsBytes(static_cast<uint64_t>(pts)) : Bytes{};
  Bytes b = {0,
             0,
             1,
             id,
             0,
             0,
             0x80,
             static_cast<uint8_t>(pts >= 0 ? 0x80 : 0),
             static_cast<uint8_t>(opt.size())};
  append(b, opt);
  append(b, payload);
  const size_t length = b.size() - 6;
  if (!length0) {
    b[4] = static_cast<uint8_t>(length >> 8);
    b[5] = static_cast<uint8_t>(length);
  }
  return b;
}

struct TsOptions {
  bool error = false;
  bool unitStart = false;
  int adaptationControl = 1;  // 0..3
  int adaptationLength = -1;  // -1: as needed to fill the packet (control 2 and 3)
  uint8_t adaptationFlags = 0;
  int continuity = 0;
};

// One 188-byte packet: header, adaptation field (stuffed with 0xFF), payload (padded with 0xFF
// when an adaptation field is there to take the rest; cut at the packet's end).
inline Bytes tsPacket(uint16_t pid, const Bytes& payload, const TsOptions& o = {}) {
  Bytes b = {
      0x47,
      static_cast<uint8_t>((o.error ? 0x80 : 0) | (o.unitStart ? 0x40 : 0) | ((pid >> 8) & 0x1F)),
      static_cast<uint8_t>(pid),
      static_cast<uint8_t>((o.adaptationControl << 4) | (o.continuity & 0x0F))};
  if (o.adaptationControl >= 2) {
    const size_t len = o.adaptationLength >= 0    ? static_cast<size_t>(o.adaptationLength)
                       : o.adaptationControl == 2 ? 183
                       : payload.size() >= 183    ? 0
                                                  : 183 - payload.size();
    b.push_back(static_cast<uint8_t>(len));
    if (len > 0) {
      b.push_back(o.adaptationFlags);
      for (size_t i = 1; i < len && b.size() < 188; ++i) b.push_back(0xFF);
    }
  }
  for (uint8_t v : payload) {
    if (b.size() >= 188) break;
    b.push_back(v);
  }
  while (b.size() < 188) b.push_back(0xFF);
  return b;
}

// Splits a PES packet over packets on pid; the first starts the unit. Short last pieces are
// put behind an adaptation field.
inline Bytes tsCarry(uint16_t pid, const Bytes& pes, int& continuity) {
  Bytes out;
  for (size_t at = 0; at < pes.size();) {
    const size_t n = std::min<size_t>(184, pes.size() - at);
    TsOptions o;
    o.unitStart = at == 0;
    o.continuity = continuity++;
    if (n < 184) {
      o.adaptationControl = 3;
      o.adaptationLength = static_cast<int>(183 - n);
    }
    append(out, tsPacket(pid, Bytes(pes.begin() + at, pes.begin() + at + n), o));
    at += n;
  }
  return out;
}

// Collects the MPEG-2 debug lines while it lives.
class DebugCapture {
 public:
  DebugCapture() { setMpeg2DebugOutput(&take, this); }
  ~DebugCapture() { setMpeg2DebugOutput(nullptr, nullptr); }
  DebugCapture(const DebugCapture&) = delete;
  DebugCapture& operator=(const DebugCapture&) = delete;
  std::vector<std::string> lines;
  int count(std::string_view line) const {
    int n = 0;
    for (const auto& l : lines) n += l == line;
    return n;
  }

 private:
  static void take(std::string_view line, void* self) {
    static_cast<DebugCapture*>(self)->lines.emplace_back(line);
  }
};

}  // namespace kelvo::test
