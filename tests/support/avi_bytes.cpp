#include "tests/support/avi_bytes.h"

#include <algorithm>

namespace kelvo::test {
namespace {

std::string code(const std::string& s) {
  std::string c = s;
  c.resize(4, s.empty() ? '\0' : ' ');
  return c;
}

void patch32(std::string& s, size_t pos, uint32_t v) { s.replace(pos, 4, le32(v)); }
void patch64(std::string& s, size_t pos, uint64_t v) { s.replace(pos, 8, le64(v)); }

// Appends a chunk header and returns the position of its size field.
size_t beginChunk(std::string& out, const std::string& id) {
  out += code(id);
  const size_t sizePos = out.size();
  out += le32(0);
  return sizePos;
}
void endChunk(std::string& out, size_t sizePos) {
  patch32(out, sizePos, static_cast<uint32_t>(out.size() - sizePos - 4));
}

}  // namespace

std::string le16(uint16_t v) { return std::string{static_cast<char>(v), static_cast<char>(v >> 8)}; }
std::string le32(uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (8 * i));
  return s;
}
std::string le64(uint64_t v) {
  std::string s(8, '\0');
  for (int i = 0; i < 8; ++i) s[i] = static_cast<char>(v >> (8 * i));
  return s;
}

std::string chunk(const std::string& id, const std::string& payload) {
  return chunkWithSize(id, static_cast<uint32_t>(payload.size()), payload);
}
std::string paddedChunk(const std::string& id, const std::string& payload) {
  std::string c = chunk(id, payload);
  if (payload.size() % 2 != 0) c.push_back('\0');
  return c;
}
std::string chunkWithSize(const std::string& id, uint32_t size, const std::string& payload) {
  return code(id) + le32(size) + payload;
}
std::string list(const std::string& type, const std::string& contents) {
  return chunk("LIST", code(type) + contents);
}
std::string riff(const std::string& form, const std::string& contents) {
  return chunk("RIFF", code(form) + contents);
}

std::string avih(uint32_t totalFrames, uint32_t width, uint32_t height,
                 uint32_t suggestedBufferSize, uint32_t streams) {
  std::string p = le32(33367) + le32(0) + le32(0) + le32(0x10) + le32(totalFrames) + le32(0) +
                  le32(streams) + le32(suggestedBufferSize) + le32(width) + le32(height);
  p += std::string(16, '\0');
  return chunk("avih", p);
}

std::string strh(const std::string& type, const std::string& handler, uint32_t scale,
                 uint32_t rate, uint32_t length) {
  std::string p = code(type) + code(handler) + le32(0) + le16(0) + le16(0) + le32(0) +
                  le32(scale) + le32(rate) + le32(0) + le32(length) + le32(0) + le32(0xFFFFFFFF) +
                  le32(0) + std::string(8, '\0');
  return chunk("strh", p);
}

std::string strfVideo(int32_t width, int32_t height, uint16_t bitCount,
                      const std::string& compression, uint32_t imageSize) {
  std::string p = le32(40) + le32(static_cast<uint32_t>(width)) +
                  le32(static_cast<uint32_t>(height)) + le16(1) + le16(bitCount) +
                  code(compression) + le32(imageSize) + le32(0) + le32(0) + le32(0) + le32(0);
  return chunk("strf", p);
}

std::string strfAudio(uint16_t channels, uint32_t sampleRate, uint16_t bitsPerSample) {
  const uint16_t align = static_cast<uint16_t>(channels * bitsPerSample / 8);
  std::string p = le16(1) + le16(channels) + le32(sampleRate) + le32(sampleRate * align) +
                  le16(align) + le16(bitsPerSample) + le16(0);
  return chunk("strf", p);
}

std::string waveFormatBytes(uint16_t tag, uint16_t channels, uint32_t sampleRate,
                            uint32_t avgBytesPerSec, uint16_t blockAlign, uint16_t bitsPerSample,
                            const std::string& extra) {
  return le16(tag) + le16(channels) + le32(sampleRate) + le32(avgBytesPerSec) + le16(blockAlign) +
         le16(bitsPerSample) + le16(static_cast<uint16_t>(extra.size())) + extra;
}

std::string odmlList(uint32_t totalFrames) { return list("odml", chunk("dmlh", le32(totalFrames))); }

std::string superIndex(const std::string& chunkId, const std::vector<SuperEntry>& entries) {
  std::string p = le16(4) + std::string(1, '\0') + std::string(1, '\0') +
                  le32(static_cast<uint32_t>(entries.size())) + code(chunkId) +
                  std::string(12, '\0');
  for (const SuperEntry& e : entries) p += le64(e.offset) + le32(e.size) + le32(e.duration);
  return chunk("indx", p);
}

std::string standardIndex(const std::string& chunkId, uint64_t baseOffset,
                          const std::vector<StdEntry>& entries) {
  std::string p = le16(2) + std::string(1, '\0') + std::string(1, '\1') +
                  le32(static_cast<uint32_t>(entries.size())) + code(chunkId) + le64(baseOffset) +
                  le32(0);
  for (const StdEntry& e : entries) p += le32(e.offset) + le32(e.size);
  return chunk("ix00", p);
}

std::string idx1(const std::vector<Idx1Entry>& entries) {
  std::string p;
  for (const Idx1Entry& e : entries) p += code(e.id) + le32(e.flags) + le32(e.offset) + le32(e.size);
  return chunk("idx1", p);
}

std::string buildAvi(const AviSpec& desc, AviLayout* layout) {
  AviLayout local;
  AviLayout& lay = layout != nullptr ? *layout : local;
  lay = AviLayout{};
  const size_t frameCount = desc.frames.size();
  const size_t perPiece = desc.framesPerPiece == 0 ? std::max<size_t>(frameCount, 1) : desc.framesPerPiece;
  const size_t pieces = std::max<size_t>(1, (frameCount + perPiece - 1) / perPiece);
  const size_t firstPieceFrames = std::min(frameCount, perPiece);
  auto movieChunk = [&desc](const std::string& id, const std::string& payload) {
    return desc.padOddChunks ? paddedChunk(id, payload) : chunk(id, payload);
  };

  // Header list. The super index entries are patched once the pieces are laid out.
  std::string videoStrl = strh(desc.videoType, desc.handler, desc.scale, desc.rate,
                               static_cast<uint32_t>(frameCount)) +
                          strfVideo(static_cast<int32_t>(desc.width),
                                    static_cast<int32_t>(desc.height), desc.bitCount,
                                    desc.compression, desc.imageSize);
  size_t superEntriesInStrl = 0;
  if (desc.withSuperIndex) {
    superEntriesInStrl = videoStrl.size() + 8 + 24;  // inside the indx chunk
    videoStrl += superIndex("00dc", std::vector<SuperEntry>(pieces, SuperEntry{0, 0, 0}));
  }
  const uint32_t mainTotal = desc.mainTotalFrames >= 0 ? static_cast<uint32_t>(desc.mainTotalFrames)
                                                       : static_cast<uint32_t>(firstPieceFrames);
  std::string hdrlBody = avih(mainTotal, desc.width, desc.height, desc.suggestedBufferSize,
                              desc.audioStream ? 2 : 1);
  const size_t videoStrlAt = hdrlBody.size() + 12;  // behind LIST, size, 'strl'
  hdrlBody += list("strl", videoStrl);
  if (desc.audioStream)
    hdrlBody +=
        list("strl", strh("auds", "", 1, desc.sampleRate) +
                         (desc.waveFormat.empty()
                              ? strfAudio(desc.channels, desc.sampleRate, desc.bitsPerSample)
                              : paddedChunk("strf", desc.waveFormat)));
  if (desc.withOdml)
    hdrlBody += odmlList(desc.dmlhTotalFrames >= 0 ? static_cast<uint32_t>(desc.dmlhTotalFrames)
                                                   : static_cast<uint32_t>(frameCount));

  std::string out;
  std::vector<SuperEntry> supers;
  size_t nextFrame = 0;
  size_t superEntriesAt = 0;
  for (size_t piece = 0; piece < pieces; ++piece) {
    const size_t riffSize = beginChunk(out, "RIFF");
    out += piece == 0 ? "AVI " : "AVIX";
    if (piece == 0) {
      const size_t hdrlAt = out.size() + 12;
      out += list("hdrl", hdrlBody);
      superEntriesAt = hdrlAt + videoStrlAt + superEntriesInStrl;
    }
    const size_t moviSize = beginChunk(out, "LIST");
    out += "movi";
    const uint64_t moviType = out.size() - 4;
    if (piece == 0) {
      lay.moviDataStart = out.size();
      out += desc.moviExtra;
    }
    std::vector<Idx1Entry> idx;
    std::vector<StdEntry> std;
    const uint64_t base = moviType;
    const size_t end = std::min(frameCount, nextFrame + perPiece);
    for (; nextFrame < end; ++nextFrame) {
      if (nextFrame < desc.audio.size() && !desc.audio[nextFrame].empty()) {
        idx.push_back({"01wb", 0, static_cast<uint32_t>(out.size() - moviType), 0});
        lay.audioPayloads.push_back(out.size() + 8);
        out += movieChunk("01wb", desc.audio[nextFrame]);
        idx.back().size = static_cast<uint32_t>(desc.audio[nextFrame].size());
      }
      const std::string& f = desc.frames[nextFrame];
      idx.push_back({"00dc", 0x10, static_cast<uint32_t>(out.size() - moviType),
                     static_cast<uint32_t>(f.size())});
      lay.framePayloads.push_back(out.size() + 8);
      std.push_back({static_cast<uint32_t>(out.size() + 8 - base), static_cast<uint32_t>(f.size())});
      out += movieChunk("00dc", f);
    }
    if (piece == pieces - 1 && !desc.audioAtEnd.empty()) {
      lay.audioPayloads.push_back(out.size() + 8);
      out += movieChunk("01wb", desc.audioAtEnd);
    }
    if (desc.withSuperIndex) {
      const std::string ix = standardIndex("00dc", base, std);
      supers.push_back({out.size(), static_cast<uint32_t>(ix.size() - 8),
                        static_cast<uint32_t>(std.size())});
      out += ix;
    }
    endChunk(out, moviSize);
    if (piece == 0 && desc.withIdx1) out += idx1(idx);
    endChunk(out, riffSize);
    if (piece == 0) lay.firstPieceEnd = out.size();
  }
  for (size_t i = 0; i < supers.size(); ++i) {
    const size_t at = superEntriesAt + 16 * i;
    patch64(out, at, supers[i].offset);
    patch32(out, at + 8, supers[i].size);
    patch32(out, at + 12, supers[i].duration);
  }
  return out;
}

std::string patternBytes(size_t n, int seed) {
  std::string s(n, '\0');
  uint32_t x = 0x9E3779B9u * static_cast<uint32_t>(seed + 1);
  for (size_t i = 0; i < n; ++i) {
    x = x * 1664525u + 1013904223u;
    s[i] = static_cast<char>(x >> 24);
  }
  return s;
}

}  // namespace kelvo::test
