// An output file that appears under its name only when it is whole: the bytes go to a hidden
// file beside it ("<name>.part-<pid>-<n>", made with O_EXCL), and commit() renames that over the
// name. A file that is dropped, or whose writes failed, is removed and the name is left as it
// was. Writes go through a small buffer; pwrite patches bytes already written (headers).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kelvo {

class StagedFile {
 public:
  StagedFile() = default;
  ~StagedFile() { drop(); }
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  // Starts a new file to become path. Returns 0 or the errno of the failure.
  int open(const std::string& path);
  bool isOpen() const { return fd_ >= 0; }
  // False once any write has failed (the file can then only be dropped).
  bool ok() const { return error_ == 0; }
  int error() const { return error_; }
  const std::string& path() const { return path_; }
  // Bytes appended so far.
  uint64_t size() const { return size_; }

  void append(const void* data, size_t size);
  // Overwrites bytes at offset, which must lie in what was appended.
  void patch(uint64_t offset, const void* data, size_t size);
  // Flushes, closes and renames the file to its name. On success returns 0 and tells in
  // replaced whether a file of that name was there before (it is replaced); on failure the
  // partial file is removed and the errno is returned.
  int commit(bool* replaced = nullptr);
  // Removes the partial file.
  void drop();

 private:
  bool flush();
  void fail(int error);

  int fd_ = -1;
  int error_ = 0;
  uint64_t size_ = 0;
  std::string path_;
  std::string stagingPath_;
  std::vector<uint8_t> buffer_;
};

}  // namespace kelvo
