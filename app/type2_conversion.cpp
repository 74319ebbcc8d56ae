#include "app/type2_conversion.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "containers/avi/type1_rewrite.h"
#include "core/messages.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;

// Syncs a file's (or folder's) data to disk. False when it could not be opened or synced.
bool syncPath(const std::string& path, bool folder) {
  const int fd = ::open(path.c_str(), (folder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// Gives from the name to, failing with EEXIST when to exists. Uses the kernel's no-replace
// rename, or a hard link and an unlink where the file system has no such rename.
bool renameWithoutReplacing(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
}

// Creates a new empty file beside target whose name no other file has; empty on failure.
std::string createWorkFile(const std::string& target) {
  const fs::path t(target);
  std::string leaf(".");
  leaf += t.filename().string();
  leaf += ".XXXXXX";
  std::string pattern = (t.parent_path() / leaf).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return {};
  ::close(fd);
  return std::string(name.data());
}

std::string systemError() { return std::strerror(errno); }

}  // namespace

std::string type2PathFor(const std::string& path) {
  const fs::path p(path);
  return (p.parent_path() / (p.stem().string() + "-type2.avi")).string();
}

std::string type1HelperNotice(const std::string& path) {
  return "Convert it to a Type 2 DV-AVI with: kelvo-cli --to-type2 " + path;
}

bool convertType1File(CQuickTime& engine, const std::string& path, std::string& made) {
  EngineRecords& r = engine.records();
  const std::string name = fs::path(path).filename().string();
  uint32_t frameCount = 0;
  int continuation = 0;
  const int rc = r.avi.openAviSource(path, frameCount, continuation);
  if (rc != kAviOpenOk) {
    errorBox(name + ": " + aviErrorMessage(rc));
    r.avi.closeAviSource();
    return false;
  }
  if (!r.avi.isInterleavedDv()) {
    errorBox(name + " is not a Type 1 DV-AVI (one interleaved stream); it needs no conversion");
    r.avi.closeAviSource();
    return false;
  }

  const std::string target = type2PathFor(path);
  std::error_code ec;
  if (fs::exists(fs::symlink_status(target, ec))) {
    errorBox(target + " already exists; it is left as it is and " + name + " is not converted");
    r.avi.closeAviSource();
    return false;
  }
  const std::string work = createWorkFile(target);
  if (work.empty()) {
    errorBox("Cannot create a file beside " + target + ": " + systemError());
    r.avi.closeAviSource();
    return false;
  }

  Type1Rewrite result;
  const bool ok = rewriteType1AsType2(
      r.avi, r.writer, work, [&] { return r.job.stopRequest != 0; }, result);
  r.avi.closeAviSource();
  if (!ok) {
    ::unlink(work.c_str());
    errorBox(name + " was not converted: " + result.problem);
    return false;
  }
  if (!syncPath(work, false)) {
    const std::string why = systemError();
    ::unlink(work.c_str());
    errorBox(name + " was not converted: the new file could not be synced: " + why);
    return false;
  }
  if (!renameWithoutReplacing(work, target)) {
    const int error = errno;
    const std::string why = systemError();
    ::unlink(work.c_str());
    errorBox(error == EEXIST
                 ? target + " appeared while " + name + " was converted; it is left as it is"
                 : "Cannot rename " + work + " to " + target + ": " + why);
    return false;
  }
  syncPath(fs::path(target).parent_path().string(), true);
  if (result.framesWithoutSound > 0) {
    noticeBox(name + ": the sound of " + std::to_string(result.framesWithoutSound) +
              " frames could not be read; silence stands in for it");
  }
  if (result.sampleRate == 0) noticeBox(name + ": the DV frames carry no sound");
  made = target;
  return true;
}

}  // namespace kelvo
