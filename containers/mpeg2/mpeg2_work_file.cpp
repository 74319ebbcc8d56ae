#include "containers/mpeg2/mpeg2_work_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace kelvo {
namespace {

// Numbers this process's work files; never reused.
std::atomic<unsigned> g_nextNumber{1};
// Taken names stepped over before giving up (files of an earlier process with the same id).
constexpr int kNameAttempts = 1000;

}  // namespace

Mpeg2WorkFile& Mpeg2WorkFile::operator=(Mpeg2WorkFile&& other) noexcept {
  if (this != &other) {
    remove();
    path_ = std::move(other.path_);
    other.path_.clear();
  }
  return *this;
}

int Mpeg2WorkFile::create(std::string_view folder, std::string_view stem,
                          std::string_view extension) {
  remove();
  const std::string prefix =
      std::string(folder) + std::string(stem) + "-" + std::to_string(::getpid()) + "-";
  int error = EEXIST;
  for (int attempt = 0; attempt < kNameAttempts && error == EEXIST; ++attempt) {
    const unsigned n = g_nextNumber.fetch_add(1, std::memory_order_relaxed);
    std::string path = prefix + std::to_string(n) + std::string(extension);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      path_ = std::move(path);
      return 0;
    }
    error = errno;
  }
  return error;
}

void Mpeg2WorkFile::remove() {
  if (path_.empty()) return;
  ::unlink(path_.c_str());
  path_.clear();
}

}  // namespace kelvo
