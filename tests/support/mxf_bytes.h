// Crafted MXF byte strings for tests: keys, BER lengths, KLV packets, local items, the picture
// and sound descriptors, DV-DIF frames with real header blocks, and whole P2-style files. Also
// the camera-key rewrite that turns an ffmpeg OP-Atom DV file into a clip the reader takes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kelvo::test {

// The key of a camera's clip-wrapped DV-DIF element.
inline constexpr uint8_t kCameraDvKey[16] = {0x06, 0x0E, 0x2B, 0x34, 0x01, 0x02, 0x01, 0x01,
                                             0x0D, 0x01, 0x03, 0x01, 0x18, 0x01, 0x02, 0x01};

// The 16 key bytes as a string.
std::string mxfKey(const uint8_t* key);
// A BER length: the short form below 0x80, else 0x80 | n and the n big-endian bytes (n the
// smallest count that holds v, or lengthBytes when given).
std::string berLength(uint64_t v, int lengthBytes = 0);
// key, BER length, value.
std::string klv(const uint8_t* key, const std::string& value, int lengthBytes = 0);
// key, the given BER length bytes, value: for packets whose length lies.
std::string klvWithLength(const uint8_t* key, const std::string& ber, const std::string& value);

// Big-endian numbers as bytes.
std::string be16(uint16_t v);
std::string be32(uint32_t v);
// One local item: tag, length, value.
std::string localItem(uint16_t tag, const std::string& value);

// The local items of a picture descriptor. duration < 0 leaves the duration out (as ffmpeg's
// writer does); aspectDen 0 leaves the aspect ratio out.
struct PictureItems {
  uint32_t width = 720;
  uint32_t storedHeight = 240;
  uint32_t rateNum = 30000, rateDen = 1001;
  int64_t duration = 10;
  uint32_t aspectNum = 4, aspectDen = 3;
};
std::string pictureDescriptorValue(const PictureItems& p);
// The local items of an AES3 sound descriptor; duration < 0 leaves it out.
std::string soundDescriptorValue(uint32_t rateNum, uint32_t rateDen, int64_t duration,
                                 uint32_t bits);

// One DV-DIF frame of frameBytes bytes: 12000-byte DIF sequences, each starting with a header
// block whose sequence and channel numbers follow the frame (channels of 10 or 12 sequences:
// 120000 bytes per channel for 525 lines, 144000 for 625), filled with seed-dependent bytes.
// When a timecode pack (5 bytes from id 0x13) is given it is put at its subcode place.
std::string difFrame(int64_t frameBytes, int seed, const std::string& timecodePack = "");

// A file: a partition-pack-like packet, a fill packet, the descriptor packet (picture or sound,
// given its value) and the essence packet with essence bytes.
std::string p2VideoFile(const std::string& descriptorValue, const std::string& essence);
std::string p2AudioFile(const std::string& descriptorValue, const std::string& essence);

// Rewrites the key of the first DV essence element of an ffmpeg OP-Atom file in place to the
// camera's clip-wrapped DV-DIF key. Returns false when the file holds no such element.
bool rewriteToCameraDvKey(std::string& file);
// The value of the first packet with the camera's DV-DIF key; empty when there is none.
std::string cameraDvEssence(const std::string& file);
// Where that value starts in file; npos when there is none.
size_t cameraDvEssenceOffset(const std::string& file);
// Where the value of the first clip-wrapped AES3 element starts in file; npos when there is none.
size_t cameraSoundEssenceOffset(const std::string& file);
// Turns an ffmpeg OP-Atom sound file into a camera's: its WAVE descriptor becomes an AES3
// descriptor stating the clip's edit rate and frame count, its element the clip-wrapped AES3
// element. False when the file holds no such descriptor and element.
bool rewriteToCameraSoundKeys(std::string& file, uint32_t rateNum, uint32_t rateDen,
                              int64_t frames);

}  // namespace kelvo::test
