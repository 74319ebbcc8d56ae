#include "options/options_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace kelvo {
namespace {

constexpr size_t kFolderReadLimit = 255;  // characters of line 3 read at most

// Skips blanks and tabs; true when a line end (LF, or CR LF) was consumed after them, or the
// file ended. Numbers belong to line 2 only, so the skip that follows each number stops there.
bool skipBlanksToLineEnd(std::FILE* f) {
  for (;;) {
    int c = std::fgetc(f);
    if (c == EOF) return true;
    if (c == ' ' || c == '\t' || c == '\v' || c == '\f') continue;
    if (c == '\n') return true;
    if (c == '\r') {
      int d = std::fgetc(f);
      if (d == '\n') return true;
      if (d != EOF) std::ungetc(d, f);
      continue;
    }
    std::ungetc(c, f);
    return false;
  }
}

// One "%d" conversion: optional sign and digits. On failure nothing but the blanks before the
// token is consumed (one character of lookahead, as the C library's conversion keeps it).
bool readNumber(std::FILE* f, int32_t& out) {
  int c = std::fgetc(f);
  bool negative = false;
  if (c == '+' || c == '-') {
    negative = c == '-';
    int d = std::fgetc(f);
    if (d < '0' || d > '9') {
      if (d != EOF) std::ungetc(d, f);
      // The sign itself stays consumed, as with the C library; the folder then starts after it.
      return false;
    }
    c = d;
  }
  if (c < '0' || c > '9') {
    if (c != EOF) std::ungetc(c, f);
    return false;
  }
  int64_t value = 0;
  while (c >= '0' && c <= '9') {
    if (value <= INT32_MAX) value = value * 10 + (c - '0');  // saturates below
    c = std::fgetc(f);
  }
  if (c != EOF) std::ungetc(c, f);
  if (negative) value = -value;
  if (value > INT32_MAX) value = INT32_MAX;
  if (value < INT32_MIN) value = INT32_MIN;
  out = static_cast<int32_t>(value);
  return true;
}

// Discards line 1, whatever its length.
void skipLine(std::FILE* f) {
  int c;
  while ((c = std::fgetc(f)) != EOF && c != '\n') {
  }
}

// Line 3: up to 255 characters through the line end; the last one read is dropped as the line
// end, then a CR left before it.
void readFolder(std::FILE* f, ProcessingOptions& opts) {
  std::string text;
  int c;
  while (text.size() < kFolderReadLimit && (c = std::fgetc(f)) != EOF) {
    text.push_back(static_cast<char>(c));
    if (c == '\n') break;
  }
  if (!text.empty()) text.pop_back();
  if (!text.empty() && text.back() == '\r') text.pop_back();
  opts.setOutputFolder(text);
}

// Opens path for reading (or reading and updating) only when it is a regular file. Anything
// else is refused before a byte is read: a FIFO would block the open or the read, a device
// such as /dev/zero never ends, a folder has no lines. O_NONBLOCK keeps the open of a FIFO from
// waiting for a writer; it means nothing to the regular file that is kept.
std::FILE* openRegularFile(const std::string& path, bool update) {
  const int fd = ::open(path.c_str(), (update ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::FILE* f = ::fdopen(fd, update ? "r+b" : "rb");
  if (f == nullptr) ::close(fd);
  return f;
}

}  // namespace

std::string optionsFilePath(const char* xdgConfigHome, const char* home) {
  std::string base;
  if (xdgConfigHome != nullptr && xdgConfigHome[0] != '\0') {
    base = xdgConfigHome;
  } else if (home != nullptr && home[0] != '\0') {
    base = std::string(home) + "/.config";
  } else {
    return {};
  }
  return base + "/Quorvid/Kelvo.cfg";
}

std::string optionsFilePath() {
  return optionsFilePath(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
}

std::string formatOptionsText(const ProcessingOptions& opts) {
  std::string text(kOptionsFileHeader);
  for (const OptionField& field : kOptionFields) {
    text += std::to_string(opts.*field.member);
    text += ' ';
  }
  text += '\n';
  text += opts.outputFolderText();
  text += '\n';
  return text;
}

void readOptionsText(std::FILE* file, ProcessingOptions& opts) {
  skipLine(file);
  bool lineEnded = skipBlanksToLineEnd(file);  // "%d" skips white space before the number
  for (const OptionField& field : kOptionFields) {
    if (lineEnded) break;
    int32_t value = 0;
    if (!readNumber(file, value)) break;
    opts.*field.member = value;
    lineEnded = skipBlanksToLineEnd(file);
  }
  readFolder(file, opts);
}

bool readOptionsFile(const std::string& path, ProcessingOptions& opts) {
  std::FILE* f = openRegularFile(path, false);
  if (f == nullptr) return false;
  readOptionsText(f, opts);
  std::fclose(f);
  return true;
}

bool OptionsFile::load(const std::string& path, ProcessingOptions& opts) {
  path_ = path;
  file_.reset(openRegularFile(path, true));
  if (!file_) return false;
  readOptionsText(file_.get(), opts);
  return true;
}

bool OptionsFile::save(const ProcessingOptions& opts) {
  if (!file_) return false;
  std::FILE* f = file_.get();
  if (std::fseek(f, 0, SEEK_SET) != 0) return false;
  const std::string text = formatOptionsText(opts);
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fflush(f) == 0 && written;
}

bool OptionsFile::saveFromGuide(const std::string& path, const ProcessingOptions& opts) {
  if (!file_) {
    path_ = path;
    file_.reset(std::fopen(path.c_str(), "w+b"));
    if (!file_) return false;
  }
  return save(opts);
}

}  // namespace kelvo
