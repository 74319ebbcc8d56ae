#include "containers/mxf/mxf_file.h"

#include <unistd.h>

#include <cerrno>
#include <utility>

#include "core/read_only_file.h"

namespace kelvo {

MxfFile::MxfFile(MxfFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(std::exchange(other.size_, 0)) {}

MxfFile& MxfFile::operator=(MxfFile&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

bool MxfFile::open(const std::string& path) {
  close();
  int64_t size = 0;
  const int fd = openRegularFileForReading(path, size);
  if (fd < 0) return false;
  fd_ = fd;
  size_ = size;
  return true;
}

void MxfFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  size_ = 0;
}

int64_t MxfFile::bytesFrom(int64_t position) const {
  if (position < 0 || position >= size_) return 0;
  return size_ - position;
}

bool MxfFile::readAt(int64_t position, void* data, size_t size) const {
  if (fd_ < 0 || position < 0) return false;
  if (size == 0) return true;
  if (static_cast<uint64_t>(size) > static_cast<uint64_t>(bytesFrom(position))) return false;
  auto* out = static_cast<unsigned char*>(data);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd_, out + done, size - done,
                              static_cast<off_t>(position) + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace kelvo
