#include "containers/mpeg2/mpeg2_debug.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace kelvo {
namespace {

std::atomic<Mpeg2DebugOutput> g_output{nullptr};
std::atomic<void*> g_context{nullptr};

}  // namespace

void setMpeg2DebugOutput(Mpeg2DebugOutput output, void* context) {
  g_context.store(context, std::memory_order_relaxed);
  g_output.store(output, std::memory_order_release);
}

void mpeg2DebugToStderr(std::string_view line, void*) {
  std::fwrite(line.data(), 1, line.size(), stderr);
}

void mpeg2Debug(const char* format, ...) {
  const Mpeg2DebugOutput output = g_output.load(std::memory_order_acquire);
  if (output == nullptr) return;
  char line[256];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (n < 0) return;
  const size_t size =
      static_cast<size_t>(n) < sizeof line ? static_cast<size_t>(n) : sizeof line - 1;
  output(std::string_view(line, size), g_context.load(std::memory_order_relaxed));
}

}  // namespace kelvo
