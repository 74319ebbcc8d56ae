// Shared pieces of the MXF reader tests: crafted clips in a scratch folder, a message recorder
// and frame reads as strings.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "containers/mxf/mxf_reader.h"
#include "core/messages.h"
#include "options/processing_options.h"
#include "tests/support/mxf_bytes.h"
#include "tests/support/temp_dir.h"

namespace kelvo::test {

// Records every message while it lives.
struct MessageScope {
  RecordingSink sink;
  MessageScope() { installMessageSink(&sink); }
  ~MessageScope() { installMessageSink(nullptr); }
  // The texts shown, in order.
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const auto& e : sink.entries) out.push_back(e.text);
    return out;
  }
};

// Files in a scratch folder.
struct MxfFiles {
  TempDir dir;
  std::string put(const std::string& name, const std::string& bytes) {
    const std::string path = dir.file(name);
    writeFile(path, bytes);
    return path;
  }
};

// A 720 x 480 clip of n DV25 frames with the duration stated.
inline std::string ntscClip(int frames, int64_t duration, std::string* essenceOut = nullptr) {
  std::string essence;
  for (int i = 0; i < frames; ++i) essence += difFrame(120000, i);
  if (essenceOut != nullptr) *essenceOut = essence;
  PictureItems p;
  p.duration = duration;
  return p2VideoFile(pictureDescriptorValue(p), essence);
}

// Reads frame n (or the next frame when n < 0) as a string; the result goes to *code.
inline std::string readFrameText(MxfSource& src, int64_t n, int64_t* code,
                                 size_t capacity = 600000) {
  std::vector<uint8_t> buf(capacity);
  const ProcessingOptions options;
  const int64_t r = n < 0 ? readNextMxfFrame(src, options, buf.data(), capacity)
                          : readMxfFrame(src, n, buf.data(), capacity);
  *code = r;
  return r > 0 ? std::string(reinterpret_cast<const char*>(buf.data()), static_cast<size_t>(r))
               : std::string();
}

}  // namespace kelvo::test
