// Shared pieces of the AVI reader tests: small crafted clips written to a scratch folder.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "containers/avi/avi_reader.h"
#include "tests/support/avi_bytes.h"
#include "tests/support/temp_dir.h"

namespace kelvo::test {

// A clip of n small frames (sizes 40 + 4i) with an audio chunk before each.
inline AviSpec smallClip(int n, int audioBytes = 16) {
  AviSpec desc;
  for (int i = 0; i < n; ++i) {
    desc.frames.push_back(patternBytes(40 + 4 * i, i));
    desc.audio.push_back(audioBytes > 0 ? patternBytes(audioBytes, 100 + i) : std::string());
  }
  return desc;
}

// Keeps every audio chunk handed on; refuses from the refuseFrom-th chunk on (0-based).
struct CollectingAudio : AviAudioSink {
  std::vector<std::string> ids;
  std::vector<std::string> chunks;
  int refuseFrom = -1;
  bool audioChunk(FourCC id, const uint8_t* data, size_t size) override {
    if (refuseFrom >= 0 && static_cast<int>(chunks.size()) >= refuseFrom) return false;
    ids.push_back(id.str());
    chunks.emplace_back(reinterpret_cast<const char*>(data), size);
    return true;
  }
};

// Reads one frame as a string; the result code goes to *code.
inline std::string readFrame(AviSource& src, int64_t* code, AviAudioSink* audio = nullptr,
                             size_t capacity = 1 << 20) {
  std::vector<uint8_t> buf(capacity);
  const int64_t r = src.readAviFrame(buf.data(), capacity, audio);
  *code = r;
  return r > 0 ? std::string(reinterpret_cast<const char*>(buf.data()), static_cast<size_t>(r))
               : std::string();
}

// A file in a scratch folder.
struct AviFile {
  TempDir dir;
  std::string path;
  explicit AviFile(const std::string& bytes, const std::string& name = "clip.avi")
      : path(dir.file(name)) {
    writeFile(path, bytes);
  }
};

}  // namespace kelvo::test
