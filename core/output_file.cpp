#include "core/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kelvo {

namespace {
constexpr size_t kBufferCapacity = 4u << 20;  // appends are gathered into writes of this size
}

std::unique_ptr<OutputFile> OutputFile::create(const std::string& path) {
  if (path.empty()) return nullptr;
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  return std::unique_ptr<OutputFile>(new OutputFile(fd));
}

OutputFile::OutputFile(int fd) : fd_(fd) { buffer_.reserve(kBufferCapacity); }

OutputFile::~OutputFile() { close(); }

bool OutputFile::writeAt(int64_t pos, const uint8_t* data, size_t size) {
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

void OutputFile::flush() {
  if (buffer_.empty()) return;
  if (fd_ < 0 || !writeAt(bufferStart_, buffer_.data(), buffer_.size())) good_ = false;
  bufferStart_ += static_cast<int64_t>(buffer_.size());
  buffer_.clear();
}

bool OutputFile::append(const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  if (buffer_.size() + size > kBufferCapacity) flush();
  if (size >= kBufferCapacity) {
    // A payload this large goes straight to the file.
    if (fd_ < 0 || !writeAt(bufferStart_, p, size)) good_ = false;
    bufferStart_ += static_cast<int64_t>(size);
    return good_;
  }
  buffer_.insert(buffer_.end(), p, p + size);
  return good_;
}

bool OutputFile::appendZeros(size_t size) {
  static const uint8_t zeros[65536] = {};
  while (size > 0) {
    const size_t n = std::min(size, sizeof zeros);
    append(zeros, n);
    size -= n;
  }
  return good_;
}

bool OutputFile::patch(int64_t pos, const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  const int64_t end = pos + static_cast<int64_t>(size);
  if (pos < 0 || end > position()) return good_ = false;
  if (pos >= bufferStart_) {
    std::memcpy(buffer_.data() + (pos - bufferStart_), p, size);
    return good_;
  }
  if (end > bufferStart_) flush();  // the patch straddles the buffer: write it out first
  if (fd_ < 0 || !writeAt(pos, p, size)) good_ = false;
  return good_;
}

bool OutputFile::close() {
  if (fd_ < 0) return good_;
  flush();
  if (::close(fd_) != 0) good_ = false;
  fd_ = -1;
  return good_;
}

}  // namespace kelvo
