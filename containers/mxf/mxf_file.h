// One MXF file opened for reading only, read by position.
//
// Every read names its position and size; a read that would pass the end of the file fails
// without touching the file, so no position or length taken from the file is used before it
// has been checked against the file's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kelvo {

class MxfFile {
 public:
  MxfFile() = default;
  ~MxfFile() { close(); }
  MxfFile(const MxfFile&) = delete;
  MxfFile& operator=(const MxfFile&) = delete;
  MxfFile(MxfFile&& other) noexcept;
  MxfFile& operator=(MxfFile&& other) noexcept;

  // Opens path read-only when it is a regular file (never a folder, pipe or device) and notes
  // its size. Closes whatever was open before. Returns false when it cannot be opened.
  bool open(const std::string& path);
  void close();
  bool isOpen() const { return fd_ >= 0; }
  // Size of the file when it was opened.
  int64_t size() const { return size_; }
  // Bytes from position to the end of the file (0 when position is outside it).
  int64_t bytesFrom(int64_t position) const;
  // Reads exactly size bytes at position. False when any of them lies outside the file or the
  // read comes up short.
  bool readAt(int64_t position, void* data, size_t size) const;

 private:
  int fd_ = -1;
  int64_t size_ = 0;
};

}  // namespace kelvo
