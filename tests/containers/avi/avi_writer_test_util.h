// Shared pieces of the AVI writer tests: tiny frames, a clip writer and the parsed file.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "containers/avi/avi_writer.h"
#include "core/messages.h"
#include "tests/support/riff_chunks.h"
#include "tests/support/temp_dir.h"

namespace kelvo::test {

// Content of frame n of a clip: every byte differs from the frame before.
inline std::vector<uint8_t> tinyFrame(uint32_t n, uint32_t size = 48) {
  std::vector<uint8_t> f(size);
  for (uint32_t i = 0; i < size; ++i) f[i] = static_cast<uint8_t>(n * 7 + i);
  return f;
}

// Content of audio block n: size bytes.
inline std::vector<uint8_t> audioBlock(uint32_t n, uint32_t size) {
  std::vector<uint8_t> a(size);
  for (uint32_t i = 0; i < size; ++i) a[i] = static_cast<uint8_t>(n + 3 * i);
  return a;
}

// Installs a recording sink for the test's lifetime.
struct SinkScope {
  RecordingSink sink;
  SinkScope() { installMessageSink(&sink); }
  ~SinkScope() { installMessageSink(nullptr); }
  int errors() const {
    int n = 0;
    for (const auto& e : sink.entries) n += e.isError ? 1 : 0;
    return n;
  }
};

// A written file and its chunk tree.
struct ParsedAvi {
  std::string bytes;
  std::vector<RiffChunk> top;
  bool truncated = false;

  explicit ParsedAvi(const std::string& path) : bytes(readFile(path)) {
    top = parseRiffChunks(bytes, 0, bytes.size(), &truncated, /*padOddSizes=*/true);
  }
  uint32_t u32(uint64_t pos) const { return le32At(bytes, pos); }
  uint16_t u16(uint64_t pos) const { return le16At(bytes, pos); }
  uint64_t u64(uint64_t pos) const { return le64At(bytes, pos); }
  std::string text(uint64_t pos, size_t n) const { return bytes.substr(pos, n); }

  const RiffChunk& hdrl() const { return *top.at(0).find("LIST", "hdrl"); }
  // The n-th strl list of the header (0 video, 1 audio).
  const RiffChunk& strl(int n) const {
    for (const RiffChunk& c : hdrl().children)
      if (c.id == "LIST" && c.listType == "strl" && n-- == 0) return c;
    throw std::runtime_error("no strl");
  }
  // The movi list of piece n.
  const RiffChunk& movi(size_t piece) const { return *top.at(piece).find("LIST", "movi"); }
};

}  // namespace kelvo::test
