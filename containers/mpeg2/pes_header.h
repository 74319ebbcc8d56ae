// PES packet headers as the demultiplexer reads them (after the 00 00 01 prefix and the stream
// id): the 16-bit packet length; in the MPEG-2 form (the next byte's top two bits are 10) a flags
// byte and the header-data length; and the presentation time stamp when the flags say so. The
// MPEG-1 form of MPEG-1 program streams (stuffing, buffer size, time stamps) is read too, so its
// fields never reach the video decoder as payload.
//
// Time stamps count 1/90,000 s in 33 bits. The demultiplexer keeps them in 32 bits, as every
// use takes a difference of two stamps: the difference taken modulo 2^32 as a signed value is the
// same with or without the top bit, also across the wrap of the 33-bit counter.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kelvo {

struct PesHeader {
  uint16_t packetLength = 0;     // bytes behind the length field (0: unbounded, transport only)
  bool mpeg2Form = false;        // the MPEG-2 header fields are present (else the MPEG-1 form)
  uint8_t flags = 0;             // the MPEG-2 flags byte (0x80 and more: a time stamp follows)
  uint8_t headerDataLength = 0;  // bytes of optional fields behind the header-data length byte
  bool hasPts = false;           // a time stamp was read
  uint32_t pts = 0;              // its low 32 bits
  uint64_t pts33 = 0;            // all 33 bits
  size_t headerBytes = 0;        // bytes from the length field to the first payload byte
};

// The bytes of the length field and the MPEG-2 header fields that decide headerBytes.
inline constexpr size_t kPesFixedHeaderBytes = 5;  // length (2), flags bytes (2), data length (1)

// Parses the header whose length field is at p, with avail bytes readable there. False when
// fewer than headerBytes are readable, or when the header is longer than the packet length says
// (a length of 0 is taken as unbounded). A time stamp is taken only when the optional fields hold
// its five bytes.
bool parsePesHeader(const uint8_t* p, size_t avail, PesHeader& out);

// The 33-bit time stamp of five PES bytes: ((b0 & 0x0E) << 29) | ((w1 & 0xFFFE) << 14) | (w2 >> 1).
uint64_t pesTimeStamp33(const uint8_t* b);
// Its low 32 bits, as kept.
inline uint32_t pesTimeStamp(const uint8_t* b) { return static_cast<uint32_t>(pesTimeStamp33(b)); }

// a - b in time-stamp units, the 32-bit difference taken as signed.
inline int32_t ptsDifference(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b); }
// The same in milliseconds, truncated toward zero.
inline int32_t ptsDifferenceMs(uint32_t a, uint32_t b) { return ptsDifference(a, b) / 90; }

}  // namespace kelvo
