// Fuzz target for the MXF reader: every input is opened as a clip and read frame by frame, by
// number and again after a rewind, with a small buffer now and then; it is then opened as an
// audio file and its sound read to the end. The byte-level pieces (BER lengths, local items,
// the frame size found in an essence) also get the input directly. The reader must neither
// crash, over-read, divide by zero nor loop forever on any input.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "containers/mxf/mxf_dv_audio.h"
#include "containers/mxf/mxf_frame_size.h"
#include "containers/mxf/mxf_klv.h"
#include "containers/mxf/mxf_reader.h"
#include "fuzz/fuzz_input.h"
#include "modes/mxf_sound.h"
#include "options/processing_options.h"

namespace {

using kelvo::fuzz::inputPath;
using kelvo::fuzz::writeInput;

// Touches every byte read so an over-read shows up under the address sanitizer.
size_t touch(const uint8_t* p, int64_t n) {
  size_t sum = 0;
  for (int64_t i = 0; i < n; ++i) sum += p[i] & 1;
  return sum;
}

void pieces(const uint8_t* data, size_t size) {
  uint64_t length = 0;
  size_t used = 0;
  if (kelvo::decodeBerLength(data, size, length, used) == kelvo::BerStatus::kOk && used > size)
    __builtin_trap();
  kelvo::MxfDescriptor d;
  kelvo::parseMxfLocalItems(data, size, d);
  for (int64_t scale : {int64_t{1}, int64_t{120000}, int64_t{1} << 40}) {
    const int64_t fb = kelvo::mxfFrameBytesFromEssence(
        data, size, static_cast<int64_t>(size) * scale, static_cast<int>(d.storedWidth & 0xFFFF),
        static_cast<int>(d.storedHeight & 0xFFFF));
    if (fb < 0) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pieces(data, size);
  if (!writeInput(data, size)) return 0;
  static kelvo::MxfSource src;  // one source reused, as the engine does
  static std::vector<uint8_t> buffer(static_cast<size_t>(kelvo::kMxfMaxFrameBytes));
  const kelvo::ProcessingOptions options;
  kelvo::MxfOpenInfo info;
  size_t sum = 0;

  if (kelvo::openMxf(src, inputPath(), info, kelvo::MxfOpenPurpose::kVideo) ==
      kelvo::kMxfVideoFile) {
    for (int i = 0; i < 64; ++i) {
      const size_t capacity = i % 5 == 4 ? 1000 : buffer.size();
      const int64_t r = kelvo::readNextMxfFrame(src, options, buffer.data(), capacity);
      if (r > static_cast<int64_t>(capacity)) __builtin_trap();
      if (r > 0) sum += touch(buffer.data(), r);
      if (r > 0) {
        uint8_t pcm[kelvo::kMxfDvAudioMaxBytes];
        const int samples = kelvo::extractDvAudio(buffer.data(), static_cast<size_t>(r), pcm);
        if (samples < 0 || samples > 1920) __builtin_trap();
        sum += touch(pcm, samples * 4);
      }
      if (r == 0) break;
    }
    kelvo::rewindMxf(src);
    for (int64_t n : {int64_t{0}, info.duration / 2, info.duration - 1, info.duration, INT64_MAX}) {
      const int64_t r = kelvo::readMxfFrame(src, n, buffer.data(), buffer.size());
      if (r > static_cast<int64_t>(buffer.size())) __builtin_trap();
      if (r > 0) sum += touch(buffer.data(), r);
    }
    kelvo::setUpMxfDecoding(src, info.height, info.width, info.frameBytes);
    kelvo::closeMxf(src);
  }

  if (kelvo::openMxf(src, inputPath(), info, kelvo::MxfOpenPurpose::kAudio) ==
      kelvo::kMxfAudioFile) {
    for (int i = 0; i < 4096; ++i) {
      const size_t n = 1 + static_cast<size_t>(i * 977) % 8192;
      const int64_t r = kelvo::readMxfAudio(src, src.audioFileCount, buffer.data(), n);
      if (r > static_cast<int64_t>(n)) __builtin_trap();
      if (r <= 0) break;
      sum += touch(buffer.data(), r);
    }
  }
  // The same file as both channels of a clip's sound, frame by frame and past its end.
  if (src.audioFileCount == 1 &&
      kelvo::openMxf(src, inputPath(), info, kelvo::MxfOpenPurpose::kAudio) ==
          kelvo::kMxfAudioFile) {
    static std::vector<uint8_t> in(kelvo::kMxfMaxFrameSamples * 4), out(in.size());
    for (int64_t k = 0; k < 8; ++k) {
      const int64_t first = kelvo::mxfSoundSamplesBefore(k * 7, 30000, 1001);
      const int64_t count = kelvo::mxfSoundSamplesBefore(k * 7 + 1, 30000, 1001) - first;
      const int64_t r = kelvo::readMxfStereo(src, first, count, in.data(), out.data());
      if (r > count) __builtin_trap();
      if (r > 0) sum += touch(out.data(), r * 4);
    }
  }
  while (src.audioFileCount > 0) kelvo::closeMxfAudio(src);
  if (sum == 1) return 0;  // keeps the touched sums alive
  return 0;
}
