// The byte-level pieces of an MXF file: KLV keys, BER-encoded lengths and the local items of a
// descriptor set. Pure functions on byte arrays, so each can be checked on crafted bytes.
//
// All MXF numbers are big-endian.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kelvo {

inline constexpr size_t kMxfKeyBytes = 16;
// A BER length takes one byte and at most 16 more.
inline constexpr size_t kMxfMaxBerBytes = 17;

using MxfKey = uint8_t[kMxfKeyBytes];

// CDCI picture essence descriptor (a local set).
inline constexpr uint8_t kMxfCdciDescriptorKey[kMxfKeyBytes] = {
    0x06, 0x0E, 0x2B, 0x34, 0x02, 0x53, 0x01, 0x01, 0x0D, 0x01, 0x01, 0x01, 0x01, 0x01, 0x28, 0x00};
// AES3 audio essence descriptor (a local set); it makes the file an audio file.
inline constexpr uint8_t kMxfAes3DescriptorKey[kMxfKeyBytes] = {
    0x06, 0x0E, 0x2B, 0x34, 0x02, 0x53, 0x01, 0x01, 0x0D, 0x01, 0x01, 0x01, 0x01, 0x01, 0x47, 0x00};
// Clip-wrapped DV-DIF compound essence element: the whole video essence in one value.
inline constexpr uint8_t kMxfDvDifClipKey[kMxfKeyBytes] = {
    0x06, 0x0E, 0x2B, 0x34, 0x01, 0x02, 0x01, 0x01, 0x0D, 0x01, 0x03, 0x01, 0x18, 0x01, 0x02, 0x01};
// Clip-wrapped AES3 sound essence element: the whole sound of one channel in one value.
inline constexpr uint8_t kMxfAes3ClipKey[kMxfKeyBytes] = {
    0x06, 0x0E, 0x2B, 0x34, 0x01, 0x02, 0x01, 0x01, 0x0D, 0x01, 0x03, 0x01, 0x16, 0x01, 0x04, 0x01};

// The fixed texts of the two BER length failures.
inline constexpr const char* kMxfBerTooLongText = "BER length exceeds maximum bytes ";
inline constexpr const char* kMxfBerIncompleteText = "Incomplete BER length in file ";

// A key starts with the SMPTE universal-label prefix 06 0E; anything else ends a walk.
bool isValidMxfKey(const uint8_t* key);
// The 16 bytes of a and b are equal.
bool sameMxfKey(const uint8_t* a, const uint8_t* b);

enum class BerStatus {
  kOk,          // length and bytesUsed are set
  kTooLong,     // the first byte announces more than 16 length bytes
  kIncomplete,  // fewer bytes available than the first byte announces (or none at all)
};

// Decodes the BER length at p, of which available bytes are readable. bytesUsed counts the
// first byte and the length bytes. A long-form length is taken big-endian; one that does not
// fit 64 bits (more than eight significant bytes) saturates to UINT64_MAX, which no file holds.
BerStatus decodeBerLength(const uint8_t* p, size_t available, uint64_t& length, size_t& bytesUsed);

// What the local items of a descriptor state. Fields stay at their defaults when the item is
// absent, too short for its words, or runs past the end of the set.
struct MxfDescriptor {
  bool hasRate = false;
  float rate = 0.0f;          // sample rate 0x3001: word0 / word1 (0 when word1 is 0)
  int framesPerSecond = 0;    // rate + 0.5, truncated
  int64_t duration = 0;       // container duration 0x3002 in edit units; 0 when absent
  uint32_t storedHeight = 0;  // 0x3202; P2 pictures of 720 lines wide store one field
  uint32_t storedWidth = 0;   // 0x3203
  bool hasAspect = false;
  float aspect = 0.0f;            // aspect ratio 0x320E: word0 / word1 (1.0 when word1 is 0)
  uint32_t quantizationBits = 0;  // 0x3D01, bits per audio sample
};

// Parses the local items (tag u16, length u16, value) of a descriptor value of size bytes into
// d. Items the reader does not use are passed over; an item that runs past the end stops the
// parse.
void parseMxfLocalItems(const uint8_t* p, size_t size, MxfDescriptor& d);

}  // namespace kelvo
