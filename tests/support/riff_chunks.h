// A chunk tree of RIFF bytes, for tests that check a written layout chunk by chunk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelvo::test {

struct RiffChunk {
  std::string id;                  // chunk id (four characters)
  std::string listType;            // form or list type of a RIFF or LIST chunk, else empty
  uint64_t offset = 0;             // file position of the chunk header
  uint32_t size = 0;               // size field
  std::vector<RiffChunk> children; // chunks inside a RIFF or LIST chunk

  uint64_t payload() const { return offset + 8; }  // file position of the payload
  // The first child with this id (and list type, when given); null when there is none.
  const RiffChunk* find(const std::string& childId, const std::string& type = "") const;
};

// Parses chunks from begin to end; a pad byte follows odd sizes only when padOddSizes is set. A
// chunk running past end stops the parse and is kept with no children; truncated is then set.
std::vector<RiffChunk> parseRiffChunks(const std::string& bytes, uint64_t begin, uint64_t end,
                                       bool* truncated = nullptr, bool padOddSizes = false);

// Little-endian numbers at a byte position of a string.
uint16_t le16At(const std::string& bytes, uint64_t pos);
uint32_t le32At(const std::string& bytes, uint64_t pos);
uint64_t le64At(const std::string& bytes, uint64_t pos);

}  // namespace kelvo::test
