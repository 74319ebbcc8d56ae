#include "cli/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

namespace kelvo::cli {
namespace {

bool fail(std::string& error, const std::string& step) {
  error = step + ": " + std::strerror(errno);
  return false;
}

// Closes a descriptor when it goes.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  int release() {
    const int f = fd;
    fd = -1;
    return f;
  }
};

}  // namespace

bool replaceFileAtomically(const std::string& path, const std::string& bytes, std::string& error) {
  const std::filesystem::path target(path);
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  std::string leaf(".");
  leaf += target.filename().string();
  leaf += ".XXXXXX";
  const std::string pattern = (folder / leaf).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');

  Fd file;
  file.fd = ::mkstemp(name.data());
  if (file.fd < 0) return fail(error, "cannot create a file in " + folder.string());
  const std::string temporary(name.data());
  auto abandon = [&](const std::string& step) {
    const int saved = errno;
    ::unlink(temporary.c_str());
    errno = saved;
    return fail(error, step);
  };

  // mkstemp makes the file private; a report is as readable as any file the user creates.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  if (::fchmod(file.fd, 0666 & ~mask) != 0) return abandon("cannot set the mode of " + temporary);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(file.fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return abandon("cannot write " + temporary);
    done += static_cast<size_t>(n);
  }
  if (::fsync(file.fd) != 0) return abandon("cannot sync " + temporary);
  if (::close(file.release()) != 0) return abandon("cannot close " + temporary);
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    return abandon("cannot rename " + temporary + " to " + path);
  }
  Fd dir;
  dir.fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir.fd < 0 || ::fsync(dir.fd) != 0)
    return fail(error, "cannot sync the folder " + folder.string());
  return true;
}

}  // namespace kelvo::cli
