// The file behind the movie writer: buffered appends at the end and short patches before it.
// A failed write is remembered, so the movie is never reported finished after one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kelvo {

class MovOutputFile {
 public:
  // Opens path for writing, created when absent and truncated. Null on failure.
  static std::unique_ptr<MovOutputFile> create(const std::string& path);
  ~MovOutputFile();
  MovOutputFile(const MovOutputFile&) = delete;
  MovOutputFile& operator=(const MovOutputFile&) = delete;

  // Appends bytes at the end. False when they could not be written; the end moves on regardless.
  bool append(const void* data, size_t size);
  // Overwrites bytes at pos, which lies before the end. False when the write failed.
  bool patch(int64_t pos, const void* data, size_t size);
  // Writes out the buffer and closes the file. False when this or any earlier write failed.
  bool close();
  // Where the next append goes.
  int64_t position() const { return bufferStart_ + static_cast<int64_t>(buffer_.size()); }
  // False once any write has failed.
  bool good() const { return good_; }

 private:
  explicit MovOutputFile(int fd);
  bool flush();
  bool writeAt(int64_t pos, const uint8_t* data, size_t size);

  int fd_ = -1;
  bool good_ = true;
  int64_t bufferStart_ = 0;      // file position of buffer_[0]
  std::vector<uint8_t> buffer_;  // bytes appended but not yet written
};

}  // namespace kelvo
