// The output file behind the AVI writer: large buffered appends at the end of the file and short
// patches anywhere before it, without per-byte system calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kelvo {

class AviOutputFile {
 public:
  // Opens path for reading and writing, created when absent and truncated. Null on failure.
  static std::unique_ptr<AviOutputFile> create(const std::string& path);
  ~AviOutputFile();
  AviOutputFile(const AviOutputFile&) = delete;
  AviOutputFile& operator=(const AviOutputFile&) = delete;

  // Appends bytes at the end. False when some bytes could not be written; the end moves on
  // regardless so that later positions stay where the layout puts them.
  bool append(const void* data, size_t size);
  // Appends size zero bytes.
  bool appendZeros(size_t size);
  // Overwrites bytes at pos, which lies before the end. False when the write failed.
  bool patch(int64_t pos, const void* data, size_t size);
  // Writes out the buffer, then closes the file. False when anything failed.
  bool close();
  // The logical end of the file: where the next append goes.
  int64_t position() const { return bufferStart_ + static_cast<int64_t>(buffer_.size()); }

 private:
  explicit AviOutputFile(int fd);
  bool flush();
  bool writeAt(int64_t pos, const uint8_t* data, size_t size);

  int fd_ = -1;
  int64_t bufferStart_ = 0;      // file position of buffer_[0]
  std::vector<uint8_t> buffer_;  // bytes appended but not yet written
};

}  // namespace kelvo
