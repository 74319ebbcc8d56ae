#include "containers/mpeg2/wav_file.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "core/byte_order.h"

namespace kelvo {

void writeWavHeader(StagedFile& file) {
  uint8_t h[kWavHeaderBytes] = {};
  std::memcpy(h, "RIFF", 4);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  writeLE32(h + 16, 16);
  writeLE16(h + 20, 1);  // PCM
  writeLE16(h + 22, 2);
  writeLE32(h + 24, 48000);
  writeLE32(h + 28, 192000);
  writeLE16(h + 32, 4);
  writeLE16(h + 34, 16);
  std::memcpy(h + 36, "data", 4);
  file.append(h, sizeof h);
}

void writeWav44100Format(StagedFile& file) {
  uint8_t f[16];
  writeLE32(f, 16);
  writeLE16(f + 4, 1);
  writeLE16(f + 6, 2);
  writeLE32(f + 8, 44100);
  writeLE32(f + 12, 176400);
  // The 16 bytes behind "fmt " less the chunk size: format, channels, rates; then align, bits.
  uint8_t tail[4];
  writeLE16(tail, 4);
  writeLE16(tail + 2, 16);
  file.patch(16, f, sizeof f);
  file.patch(32, tail, sizeof tail);
}

void finishWav(StagedFile& file, uint32_t dataBytes) {
  uint8_t v[4];
  writeLE32(v, dataBytes);
  file.patch(40, v, 4);
  writeLE32(v, dataBytes + 36);
  file.patch(4, v, 4);
}

WavInfo readWavInfo(const std::string& path) {
  WavInfo info;
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!f) return info;
  uint8_t head[12];
  if (std::fread(head, 1, 12, f.get()) != 12) return info;
  if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0) return info;
  if (std::fseek(f.get(), 0, SEEK_END) != 0) return info;
  const long endPos = std::ftell(f.get());
  if (endPos < 0) return info;
  const uint64_t fileBytes = static_cast<uint64_t>(endPos);
  uint64_t pos = 12;
  bool haveFormat = false;
  while (pos + 8 <= fileBytes) {
    uint8_t chunk[8];
    if (std::fseek(f.get(), static_cast<long>(pos), SEEK_SET) != 0 ||
        std::fread(chunk, 1, 8, f.get()) != 8)
      return info;
    const uint64_t size = readLE32(chunk + 4);
    const uint64_t body = pos + 8;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      uint8_t fmt[16];
      if (size < 16 || std::fread(fmt, 1, 16, f.get()) != 16) return info;
      info.format = readLE16(fmt);
      info.channels = readLE16(fmt + 2);
      info.sampleRate = readLE32(fmt + 4);
      info.blockAlign = readLE16(fmt + 12);
      info.bitsPerSample = readLE16(fmt + 14);
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!haveFormat) return info;
      info.dataOffset = body;
      // An unfinished file states 0 or more than it holds: take what is there.
      const uint64_t held = fileBytes - body;
      info.dataBytes = size == 0 || size > held ? held : size;
      info.readable = true;
      return info;
    }
    pos = body + size + (size & 1);
  }
  return info;
}

bool wavIsCompensable(const WavInfo& info) {
  return info.readable && info.format == 1 && info.channels == 2 && info.blockAlign == 4 &&
         (info.sampleRate == 48000 || info.sampleRate == 44100);
}

}  // namespace kelvo
