#include "containers/mpeg2/wav_delay_compensate.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "containers/mpeg2/staged_file.h"
#include "containers/mpeg2/wav_file.h"

namespace kelvo {
namespace {

constexpr size_t kCopyBytes = 256 * 1024;

}  // namespace

std::string compensatedWavPath(const std::string& sourcePath, uint32_t sampleRate, int delayMs) {
  std::filesystem::path p(sourcePath);
  p.replace_extension();
  char tail[64];
  std::snprintf(tail, sizeof tail, " DELAY %dms compensated.wav", delayMs);
  return p.string() + (sampleRate == 44100 ? " 44.1KHz" : " 48KHz") + tail;
}

uint64_t delayBytes(uint32_t sampleRate, int delayMs) {
  const uint64_t ms = static_cast<uint64_t>(std::abs(static_cast<int64_t>(delayMs)));
  if (sampleRate == 44100) return ms * 1764 / 10 / 4 * 4;
  return ms * 192;
}

WavDelayResult compensateWavDelay(const std::string& sourcePath, int delayMs) {
  WavDelayResult r;
  const WavInfo info = readWavInfo(sourcePath);
  if (!info.readable) return r;
  if (!wavIsCompensable(info)) {
    r.status = WavDelayStatus::kSourceNotPcm;
    return r;
  }
  r.outputPath = compensatedWavPath(sourcePath, info.sampleRate, delayMs);

  const uint64_t shift = delayBytes(info.sampleRate, delayMs);
  const uint64_t silence = delayMs >= 1 ? shift : 0;
  const uint64_t skip = delayMs < 0 ? std::min(shift, info.dataBytes) : 0;
  const uint64_t copy = info.dataBytes - skip;
  r.dataBytes = silence + copy;
  if (r.dataBytes > kWavMaxDataBytes) {
    r.status = WavDelayStatus::kTooLong;
    return r;
  }

  std::unique_ptr<FILE, int (*)(FILE*)> in(std::fopen(sourcePath.c_str(), "rb"), &std::fclose);
  if (!in || std::fseek(in.get(), static_cast<long>(info.dataOffset + skip), SEEK_SET) != 0) {
    r.status = WavDelayStatus::kSourceUnreadable;
    return r;
  }
  StagedFile out;
  r.status = WavDelayStatus::kOutputFailed;
  if ((r.error = out.open(r.outputPath)) != 0) return r;
  writeWavHeader(out);
  if (info.sampleRate == 44100) writeWav44100Format(out);

  std::vector<uint8_t> buffer(kCopyBytes, 0);
  for (uint64_t left = silence; left > 0 && out.ok();) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(left, buffer.size()));
    out.append(buffer.data(), n);
    left -= n;
  }
  for (uint64_t left = copy; left > 0 && out.ok();) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(left, buffer.size()));
    const size_t got = std::fread(buffer.data(), 1, want, in.get());
    if (got != want) {
      // The source shrank under us: a short copy would pass for a whole one.
      r.status = WavDelayStatus::kSourceUnreadable;
      return r;
    }
    out.append(buffer.data(), got);
    left -= got;
  }
  finishWav(out, static_cast<uint32_t>(r.dataBytes));
  if ((r.error = out.commit(&r.replaced)) != 0) return r;
  r.status = WavDelayStatus::kDone;
  return r;
}

}  // namespace kelvo
