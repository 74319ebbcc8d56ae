// The file behind a writer of our own (AVI, QuickTime): large buffered appends at the end of the
// file and short patches anywhere before it, without per-byte system calls. A failed write is
// remembered, so a writer never reports a file finished after one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kelvo {

class OutputFile {
 public:
  // Opens path for writing, created when absent and truncated. Null on failure.
  static std::unique_ptr<OutputFile> create(const std::string& path);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Appends bytes at the end. False when this or an earlier write failed; the end moves on
  // regardless so that later positions stay where the layout puts them.
  bool append(const void* data, size_t size);
  // Appends size zero bytes.
  bool appendZeros(size_t size);
  // Overwrites bytes at pos, which lies before the end. False when the write failed.
  bool patch(int64_t pos, const void* data, size_t size);
  // Writes out the buffer and closes the file. False when this or any earlier write failed.
  bool close();
  // The logical end of the file: where the next append goes.
  int64_t position() const { return bufferStart_ + static_cast<int64_t>(buffer_.size()); }
  // False once any write has failed.
  bool good() const { return good_; }

 private:
  explicit OutputFile(int fd);
  void flush();
  bool writeAt(int64_t pos, const uint8_t* data, size_t size);

  int fd_ = -1;
  bool good_ = true;
  int64_t bufferStart_ = 0;      // file position of buffer_[0]
  std::vector<uint8_t> buffer_;  // bytes appended but not yet written
};

}  // namespace kelvo
