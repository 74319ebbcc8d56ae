// Seeking to a numbered frame for the player: through the OpenDML super index and its standard
// index chunks when the video stream has one, else through the 'idx1' index of the first piece.
#include <algorithm>
#include <vector>

#include "containers/avi/avi_reader.h"
#include "core/byte_order.h"

namespace kelvo {
namespace {

constexpr FourCC kIdx1("idx1");
constexpr uint32_t kStandardIndexHeaderBytes = 32;  // id, size and the 24-byte header
constexpr uint32_t kIdx1EntryBytes = 16;
constexpr uint32_t kIdx1EntriesPerRead = 4096;

}  // namespace

int AviSource::seekAviFrame(uint32_t n) {
  seekPosition_ = -1;
  seekBytes_ = 0;
  if (!file_) return 0;
  if (superIndexCount_ > 0) return seekBySuperIndex(n);
  return seekByIdx1(n);
}

int AviSource::seekBySuperIndex(uint32_t n) {
  uint64_t first = 0;
  const AviSuperIndexEntry* entry = nullptr;
  for (uint32_t i = 0; i < superIndexCount_; ++i) {
    if (n < first + superIndex_[i].duration) {
      entry = &superIndex_[i];
      break;
    }
    first += superIndex_[i].duration;
  }
  if (entry == nullptr || entry->offset > static_cast<uint64_t>(fileSize_)) return 0;

  if (!seekTo(static_cast<int64_t>(entry->offset))) return 0;
  FourCC id, chunkId;
  uint32_t size = 0, entriesInUse = 0, reserved = 0;
  uint16_t longsPerEntry = 0;
  uint8_t types[2];
  uint64_t baseOffset = 0;
  if (!readFourCC(id) || !read32(size) || !read16(longsPerEntry) || !readBytes(types, 2) ||
      !read32(entriesInUse) || !readFourCC(chunkId) || !read64(baseOffset) || !read32(reserved))
    return 0;
  entriesInUse = std::min(entriesInUse, kAviMaxStandardIndex);
  const uint64_t k = n - first;
  // The entry must be in use and inside the chunk as its size states.
  if (k >= entriesInUse || 24 + 8 * (k + 1) > size) return 0;
  if (!seekTo(static_cast<int64_t>(entry->offset) + kStandardIndexHeaderBytes +
              static_cast<int64_t>(8 * k)))
    return 0;
  uint32_t offset = 0, bytes = 0;
  if (!read32(offset) || !read32(bytes)) return 0;
  const uint64_t payload = baseOffset + offset;
  if (payload > static_cast<uint64_t>(fileSize_)) return 0;
  if (!seekTo(static_cast<int64_t>(payload))) return 0;
  seekPosition_ = static_cast<int64_t>(payload);
  seekBytes_ = bytes & 0x7FFFFFFFu;  // bit 31 marks a frame that is not a key frame
  return 1;
}

// Finds 'idx1' behind the first 'movi' list, or else by walking chunk headers from the frame
// data on. The result is kept until the next open.
bool AviSource::findIdx1() {
  if (idx1Position_ >= 0) return true;
  if (idx1Missing_) return false;
  FourCC id;
  uint32_t size = 0;
  if (moviListBytes_ > 0 && seekTo(moviDataStart_ + moviListBytes_) && readFourCC(id) &&
      read32(size) && id == kIdx1) {
    idx1Position_ = position();
    idx1Size_ = size;
    return true;
  }
  if (seekTo(moviDataStart_)) {
    while (readFourCC(id) && read32(size)) {
      if (id == kIdx1) {
        idx1Position_ = position();
        idx1Size_ = size;
        return true;
      }
      if (!skip(size)) break;
      skipPad(size);
    }
  }
  idx1Missing_ = true;
  return false;
}

int AviSource::seekByIdx1(uint32_t n) {
  if (!findIdx1()) return 0;
  const int64_t available = std::max<int64_t>(0, fileSize_ - idx1Position_);
  const uint64_t total = std::min<int64_t>(idx1Size_, available) / kIdx1EntryBytes;
  std::vector<uint8_t> block;
  uint64_t videoSeen = 0;
  const uint8_t* found = nullptr;
  for (uint64_t done = 0; done < total && found == nullptr;) {
    const uint64_t count = std::min<uint64_t>(total - done, kIdx1EntriesPerRead);
    block.resize(count * kIdx1EntryBytes);
    if (!seekTo(idx1Position_ + static_cast<int64_t>(done * kIdx1EntryBytes)) ||
        !readBytes(block.data(), block.size()))
      break;
    for (uint64_t i = 0; i < count; ++i) {
      const uint8_t* e = block.data() + i * kIdx1EntryBytes;
      if (e[0] != '0' || e[1] != '0') continue;
      if (videoSeen++ == n) {
        found = e;
        break;
      }
    }
    done += count;
  }
  if (found == nullptr) {
    lastReachableFrame_ = n;
    return 0;
  }
  const FourCC entryId = FourCC::fromBytes(found);
  const int64_t chunk = moviDataStart_ - 4 + static_cast<int64_t>(readLE32(found + 8));
  FourCC id;
  uint32_t size = 0;
  // An entry that does not lead to its own chunk is not followed into other data.
  if (!seekTo(chunk) || !readFourCC(id) || !read32(size) || id != entryId) return 0;
  seekPosition_ = position();
  seekBytes_ = size;
  return 1;
}

int64_t AviSource::readCurrentAviFrame(uint8_t* buffer, size_t capacity) {
  if (!file_ || seekPosition_ < 0) return 0;
  if (seekBytes_ > capacity) return kAviFrameTooLarge;
  if (!seekTo(seekPosition_) || !readBytes(buffer, seekBytes_)) return kAviReadError;
  turnFrameBottomUp(buffer, seekBytes_);
  return seekBytes_;
}

}  // namespace kelvo
