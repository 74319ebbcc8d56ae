#include "tests/support/riff_chunks.h"

namespace kelvo::test {

const RiffChunk* RiffChunk::find(const std::string& childId, const std::string& type) const {
  for (const RiffChunk& c : children)
    if (c.id == childId && (type.empty() || c.listType == type)) return &c;
  return nullptr;
}

uint16_t le16At(const std::string& b, uint64_t pos) {
  if (pos + 2 > b.size()) return 0;
  return static_cast<uint16_t>(static_cast<uint8_t>(b[pos]) |
                               (static_cast<uint8_t>(b[pos + 1]) << 8));
}

uint32_t le32At(const std::string& b, uint64_t pos) {
  if (pos + 4 > b.size()) return 0;
  return static_cast<uint32_t>(le16At(b, pos)) | (static_cast<uint32_t>(le16At(b, pos + 2)) << 16);
}

uint64_t le64At(const std::string& b, uint64_t pos) {
  return static_cast<uint64_t>(le32At(b, pos)) | (static_cast<uint64_t>(le32At(b, pos + 4)) << 32);
}

std::vector<RiffChunk> parseRiffChunks(const std::string& bytes, uint64_t begin, uint64_t end,
                                       bool* truncated, bool padOddSizes) {
  std::vector<RiffChunk> chunks;
  if (end > bytes.size()) end = bytes.size();
  uint64_t pos = begin;
  while (pos + 8 <= end) {
    RiffChunk c;
    c.id = bytes.substr(pos, 4);
    c.offset = pos;
    c.size = le32At(bytes, pos + 4);
    const uint64_t next = pos + 8 + c.size;
    if (next > end) {
      if (truncated) *truncated = true;
      chunks.push_back(c);
      break;
    }
    if ((c.id == "RIFF" || c.id == "LIST") && c.size >= 4) {
      c.listType = bytes.substr(pos + 8, 4);
      c.children = parseRiffChunks(bytes, pos + 12, next, truncated, padOddSizes);
    }
    chunks.push_back(std::move(c));
    pos = next + (padOddSizes ? (next - pos) % 2 : 0);
  }
  return chunks;
}

}  // namespace kelvo::test
