#include "containers/avi/avi_writer_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kelvo {

namespace {
constexpr size_t kBufferCapacity = 4u << 20;  // appends are gathered into writes of this size
}

std::unique_ptr<AviOutputFile> AviOutputFile::create(const std::string& path) {
  if (path.empty()) return nullptr;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  return std::unique_ptr<AviOutputFile>(new AviOutputFile(fd));
}

AviOutputFile::AviOutputFile(int fd) : fd_(fd) { buffer_.reserve(kBufferCapacity); }

AviOutputFile::~AviOutputFile() { close(); }

bool AviOutputFile::writeAt(int64_t pos, const uint8_t* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::pwrite(fd_, data, size, static_cast<off_t>(pos));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
    pos += n;
  }
  return true;
}

bool AviOutputFile::flush() {
  if (buffer_.empty()) return true;
  bool ok = fd_ >= 0 && writeAt(bufferStart_, buffer_.data(), buffer_.size());
  bufferStart_ += static_cast<int64_t>(buffer_.size());
  buffer_.clear();
  return ok;
}

bool AviOutputFile::append(const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  bool ok = true;
  if (buffer_.size() + size > kBufferCapacity) ok = flush();
  if (size >= kBufferCapacity) {
    // A payload this large goes straight to the file.
    ok = (fd_ >= 0 && writeAt(bufferStart_, p, size)) && ok;
    bufferStart_ += static_cast<int64_t>(size);
    return ok;
  }
  buffer_.insert(buffer_.end(), p, p + size);
  return ok;
}

bool AviOutputFile::appendZeros(size_t size) {
  static const uint8_t zeros[65536] = {};
  bool ok = true;
  while (size > 0) {
    size_t n = std::min(size, sizeof zeros);
    ok = append(zeros, n) && ok;
    size -= n;
  }
  return ok;
}

bool AviOutputFile::patch(int64_t pos, const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  const int64_t end = pos + static_cast<int64_t>(size);
  if (pos < 0 || end > position()) return false;
  if (pos >= bufferStart_) {
    std::memcpy(buffer_.data() + (pos - bufferStart_), p, size);
    return true;
  }
  bool ok = true;
  if (end > bufferStart_) ok = flush();  // the patch straddles the buffer: write it out first
  return fd_ >= 0 && writeAt(pos, p, size) && ok;
}

bool AviOutputFile::close() {
  if (fd_ < 0) return true;
  bool ok = flush();
  ok = (::close(fd_) == 0) && ok;
  fd_ = -1;
  return ok;
}

}  // namespace kelvo
