#include "containers/mpeg2/pes_header.h"

#include "core/byte_order.h"

namespace kelvo {

uint64_t pesTimeStamp33(const uint8_t* b) {
  const uint64_t w1 = readBE16(b + 1);
  const uint64_t w2 = readBE16(b + 3);
  return (static_cast<uint64_t>(b[0] & 0x0E) << 29) | ((w1 & 0xFFFE) << 14) | (w2 >> 1);
}

bool parsePesHeader(const uint8_t* p, size_t avail, PesHeader& out) {
  out = PesHeader{};
  if (avail < 2) return false;
  out.packetLength = readBE16(p);
  out.headerBytes = 2;
  // The MPEG-2 form is told by its first flags byte; its fixed bytes must then all be readable.
  if (avail >= 3 && (p[2] & 0xC0) == 0x80) {
    if (avail < kPesFixedHeaderBytes) return false;
    out.mpeg2Form = true;
    out.flags = p[3];
    out.headerDataLength = p[4];
    out.headerBytes = kPesFixedHeaderBytes + out.headerDataLength;
    if (out.packetLength != 0 && out.headerBytes - 2 > out.packetLength) return false;
    if (avail < out.headerBytes) return false;
    if (out.flags >= 0x80 && out.headerDataLength >= 5) {
      out.hasPts = true;
      out.pts33 = pesTimeStamp33(p + kPesFixedHeaderBytes);
      out.pts = static_cast<uint32_t>(out.pts33);
    }
  }
  return true;
}

}  // namespace kelvo
