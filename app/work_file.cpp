#include "app/work_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace kelvo {
namespace {

// Numbers the work files of this process; never reused, so a kept work file of a stopped entry
// is not met again by a later one.
std::atomic<unsigned> g_nextWorkNumber{1};

// How many taken names createWorkFile steps over before it gives up (stale files of a process
// that had the same id).
constexpr int kWorkNameAttempts = 1000;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

// Skips one or more digits from pos; false when there is none.
bool skipDigits(std::string_view s, size_t& pos) {
  const size_t start = pos;
  while (pos < s.size() && isDigit(s[pos])) ++pos;
  return pos > start;
}

// Writes the file (or folder) at path to the disk. 0 or errno.
int syncPath(const std::string& path, bool folder) {
  const int fd = ::open(path.c_str(), (folder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) return errno;
  const int rc = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return rc;
}

// The folder that holds path ("." when it names none).
std::string folderHolding(const std::string& path) {
  const size_t cut = path.find_last_of('/');
  if (cut == std::string::npos) return ".";
  if (cut == 0) return "/";
  return path.substr(0, cut);
}

}  // namespace

bool isWorkFileName(std::string_view name) {
  constexpr std::string_view kStem = "newmovie-";
  if (name.size() < kStem.size() || !equalsNoCase(name.substr(0, kStem.size()), kStem))
    return false;
  size_t pos = kStem.size();
  if (!skipDigits(name, pos) || pos >= name.size() || name[pos] != '-') return false;
  ++pos;
  if (!skipDigits(name, pos)) return false;
  const std::string_view ext = name.substr(pos);
  return equalsNoCase(ext, ".avi") || equalsNoCase(ext, ".mov");
}

bool isUnsavedResultName(std::string_view name) { return name.rfind("newmovie.", 0) == 0; }

std::string createWorkFile(std::string_view folder, bool avi, int& error) {
  const std::string prefix = std::string(folder) + "newmovie-" + std::to_string(::getpid()) + "-";
  error = EEXIST;
  for (int attempt = 0; attempt < kWorkNameAttempts && error == EEXIST; ++attempt) {
    const unsigned n = g_nextWorkNumber.fetch_add(1, std::memory_order_relaxed);
    std::string path = prefix + std::to_string(n) + (avi ? ".avi" : ".mov");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      error = 0;
      return path;
    }
    error = errno;
  }
  return {};
}

int replaceFile(const std::string& from, const std::string& to) {
  if (const int rc = syncPath(from, false)) return rc;
  const std::string fromFolder = folderHolding(from), toFolder = folderHolding(to);
  // The work file's own entry first, so a crash before the rename leaves it whole and named.
  syncPath(fromFolder, true);
  if (::rename(from.c_str(), to.c_str()) != 0) return errno;
  // The rename itself. It has happened whatever this reports, so a failure here is not one of
  // the move's.
  syncPath(toFolder, true);
  if (fromFolder != toFolder) syncPath(fromFolder, true);
  return 0;
}

int moveToFreeName(const std::string& from, const std::string& to) {
  if (const int rc = syncPath(from, false)) return rc;
  const std::string fromFolder = folderHolding(from), toFolder = folderHolding(to);
  syncPath(fromFolder, true);
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
    // A file system without the no-replace rename: a second name made with link() is refused
    // just as well when to is taken, and the work file's name then goes.
    if (::link(from.c_str(), to.c_str()) != 0) return errno;
    ::unlink(from.c_str());
  }
  syncPath(toFolder, true);
  if (fromFolder != toFolder) syncPath(fromFolder, true);
  return 0;
}

bool sameFile(const std::string& a, const std::string& b) {
  if (a == b) return true;
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec) && !ec;
}

int copyFileOver(const std::string& from, const std::string& to) {
  const size_t cut = to.find_last_of('/');
  const std::string folder = cut == std::string::npos ? std::string() : to.substr(0, cut + 1);
  const bool avi =
      to.size() >= 4 && equalsNoCase(std::string_view(to).substr(to.size() - 4), ".avi");
  int error = 0;
  const std::string work = createWorkFile(folder, avi, error);
  if (work.empty()) return error;
  std::error_code ec;
  std::filesystem::copy_file(from, work, std::filesystem::copy_options::overwrite_existing, ec);
  error = ec ? ec.value() : replaceFile(work, to);
  if (error != 0) std::filesystem::remove(work, ec);
  return error;
}

FileStamp stampOf(const std::string& path) {
  FileStamp stamp;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return stamp;
  stamp.exists = true;
  stamp.device = st.st_dev;
  stamp.inode = st.st_ino;
  stamp.size = st.st_size;
  stamp.modified = st.st_mtim;
  stamp.changed = st.st_ctim;
  return stamp;
}

bool sameStamp(const FileStamp& a, const FileStamp& b) {
  if (a.exists != b.exists) return false;
  if (!a.exists) return true;
  return a.device == b.device && a.inode == b.inode && a.size == b.size &&
         a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec &&
         a.changed.tv_sec == b.changed.tv_sec && a.changed.tv_nsec == b.changed.tv_nsec;
}

}  // namespace kelvo
