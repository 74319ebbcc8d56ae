// The reader's plain-text trace "avidebug.txt", written in the current folder when the source
// path holds the debug marker. Opening creates it; every frame read appends to it and closes it
// again, so the trace survives a crash of the program.
#include <unistd.h>

#include <cstdarg>

#include "containers/avi/avi_reader.h"
#include "core/messages.h"

namespace kelvo {
namespace {
constexpr const char* kDebugLogName = "avidebug.txt";
}

void AviSource::openLog(bool append) {
  log_.reset(std::fopen(kDebugLogName, append ? "ab" : "wb"));
}

void AviSource::closeLog() {
  if (!log_) return;
  std::fflush(log_.get());
  ::fsync(fileno(log_.get()));
  log_.reset();
}

void AviSource::log(const char* format, ...) {
  if (!log_) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(log_.get(), format, args);
  va_end(args);
}

void AviSource::logChunk(const char* format, FourCC id) {
  if (!log_) return;
  const std::string code = id.str();
  std::fprintf(log_.get(), format, code.c_str());
}

void AviSource::logCodes(const char* format, FourCC id) {
  if (!log_) return;
  const std::string code = id.str();
  std::fprintf(log_.get(), format, code.c_str(), static_cast<uint8_t>(id.bytes[0]),
               static_cast<uint8_t>(id.bytes[1]), static_cast<uint8_t>(id.bytes[2]),
               static_cast<uint8_t>(id.bytes[3]));
}

}  // namespace kelvo
