#include "containers/mpeg2/pes_header.h"

#include "core/byte_order.h"

namespace kelvo {
namespace {
bool parseMpeg1Fields(const uint8_t* p, size_t avail, PesHeader& out);
}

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
    return true;
  }
  return parseMpeg1Fields(p, avail, out);
}

namespace {

bool parseMpeg1Fields(const uint8_t* p, size_t avail, PesHeader& out) {
  // The MPEG-1 form (program streams of MPEG-1 systems): up to 16 stuffing bytes, an optional
  // buffer size, then a time stamp (0010), time stamps with a decoding stamp (0011) or the
  // marker 0x0F. Without these fields the payload starts behind the length.
  size_t at = 2;
  size_t stuffing = 0;
  while (at < avail && p[at] == 0xFF && stuffing < 16) {
    ++at;
    ++stuffing;
  }
  if (at < avail && (p[at] & 0xC0) == 0x40) at += 2;
  if (at >= avail) return stuffing == 0 && at == 2;
  size_t stamps = 0;
  if ((p[at] & 0xF0) == 0x20)
    stamps = 5;
  else if ((p[at] & 0xF0) == 0x30)
    stamps = 10;
  else if (p[at] == 0x0F)
    stamps = 1;
  else if (stuffing == 0 && at == 2)
    return true;  // no MPEG-1 fields: the payload follows
  else
    return false;
  if (at + stamps > avail) return false;
  if (stamps >= 5) {
    out.hasPts = true;
    out.pts33 = pesTimeStamp33(p + at);
    out.pts = static_cast<uint32_t>(out.pts33);
  }
  out.headerBytes = at + stamps;
  return true;
}

}  // namespace

}  // namespace kelvo
