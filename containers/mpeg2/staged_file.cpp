#include "containers/mpeg2/staged_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kelvo {
namespace {

std::atomic<unsigned> g_nextNumber{1};
constexpr int kNameAttempts = 1000;
constexpr size_t kBufferBytes = 256 * 1024;

bool writeAll(int fd, const uint8_t* p, size_t n, int& error) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return false;
    }
    if (w == 0) {
      error = ENOSPC;
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

}  // namespace

int StagedFile::open(const std::string& path) {
  drop();
  error_ = 0;
  size_ = 0;
  int error = EEXIST;
  for (int attempt = 0; attempt < kNameAttempts && error == EEXIST; ++attempt) {
    std::string staging = path + ".part-" + std::to_string(::getpid()) + "-" +
                          std::to_string(g_nextNumber.fetch_add(1, std::memory_order_relaxed));
    const int fd = ::open(staging.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      fd_ = fd;
      path_ = path;
      stagingPath_ = std::move(staging);
      buffer_.reserve(kBufferBytes);
      return 0;
    }
    error = errno;
  }
  return error;
}

void StagedFile::fail(int error) {
  if (error_ == 0) error_ = error;
}

bool StagedFile::flush() {
  if (buffer_.empty() || error_ != 0) return error_ == 0;
  int error = 0;
  if (!writeAll(fd_, buffer_.data(), buffer_.size(), error)) fail(error);
  buffer_.clear();
  return error_ == 0;
}

void StagedFile::append(const void* data, size_t size) {
  if (fd_ < 0 || error_ != 0 || size == 0) return;
  const auto* p = static_cast<const uint8_t*>(data);
  size_ += size;
  if (buffer_.size() + size > kBufferBytes && !flush()) return;
  if (size >= kBufferBytes) {
    int error = 0;
    if (!writeAll(fd_, p, size, error)) fail(error);
    return;
  }
  buffer_.insert(buffer_.end(), p, p + size);
}

void StagedFile::patch(uint64_t offset, const void* data, size_t size) {
  if (fd_ < 0 || error_ != 0) return;
  if (offset + size > size_) return fail(EINVAL);
  if (!flush()) return;
  const auto* p = static_cast<const uint8_t*>(data);
  while (size > 0) {
    const ssize_t w = ::pwrite(fd_, p, size, static_cast<off_t>(offset));
    if (w <= 0) {
      if (w < 0 && errno == EINTR) continue;
      return fail(w < 0 ? errno : ENOSPC);
    }
    p += w;
    size -= static_cast<size_t>(w);
    offset += static_cast<uint64_t>(w);
  }
}

int StagedFile::commit(bool* replaced) {
  if (fd_ < 0) return EBADF;
  flush();
  // A full disk may only show when the data reaches it.
  if (error_ == 0 && ::fsync(fd_) != 0 && errno != EINVAL) fail(errno);
  if (::close(fd_) != 0 && error_ == 0) fail(errno);
  fd_ = -1;
  if (error_ == 0) {
    struct stat st;
    const bool existed = ::lstat(path_.c_str(), &st) == 0;
    if (::rename(stagingPath_.c_str(), path_.c_str()) == 0) {
      stagingPath_.clear();
      buffer_ = {};
      if (replaced != nullptr) *replaced = existed;
      return 0;
    }
    fail(errno);
  }
  const int error = error_;
  drop();
  error_ = error;
  return error;
}

void StagedFile::drop() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!stagingPath_.empty()) ::unlink(stagingPath_.c_str());
  stagingPath_.clear();
  buffer_ = {};
}

}  // namespace kelvo
