// Fuzz target for the AVI reader: every input is opened as a source file, then read frame by
// frame (with and without an audio sink and with a small buffer, on half the inputs after
// counting its whole frames as a salvage does), its audio transferred and a few frames sought. The
// reader must neither crash, over-read nor loop forever on any input.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "containers/avi/avi_reader.h"
#include "fuzz/fuzz_input.h"

namespace {

struct CountingSink : kelvo::AviAudioSink {
  size_t bytes = 0;
  bool audioChunk(kelvo::FourCC, const uint8_t* data, size_t size) override {
    // Touch every byte so an over-read shows up under the address sanitizer.
    for (size_t i = 0; i < size; ++i) bytes += data[i] & 1;
    return size % 7 != 3;  // refuse now and then
  }
};

using kelvo::fuzz::inputPath;
using kelvo::fuzz::writeInput;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!writeInput(data, size)) return 0;
  static kelvo::AviSource src;  // one source reused, as the engine does
  uint32_t frames = 0;
  int continuation = 0;
  src.openAviSource(inputPath(), frames, continuation);
  if (!src.isOpen()) return 0;
  (void)src.audioFormat();
  // The salvage path on half the inputs: count the whole frames, then read within that count.
  if (size % 2 == 1) {
    bool damaged = false;
    const uint32_t whole = src.countWholeFrames(size % 4 == 1 ? 0 : 64, &damaged);
    if (whole > 0) src.limitFrameCount(whole, damaged);
  }

  std::vector<uint8_t> buffer(4096);
  CountingSink sink;
  for (int i = 0; i < 64; ++i) {
    const size_t capacity = i % 5 == 4 ? 16 : buffer.size();
    const int64_t r = src.readAviFrame(buffer.data(), capacity, i % 2 == 0 ? &sink : nullptr);
    if (r > static_cast<int64_t>(capacity)) __builtin_trap();
    if (r == 0 && i > 8) break;
  }
  src.transferAviAudio(sink);
  for (uint32_t n : {0u, 1u, frames / 2, frames > 0 ? frames - 1 : 0u, 100000u}) {
    if (src.seekAviFrame(n) == 1 &&
        src.readCurrentAviFrame(buffer.data(), buffer.size()) > static_cast<int64_t>(buffer.size()))
      __builtin_trap();
  }
  src.closeAviSource();
  return 0;
}
