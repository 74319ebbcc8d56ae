// The readers work on paths: an in-memory file stands in for a file on disk, rewritten with each
// input.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace kelvo::fuzz {

// The path of this process's in-memory input file (made on first use), or empty.
inline const std::string& inputPath() {
  static const std::string path = [] {
    const int fd = memfd_create("fuzz-input", 0);
    return fd < 0 ? std::string() : "/proc/self/fd/" + std::to_string(fd);
  }();
  return path;
}

// Makes the input file hold exactly these bytes.
inline bool writeInput(const uint8_t* data, size_t size) {
  const std::string& path = inputPath();
  if (path.empty()) return false;
  const int fd = std::stoi(path.substr(path.rfind('/') + 1));
  if (ftruncate(fd, 0) != 0) return false;
  size_t done = 0;
  while (done < size) {
    const ssize_t n = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace kelvo::fuzz
