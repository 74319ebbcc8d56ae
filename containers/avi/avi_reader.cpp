// Opening an AVI source: the piece loop of the first RIFF piece, the header list, the stream
// lists and the OpenDML list, and the checked primitive reads everything else builds on.
#include "containers/avi/avi_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "containers/avi/read_only_file.h"
#include "core/byte_order.h"
#include "core/messages.h"

namespace kelvo {
namespace {

constexpr FourCC kRiff("RIFF");
constexpr FourCC kList("LIST");
constexpr FourCC kAviForm("AVI ");
constexpr FourCC kHdrl("hdrl");
constexpr FourCC kMovi("movi");
constexpr FourCC kStrl("strl");
constexpr FourCC kOdml("odml");
constexpr FourCC kInfo("INFO");
constexpr FourCC kIsmp("ISMP");
constexpr FourCC kStrh("strh");
constexpr FourCC kStrf("strf");
constexpr FourCC kIndx("indx");
constexpr FourCC kVprp("vprp");
constexpr FourCC kVids("vids");
constexpr FourCC kAuds("auds");
constexpr FourCC kIavs("iavs");
constexpr FourCC kIvas("ivas");
constexpr FourCC kDvsdLower("dvsd");
constexpr FourCC kDvsdUpper("DVSD");
constexpr FourCC kDib("DIB ");
constexpr FourCC kSpaces("    ");

constexpr uint32_t kBitmapHeaderBytes = 40;
constexpr uint16_t kWaveFormatPcm = 1;

bool isDvCode(FourCC f) { return f == kDvsdLower || f == kDvsdUpper; }

// Four printable ASCII characters, as every chunk id is ('00dc', 'ix01', 'LIST', 'JUNK').
bool looksLikeChunkId(const uint8_t* p) {
  return std::all_of(p, p + 4, [](uint8_t c) { return c >= 0x20 && c <= 0x7E; });
}

}  // namespace

void AviSource::FileCloser::operator()(std::FILE* f) const {
  if (f != nullptr) std::fclose(f);
}

AviSource::AviSource() = default;
AviSource::~AviSource() { closeLog(); }

// ---- primitive reads ------------------------------------------------------------------------

bool AviSource::readBytes(void* data, size_t size) {
  if (!file_) return false;
  if (size == 0) return true;
  const size_t got = std::fread(data, 1, size, file_.get());
  if (got == size) return true;
  if (std::ferror(file_.get()) != 0) {
    log("Input File error\n");
    std::clearerr(file_.get());
  } else {
    log("Input End of file\n");
  }
  return false;
}

bool AviSource::readFourCC(FourCC& out) {
  uint8_t b[4];
  if (!readBytes(b, 4)) return false;
  out = FourCC::fromBytes(b);
  return true;
}

bool AviSource::read16(uint16_t& out) {
  uint8_t b[2];
  if (!readBytes(b, 2)) return false;
  out = readLE16(b);
  return true;
}

bool AviSource::read32(uint32_t& out) {
  uint8_t b[4];
  if (!readBytes(b, 4)) return false;
  out = readLE32(b);
  return true;
}

bool AviSource::read64(uint64_t& out) {
  uint8_t b[8];
  if (!readBytes(b, 8)) return false;
  out = readLE64(b);
  return true;
}

// A skip past the end of the file fails as a read through it would; the bytes are not read.
bool AviSource::skip(int64_t size) {
  if (!file_ || size < 0) return false;
  const int64_t target = position() + size;
  if (target > fileSize_) {
    log("Input End of file\n");
    return false;
  }
  return seekTo(target);
}

int64_t AviSource::skipPad(uint32_t payloadSize) {
  if (!file_ || payloadSize % 2 == 0) return 0;
  const int64_t here = position();
  if (here >= fileSize_) return 0;
  uint8_t b[5] = {};
  const size_t got = std::fread(b, 1, sizeof b, file_.get());
  std::clearerr(file_.get());
  const bool isPad = b[0] == 0 && (got == 1 || (got == 5 && looksLikeChunkId(b + 1)));
  seekTo(here + (isPad ? 1 : 0));
  return isPad ? 1 : 0;
}

bool AviSource::seekTo(int64_t pos) {
  if (!file_ || pos < 0) return false;
  if (fseeko(file_.get(), static_cast<off_t>(pos), SEEK_SET) != 0) {
    log("Input File error\n");
    return false;
  }
  return true;
}

int64_t AviSource::position() const {
  if (!file_) return 0;
  return static_cast<int64_t>(ftello(file_.get()));
}

bool AviSource::atEnd() { return position() >= fileSize_; }

// ---- open -----------------------------------------------------------------------------------

// Every field the file supplies starts again from its program-start value: a field this file
// lacks must not keep what the previous file said.
void AviSource::resetForOpen() {
  closeAviSource();
  resultCode_ = 0;
  frameCount_ = 0;
  width_ = 0;
  height_ = 0;
  rate_ = 0;
  scale_ = 0;
  framesPerSecond_ = 0;
  bitsPerPixel_ = 24;
  frameBytes_ = 120000;
  audioChannels_ = 2;
  audioSampleRate_ = 48000;
  audioBitsPerSample_ = 16;
  isDv_ = false;
  isUncompressed_ = false;
  isInterleavedDv_ = false;
  topDownRows_ = false;
  mainHeader_ = AviMainHeader{};
  videoStream_ = AviStreamHeader{};
  audioStream_ = AviStreamHeader{};
  wave_ = AviWaveFormat{};
  bitmap_ = AviBitmapHeader{};
  videoProperties_ = AviVideoProperties{};
  infoTimecode_.clear();
  std::fill(std::begin(superIndex_), std::end(superIndex_), AviSuperIndexEntry{});
  superIndexCount_ = 0;
  streamsSeen_ = 0;
  audioStreamNumber_ = -1;
  audioStreamCount_ = 0;
  frameCountLimited_ = false;
  endsAtDamage_ = false;
  moviDataStart_ = 0;
  moviListBytes_ = 0;
  riffLeftAtOpen_ = 0;
  riffLeft_ = 0;
  listLeft_ = 0;
  framesRead_ = 0;
  lastFrameBytes_ = 0;
  lastFramePosition_ = 0;
  seekPosition_ = -1;
  seekBytes_ = 0;
  idx1Position_ = -1;
  idx1Size_ = 0;
  idx1Missing_ = false;
  lastReachableFrame_ = -1;
  audioBytes_ = 0;
}

int AviSource::openAviSource(const std::string& path) {
  uint32_t frames = 0;
  int continuation = 0;
  return openAviSource(path, frames, continuation);
}

int AviSource::openAviSource(const std::string& path, uint32_t& frameCount, int& continuation) {
  resetForOpen();
  frameCount = 0;
  continuation = 0;

  closeLog();
  logging_ = false;
  if (path.find("quorviddebug") != std::string::npos) {
    openLog(false);
    if (log_) {
      logging_ = true;
      if (MessageSink* sink = currentMessageSink()) sink->showNotice("avidebug.txt will be created", false);
    }
  }

  // Sources are only ever read; a read-only file opens as well as any other.
  int64_t size = 0;
  file_.reset(openRegularFileForRead(path, size));
  if (!file_) {
    resultCode_ = kAviCannotOpen;
    closeLog();
    return resultCode_;
  }
  fileSize_ = size;

  const int code = parsePieces(continuation);
  if (code != kAviOpenOk) {
    resultCode_ = code;
    closeLog();
    return code;
  }
  const int result = finishOpen();
  frameCount = frameCount_;
  return result;
}

// Walks the top-level chunks up to the first 'movi' list. Returns 0 when the walk ended (the
// result code then says how), or 2 for a format error.
int AviSource::parsePieces(int& continuation) {
  bool firstPiece = true;
  for (;;) {
    FourCC id;
    if (!readFourCC(id)) {
      log("End of file - read code\n");
      resultCode_ = kAviMissingPart;
      return kAviOpenOk;
    }
    logChunk("Found %s chunk, ", id);
    if (id != kRiff) return kAviFormatError;
    uint32_t size = 0;
    if (!read32(size)) {
      log("End of file - read length\n");
      resultCode_ = kAviMissingPart;
      return kAviOpenOk;
    }
    riffLeft_ = size;
    log("Length is %d\n", static_cast<int>(size));

    if (firstPiece) {
      firstPiece = false;
      const int64_t here = position();
      FourCC next;
      if (seekTo(here + size) && fread(next.bytes, 1, 4, file_.get()) == 4 && next == kRiff)
        continuation = 1;
      // An odd-sized piece may be followed by its pad byte.
      if (continuation == 0 && size % 2 != 0 && seekTo(here + size) && skipPad(size) == 1 &&
          fread(next.bytes, 1, 4, file_.get()) == 4 && next == kRiff)
        continuation = 1;
      std::clearerr(file_.get());
      seekTo(8);
    }

    FourCC form;
    if (!readFourCC(form)) {
      log("End of file - read code\n");
      resultCode_ = kAviMissingPart;
      return kAviOpenOk;
    }
    logChunk("Chunk is type %s\n", form);
    if (form != kAviForm) return kAviFormatError;
    riffLeft_ -= 4;

    while (riffLeft_ > 0) {
      FourCC chunk;
      if (!readFourCC(chunk)) {
        // The file ends before any frame data: a truncated file, not an empty movie.
        log("End of file - read code\n");
        resultCode_ = kAviMissingPart;
        return kAviOpenOk;
      }
      logCodes("Found %s chunk (%02X %02X %02X %02X)\n", chunk);
      uint32_t chunkSize = 0;
      if (!read32(chunkSize)) {
        log("End of file - read length\n");
        resultCode_ = kAviMissingPart;
        return kAviOpenOk;
      }
      log("%s chunk length = %d\n", chunk.str().c_str(), static_cast<int>(chunkSize));

      bool skipped = true;
      if (chunk == kList) {
        FourCC type;
        if (!readFourCC(type)) {
          log("End of file - read code\n");
          resultCode_ = kAviMissingPart;
          return kAviOpenOk;
        }
        logChunk("Chunk is type %s\n", type);
        if (type == kHdrl) {
          parseHeaderList(chunkSize);
        } else if (type == kInfo) {
          log("Scan to end of chunk...\n");
          skipped = parseInfoList(chunkSize);
        } else if (type == kMovi) {
          riffLeft_ -= 12;
          listLeft_ = static_cast<int64_t>(chunkSize) - 4;
          moviListBytes_ = listLeft_;
          return kAviOpenOk;
        } else {
          log("Scan to end of chunk...\n");
          if (chunkSize > 4) skipped = skip(static_cast<int64_t>(chunkSize) - 4);
        }
      } else {
        log("Scan to end of chunk...\n");
        skipped = skip(chunkSize);
      }
      if (!skipped) {
        log("End of file - seek end of chunk\n");
        resultCode_ = kAviMissingPart;
        return kAviOpenOk;
      }
      riffLeft_ -= static_cast<int64_t>(chunkSize) + 8 + skipPad(chunkSize);
      log("Riff length left %lld\n", static_cast<long long>(riffLeft_));
    }
    log("End of RIFF\n");
  }
}

int AviSource::finishOpen() {
  // Uncompressed frames are delivered bottom-up; the header then says so.
  if (isUncompressed_ && bitmap_.height < 0 && bitmap_.height > INT32_MIN) {
    topDownRows_ = true;
    bitmap_.height = -bitmap_.height;
  }
  moviDataStart_ = position();
  riffLeftAtOpen_ = riffLeft_;
  framesRead_ = 0;
  lastFramePosition_ = 0;
  closeLog();
  return resultCode_;
}

// ---- header list ----------------------------------------------------------------------------

void AviSource::parseHeaderList(uint32_t listSize) {
  log("Get header list\n");
  int64_t left = static_cast<int64_t>(listSize) - 4;
  FourCC id;
  uint32_t size = 0;
  if (!readFourCC(id) || !read32(size)) return;
  logCodes("Found %s chunk (%02X %02X %02X %02X)\n", id);
  uint8_t main[kAviMainHeaderBytes] = {};
  const uint32_t kept = std::min(size, kAviMainHeaderBytes);
  if (!readBytes(main, kept)) return;
  if (size > kept && !skip(size - kept)) log("End of file - seek end of chunk\n");
  const int64_t mainPad = skipPad(size);
  // Fields the chunk is too short to hold keep their values.
  uint32_t* fields[] = {&mainHeader_.microSecPerFrame, &mainHeader_.maxBytesPerSec,
                        &mainHeader_.paddingGranularity, &mainHeader_.flags,
                        &mainHeader_.totalFrames, &mainHeader_.initialFrames,
                        &mainHeader_.streams, &mainHeader_.suggestedBufferSize,
                        &mainHeader_.width, &mainHeader_.height};
  for (uint32_t i = 0; i < 10 && (i + 1) * 4 <= kept; ++i) *fields[i] = readLE32(main + 4 * i);
  if (kept >= 20) frameCount_ = mainHeader_.totalFrames;
  if (kept >= 32) lastFrameBytes_ = mainHeader_.suggestedBufferSize;
  if (kept >= 36) width_ = mainHeader_.width;
  if (kept >= 40) height_ = mainHeader_.height;
  log("Number of streams = %d\n", static_cast<int>(mainHeader_.streams));
  left -= static_cast<int64_t>(size) + 8 + mainPad;

  for (int n = 0; left > 0; ++n) {
    if (!readFourCC(id) || !read32(size)) break;
    logCodes("Found %s chunk (%02X %02X %02X %02X)\n", id);
    log("Length of chunk = %d\n", static_cast<int>(size));
    bool skipped = true;
    if (id == FourCC("LIST")) {
      FourCC type;
      if (!readFourCC(type)) break;
      logChunk("Chunk is type %s\n", type);
      if (type == kStrl) {
        parseStreamList(size, n);
      } else if (type == kOdml) {
        parseOdmlList(size);
      } else {
        log("Seek to end of chunk...\n");
        if (size > 4) skipped = skip(static_cast<int64_t>(size) - 4);
      }
    } else {
      log("Seek to end of chunk...\n");
      skipped = skip(size);
    }
    if (!skipped) log("End of file - seek end of chunk\n");
    left -= static_cast<int64_t>(size) + 8 + skipPad(size);
  }
  log("End get header list\n");
}

void AviSource::parseStreamList(uint32_t listSize, int n) {
  log("Enter strl\n");
  (void)n;
  // Chunk ids number the streams by their lists' order.
  const int streamNumber = streamsSeen_++;
  bool isVideo = false;
  bool isSound = false;  // this list describes the file's sound (its first 'auds' stream)
  int64_t left = static_cast<int64_t>(listSize) - 4;
  while (left > 0) {
    FourCC id;
    uint32_t size = 0;
    if (!readFourCC(id) || !read32(size)) break;
    bool ok = true;
    if (id == kStrh) {
      // Fields a short header lacks keep the values of the last video stream header.
      AviStreamHeader h = videoStream_;
      ok = readStreamHeader(size, h);
      isVideo = h.type == kVids;
      isInterleavedDv_ = h.type == kIavs || h.type == kIvas;
      isSound = false;
      if (h.type == kAuds) {
        if (audioStreamNumber_ < 0) {
          audioStreamNumber_ = streamNumber;
          audioStream_ = h;
          isSound = true;
        }
        ++audioStreamCount_;
      }
      if (isVideo) {
        videoStream_ = h;
        if (isDvCode(h.handler)) isDv_ = true;
        isUncompressed_ = h.handler == kDib || h.handler.bytes[0] == 0 || h.handler == kSpaces;
        rate_ = h.rate;
        scale_ = h.scale;
        if (scale_ != 0) framesPerSecond_ = static_cast<int>(rate_ / scale_);
      }
    } else if (id == kStrf && isVideo) {
      ok = readBitmapHeader(size);
      if (isDvCode(bitmap_.compression)) {
        isDv_ = true;
        isUncompressed_ = false;
      }
      const FourCC c = bitmap_.compression;
      if (isUncompressed_ && c.bytes[0] != 0 && c != kSpaces) isUncompressed_ = false;
      bitsPerPixel_ = bitmap_.bitCount;
      frameBytes_ = bitmap_.imageSize;
      if (bitsPerPixel_ > 24 && isUncompressed_) resultCode_ = kAviAlphaNotSupported;
    } else if (id == kStrf && isSound) {
      ok = readWaveFormat(size);
      audioChannels_ = wave_.channels;
      audioSampleRate_ = static_cast<int>(wave_.samplesPerSec);
      audioBitsPerSample_ = wave_.bitsPerSample;
    } else if (id == kIndx && isVideo) {
      ok = readSuperIndex(size);
    } else if (id == kVprp && isVideo) {
      ok = readVideoProperties(size);
    } else {
      ok = skip(size);
    }
    if (!ok) {
      log("End of file - seek end of chunk\n");
      break;
    }
    left -= static_cast<int64_t>(size) + 8 + skipPad(size);
  }
  log("End get strl\n");
}

// Reads the video properties header: the frame's aspect, and its fields in the order shown (a
// field whose first line is the raster's first is the upper one). Only what is stated whole is
// kept.
bool AviSource::readVideoProperties(uint32_t size) {
  constexpr uint32_t kFixed = 36, kField = 32;
  uint8_t b[kFixed + 2 * kField] = {};
  const uint32_t kept = std::min<uint32_t>(size, sizeof b);
  if (!readBytes(b, kept)) return false;
  if (size > kept && !skip(size - kept)) return false;
  if (kept < kFixed) return true;
  auto u32 = [&b](uint32_t at) {
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
           static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
  };
  const uint32_t aspect = u32(20);
  const uint32_t fields = u32(32);
  AviVideoProperties p;
  p.aspectX = static_cast<uint16_t>(aspect >> 16);
  p.aspectY = static_cast<uint16_t>(aspect & 0xFFFF);
  p.progressive = fields == 1;
  if (fields == 2 && kept >= kFixed + 2 * kField)
    p.upperFieldFirst = u32(kFixed + 28) < u32(kFixed + kField + 28);
  if (p.aspectX != 0 && p.aspectY != 0) videoProperties_ = p;
  return true;
}

// Reads a stream header into h; fields beyond a short chunk keep their values.
bool AviSource::readStreamHeader(uint32_t size, AviStreamHeader& h) {
  uint8_t b[kAviStreamHeaderBytes] = {};
  const uint32_t kept = std::min(size, kAviStreamHeaderBytes);
  if (!readBytes(b, kept)) return false;
  auto has = [kept](uint32_t end) { return end <= kept; };
  if (has(4)) h.type = FourCC::fromBytes(b);
  if (has(8)) h.handler = FourCC::fromBytes(b + 4);
  if (has(12)) h.flags = readLE32(b + 8);
  if (has(14)) h.priority = readLE16(b + 12);
  if (has(16)) h.language = readLE16(b + 14);
  if (has(20)) h.initialFrames = readLE32(b + 16);
  if (has(24)) h.scale = readLE32(b + 20);
  if (has(28)) h.rate = readLE32(b + 24);
  if (has(32)) h.start = readLE32(b + 28);
  if (has(36)) h.length = readLE32(b + 32);
  if (has(40)) h.suggestedBufferSize = readLE32(b + 36);
  if (has(44)) h.quality = readLE32(b + 40);
  if (has(48)) h.sampleSize = readLE32(b + 44);
  if (has(56)) {
    h.frameLeft = static_cast<int16_t>(readLE16(b + 48));
    h.frameTop = static_cast<int16_t>(readLE16(b + 50));
    h.frameRight = static_cast<int16_t>(readLE16(b + 52));
    h.frameBottom = static_cast<int16_t>(readLE16(b + 54));
  }
  return size <= kept || skip(size - kept);
}

bool AviSource::readBitmapHeader(uint32_t size) {
  const uint32_t kept = std::min(size, kAviMaxBitmapHeaderSize);
  std::vector<uint8_t> b(kept);
  if (!readBytes(b.data(), kept)) return false;
  AviBitmapHeader& h = bitmap_;
  auto has = [kept](uint32_t end) { return end <= kept; };
  if (has(4)) h.size = readLE32(b.data());
  if (has(8)) h.width = static_cast<int32_t>(readLE32(b.data() + 4));
  if (has(12)) h.height = static_cast<int32_t>(readLE32(b.data() + 8));
  if (has(14)) h.planes = readLE16(b.data() + 12);
  if (has(16)) h.bitCount = readLE16(b.data() + 14);
  if (has(20)) h.compression = FourCC::fromBytes(b.data() + 16);
  if (has(24)) h.imageSize = readLE32(b.data() + 20);
  if (has(28)) h.xPelsPerMeter = static_cast<int32_t>(readLE32(b.data() + 24));
  if (has(32)) h.yPelsPerMeter = static_cast<int32_t>(readLE32(b.data() + 28));
  if (has(36)) h.colorsUsed = readLE32(b.data() + 32);
  if (has(40)) h.colorsImportant = readLE32(b.data() + 36);
  h.extra.assign(b.begin() + std::min(kept, kBitmapHeaderBytes), b.end());
  return size <= kept || skip(size - kept);
}

bool AviSource::readWaveFormat(uint32_t size) {
  uint8_t b[kAviWaveFormatBytes] = {};
  const uint32_t kept = std::min(size, kAviWaveFormatBytes);
  if (!readBytes(b, kept)) return false;
  AviWaveFormat& w = wave_;
  auto has = [kept](uint32_t end) { return end <= kept; };
  if (has(2)) w.formatTag = readLE16(b);
  if (has(4)) w.channels = readLE16(b + 2);
  if (has(8)) w.samplesPerSec = readLE32(b + 4);
  if (has(12)) w.avgBytesPerSec = readLE32(b + 8);
  if (has(14)) w.blockAlign = readLE16(b + 12);
  if (has(16)) w.bitsPerSample = readLE16(b + 14);
  if (has(18)) w.extraSize = readLE16(b + 16);
  w.extra.clear();
  // PCM has no format data; any other format's data travels with its chunks.
  if (w.formatTag != kWaveFormatPcm && size > kept) {
    const uint32_t extra =
        std::min({size - kept, static_cast<uint32_t>(w.extraSize), kAviMaxWaveExtraBytes});
    w.extra.resize(extra);
    if (!readBytes(w.extra.data(), extra)) return false;
    size -= extra;
  }
  return size <= kept || skip(size - kept);
}

// The OpenDML super index: a 24-byte header, then 16-byte entries. No more entries are taken
// than the chunk holds, whatever its count says.
bool AviSource::readSuperIndex(uint32_t size) {
  if (size < 24) return skip(size);
  uint16_t longsPerEntry = 0;
  uint8_t subType = 0, type = 0;
  uint32_t entriesInUse = 0;
  FourCC chunkId;
  uint8_t reserved[12];
  if (!read16(longsPerEntry) || !readBytes(&subType, 1) || !readBytes(&type, 1) ||
      !read32(entriesInUse) || !readFourCC(chunkId) || !readBytes(reserved, 12))
    return false;
  const uint32_t fit = (size - 24) / 16;
  const uint32_t count = std::min({entriesInUse, kAviMaxSuperIndex, fit});
  for (uint32_t i = 0; i < count; ++i) {
    AviSuperIndexEntry& e = superIndex_[i];
    if (!read64(e.offset) || !read32(e.size) || !read32(e.duration)) return false;
    superIndexCount_ = i + 1;
  }
  return skip(static_cast<int64_t>(size) - 24 - static_cast<int64_t>(count) * 16);
}

void AviSource::parseOdmlList(uint32_t listSize) {
  log("Get Odml...\n");
  FourCC id;
  uint32_t size = 0, totalFrames = 0;
  if (!readFourCC(id)) return;
  logCodes("Found %s chunk (%02X %02X %02X %02X)\n", id);
  if (!read32(size) || !read32(totalFrames)) return;
  frameCount_ = totalFrames;
  log("Odml total frame count = %d", static_cast<int>(totalFrames));
  if (listSize > 16 && !skip(static_cast<int64_t>(listSize) - 16))
    log("End of file - seek end of chunk\n");
}

// The INFO list's texts: only the start timecode ('ISMP') is kept. Returns false when the file
// ends inside the list.
bool AviSource::parseInfoList(uint32_t listSize) {
  int64_t left = static_cast<int64_t>(listSize) - 4;
  while (left >= 8) {
    FourCC id;
    uint32_t size = 0;
    if (!readFourCC(id) || !read32(size)) return false;
    left -= 8;
    if (static_cast<int64_t>(size) > left) return skip(left);
    bool ok = true;
    if (id == kIsmp && size <= 64) {
      char text[64] = {};
      ok = readBytes(text, size);
      if (ok) infoTimecode_.assign(text, strnlen(text, size));
    } else {
      ok = skip(size);
    }
    if (!ok) return false;
    left -= static_cast<int64_t>(size) + skipPad(size);
  }
  return left <= 0 || skip(left);
}

// ---- the rest -------------------------------------------------------------------------------

// Rows are size / height bytes apart, which covers both packed rows and rows padded to four
// bytes; a frame that is no whole number of rows, or has less than a byte a row (an empty chunk
// under a header claiming a billion rows), is left as it is.
void AviSource::turnFrameBottomUp(uint8_t* buffer, size_t size) const {
  if (!topDownRows_ || buffer == nullptr) return;
  const auto rows = static_cast<size_t>(bitmap_.height);
  if (rows < 2 || size < rows || size % rows != 0) return;
  const size_t stride = size / rows;
  for (size_t top = 0, bottom = rows - 1; top < bottom; ++top, --bottom)
    std::swap_ranges(buffer + top * stride, buffer + (top + 1) * stride, buffer + bottom * stride);
}

void AviSource::closeAviSource() {
  file_.reset();
  fileSize_ = 0;
}

AviAudioFormat AviSource::audioFormat() const {
  AviAudioFormat f;
  f.channels = audioChannels_;
  f.sampleRate = audioSampleRate_;
  f.bitsPerSample = audioBitsPerSample_;
  if (hasAudioStream() && wave_.formatTag != kWaveFormatPcm) {
    f.formatTag = wave_.formatTag;
    f.blockAlign = wave_.blockAlign;
    f.avgBytesPerSec = wave_.avgBytesPerSec;
    f.extra = wave_.extra;
    f.hasStreamUnits = true;
    f.streamScale = audioStream_.scale;
    f.streamRate = audioStream_.rate;
    f.streamSampleSize = audioStream_.sampleSize;
  }
  return f;
}

uint64_t AviSource::framesTheFileCanHold() const {
  if (moviDataStart_ <= 0 || fileSize_ <= moviDataStart_) return 0;
  return static_cast<uint64_t>(fileSize_ - moviDataStart_) / 8;
}

void AviSource::limitFrameCount(uint32_t n, bool damaged) {
  frameCount_ = n;
  frameCountLimited_ = true;
  endsAtDamage_ = damaged;
}

const char* aviErrorMessage(int code) {
  switch (code) {
    case kAviMissingPart:
      return "End of file - part of AVI is missing";
    case kAviFormatError:
      return "AVI Format error\nThe DV-AVI does not conform to standard";
    case kAviNonDvCompression:
      return "Non-DV compression - only DV-AVI and uncompressed AVI are supported";
    case kAviCannotOpen:
      return "Cannot open input file for read & write\nIf the file exists, check if the file is "
             "read-only\nand close any applications that may have created\nor are using this "
             "file";
    case kAviCannotCreateOutput:
      return "Cannot create newmovie.avi file -- disk full or read-only drive?";
    case kAviAlphaNotSupported:
      return "24 bit color + transparency not supported, use Millions of colors, not Millions+";
    default:
      return "";
  }
}

}  // namespace kelvo
