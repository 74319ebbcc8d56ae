// Starting an AVI output: the header list, the INFO and Tdat lists and the first movi list,
// all with fixed sizes so that every later value is patched in place.
#include "containers/avi/avi_writer.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <utility>

#include "core/output_file.h"
#include "core/messages.h"

namespace kelvo {

namespace {

constexpr uint32_t kStreamListFixedSize = 32332;  // video strl size without its strf payload
constexpr uint32_t kAudioStreamListSize = 32360;
constexpr uint32_t kOdmlListSize = 260;
constexpr uint32_t kDmlhSize = 248;
constexpr uint32_t kMainHeaderSize = 56;
constexpr uint32_t kVprpFixedSize = 36;  // the video properties header before its fields
constexpr uint32_t kVprpFieldSize = 32;  // one field's description
constexpr uint32_t kStreamHeaderSize = 56;
constexpr size_t kMaxInfoTapeName = 2048;       // keeps the INFO list inside its fixed size
constexpr int32_t kDefaultPelsPerMeter = 2835;  // 72 dpi
constexpr uint16_t kWaveFormatPcm = 1;
constexpr uint32_t kWaveFormatSize = 18;     // the wave format without its format data
constexpr size_t kMaxWaveExtraBytes = 2048;  // format data kept; the header list has room

// Start timecode (100-ns units) as hours:minutes:seconds:frames at the output rate.
std::string timecodeText(int64_t start, uint32_t rate, uint32_t scale) {
  int64_t fps = scale != 0 ? (static_cast<int64_t>(rate) + scale / 2) / scale : 0;
  char text[32];
  if (fps <= 0) {
    std::snprintf(text, sizeof text, "00:00:00:00");
    return text;
  }
  int64_t frames = fps == 25 ? start * fps / 10000000 : start * fps / 10010000;
  int64_t seconds = frames / fps;
  std::snprintf(text, sizeof text, "%02" PRId64 ":%02" PRId64 ":%02" PRId64 ":%02" PRId64,
                seconds / 3600, seconds / 60 % 60, seconds % 60, frames % fps);
  return text;
}

// The start time (100-ns units) whose Tdat text (timecodeText) shows the digits of tc: the
// frames its digits count, at the output's whole frames per second, each lasting the frame
// time that text assumes, rounded up so that its truncating division gives the digits back.
int64_t timecodeStart(const AviTimecode& tc, uint32_t rate, uint32_t scale) {
  const int64_t fps = scale != 0 ? (static_cast<int64_t>(rate) + scale / 2) / scale : 0;
  if (fps <= 0) return 0;
  const int64_t frames =
      ((static_cast<int64_t>(tc.hours) * 60 + tc.minutes) * 60 + tc.seconds) * fps + tc.frames;
  const int64_t unit = fps == 25 ? 10000000 : 10010000;
  return (frames * unit + fps - 1) / fps;
}

// SMPTE text of tc, the form AVI readers take from 'ISMP': ';' before the frames when drop-frame.
std::string smpteText(const AviTimecode& tc) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d%c%02d", tc.hours, tc.minutes, tc.seconds,
                tc.dropFrame ? ';' : ':', tc.frames);
  return text;
}

// A text chunk payload: the text, its terminating zero, padded with zero to an even length.
std::string paddedText(const std::string& text) {
  std::string payload = text;
  payload.push_back('\0');
  if (payload.size() % 2 != 0) payload.push_back('\0');
  return payload;
}

// text zero-padded or cut to exactly n bytes.
std::string fixedText(const std::string& text, size_t n) {
  std::string payload = text.substr(0, n);
  payload.resize(n, '\0');
  return payload;
}

AviBitmapHeader baseHeader(int width, int height, FourCC compression, uint32_t imageSize) {
  AviBitmapHeader h;
  h.width = width;
  h.height = height;
  h.planes = 1;
  h.bitCount = 24;
  h.compression = compression;
  h.imageSize = imageSize;
  return h;
}

}  // namespace

AviWriter::AviWriter() = default;
AviWriter::~AviWriter() { finishAviOutput(); }

bool AviWriter::isOpen() const { return file_ != nullptr; }

void AviWriter::setAudioFormat(const AviAudioFormat& format) { audio_ = format; }

// PCM: one unit per sample frame of channels x bytes per sample. Other sound: the source's own
// units, else blocks of block align bytes at its data rate.
AviWriter::AudioUnits AviWriter::audioUnits() const {
  if (audio_.formatTag == kWaveFormatPcm) {
    const uint64_t align = static_cast<uint64_t>(std::max(audio_.channels, 0)) *
                           ((static_cast<uint64_t>(std::max(audio_.bitsPerSample, 0)) + 7) / 8);
    const uint64_t rate = static_cast<uint64_t>(std::max(audio_.sampleRate, 0)) * align;
    return {static_cast<uint32_t>(align), static_cast<uint32_t>(rate),
            static_cast<uint32_t>(align)};
  }
  if (audio_.hasStreamUnits && audio_.streamScale != 0 && audio_.streamRate != 0)
    return {audio_.streamScale, audio_.streamRate, audio_.streamSampleSize};
  return {audio_.blockAlign, audio_.avgBytesPerSec, audio_.blockAlign};
}

void AviWriter::setAviOutputGeometry(int width, int height, bool uncompressed) {
  if (uncompressed)
    outputFrameBytes_ = static_cast<uint32_t>(width) * static_cast<uint32_t>(height) * 3;
  else
    outputFrameBytes_ = height == 576 ? 144000 : 120000;
}

int AviWriter::beginDvAviOutput(const std::string& path, uint32_t frameCount, bool isPal,
                                uint32_t rate, uint32_t scale, bool uncompressed,
                                int64_t startTimecode, const std::string& tapeName) {
  const int height = isPal ? 576 : 480;
  AviBitmapHeader h = uncompressed
                          ? baseHeader(720, height, FourCC(), 720u * height * 3)
                          : baseHeader(720, height, FourCC("dvsd"), isPal ? 144000 : 120000);
  return beginAviOutput(path, frameCount, scale, rate, tapeName.empty() ? path : tapeName,
                        startTimecode, h);
}

int AviWriter::beginDvcpro50AviOutput(const std::string& path, uint32_t frameCount, bool isPal,
                                      uint32_t rate, uint32_t scale, int64_t startTimecode,
                                      const std::string& tapeName) {
  AviBitmapHeader h =
      baseHeader(720, isPal ? 576 : 480, FourCC("dv50"), isPal ? 288000 : 240000);
  return beginAviOutput(path, frameCount, scale, rate, tapeName.empty() ? path : tapeName,
                        startTimecode, h);
}

int AviWriter::beginRgbAviOutput(const std::string& path, uint32_t frameCount, uint32_t rate,
                                 uint32_t scale, int height, int width, int64_t startTimecode,
                                 const std::string& tapeName) {
  AviBitmapHeader h = baseHeader(width, height, FourCC(),
                                 static_cast<uint32_t>(width) * static_cast<uint32_t>(height) * 3);
  return beginAviOutput(path, frameCount, scale, rate, tapeName.empty() ? path : tapeName,
                        startTimecode, h);
}

int AviWriter::beginSameFormatAviOutput(const std::string& path, uint32_t frameCount,
                                        const AviBitmapHeader& sourceHeader, uint32_t rate,
                                        uint32_t scale, int64_t startTimecode,
                                        const std::string& tapeName) {
  return beginAviOutput(path, frameCount, scale, rate, tapeName.empty() ? path : tapeName,
                        startTimecode, sourceHeader);
}

int AviWriter::beginAviOutput(const std::string& path, uint32_t frameCount, uint32_t scale,
                              uint32_t rate, const std::string& tapeName, int64_t startTimecode,
                              const AviBitmapHeader& header) {
  // The timecode set for this output, whatever becomes of it.
  const std::optional<AviTimecode> timecode = std::exchange(timecode_, std::nullopt);
  if (file_) finishAviOutput();

  // Fresh state for the new file.
  writeErrorShown_ = false;
  writeFailed_ = false;
  pieceNumber_ = 0;
  newPieceDue_ = false;
  pieceVideo_.clear();
  pieceAudio_.clear();
  idx1Entries_.clear();
  pieceAudioSamples_ = 0;
  totalFrames_ = 0;
  totalAudioSamples_ = 0;
  maxVideoChunk_ = 0;
  maxAudioChunk_ = 0;
  videoSuperEntries_ = 0;
  audioSuperEntries_ = 0;
  hasAudio_ = audio_.channels > 0;
  // PCM without a sample frame size counts nothing; other sound of sample size 0 counts chunks.
  const uint32_t unitBytes = audioUnits().sampleSize;
  audioUnitBytes_ = unitBytes != 0 ? unitBytes : (audio_.formatTag == kWaveFormatPcm ? -1 : 0);

  char message[4200];
  std::snprintf(message, sizeof message, kAviOpenFailedFormat, path.c_str());
  // A bitmap header too large for the fixed header list cannot be written.
  if (std::max<uint32_t>(header.size, 40) > kAviMaxBitmapHeaderSize) {
    errorBox(message);
    return 0;
  }
  file_ = OutputFile::create(path);
  if (!file_) {
    errorBox(message);
    return 0;
  }

  const uint32_t imageSize = header.imageSize;
  uint32_t perPiece = imageSize == 0 ? 178 : static_cast<uint32_t>(kAviMaxListBytes / imageSize);
  framesPerPiece_ = std::clamp<uint32_t>(perPiece, 1, kAviMaxFramesPerPiece);
  int64_t expected = (static_cast<int64_t>(frameCount) - 1) / framesPerPiece_ + 1;
  auto expectedPieces = static_cast<uint32_t>(
      std::clamp<int64_t>(expected, 1, kAviMaxSuperIndexEntries));

  putFourCC("RIFF");
  riffSizePos_ = position();
  put32(0);
  riffBytes_ = 0;
  putFourCC("AVI ");
  writeHeaderList(frameCount, scale, rate, header, expectedPieces);
  writeInfoLists(tapeName, startTimecode, timecode, frameCount, scale, rate);
  writeMoviStart();
  moviDataStart_ = videoIndexSlotPos_;
  videoProperties_ = AviVideoProperties{};  // what was set describes this output alone
  return writeFailed_ ? 0 : 1;
}

void AviWriter::writeHeaderList(uint32_t frameCount, uint32_t scale, uint32_t rate,
                                const AviBitmapHeader& header, uint32_t expectedPieces) {
  const uint32_t imageSize = header.imageSize;
  const uint32_t strfSize = std::max<uint32_t>(header.size, 40);
  const uint32_t strfPad = strfSize % 2;

  putFourCC("LIST");
  put32(kAviHeaderListSize);
  const int64_t listStart = position();
  putFourCC("hdrl");

  putFourCC("avih");
  put32(kMainHeaderSize);
  put32(rate != 0 ? static_cast<uint32_t>((static_cast<uint64_t>(scale) * 1000000 + rate / 2) /
                                          rate)
                  : 0);
  put32(scale != 0 ? static_cast<uint32_t>(static_cast<uint64_t>(imageSize) * rate / scale) : 0);
  put32(0);      // padding granularity
  put32(0x810);  // has index, trust chunk type
  avihTotalFramesPos_ = position();
  put32(frameCount);
  put32(0);                  // initial frames
  put32(hasAudio_ ? 2 : 1);  // streams
  avihBufferSizePos_ = position();
  put32(2 * imageSize);
  put32(static_cast<uint32_t>(header.width));
  put32(static_cast<uint32_t>(header.height));
  putZeros(16);

  // Video stream.
  putFourCC("LIST");
  put32(kStreamListFixedSize + strfSize + strfPad + videoPropertiesBytes());
  putFourCC("strl");
  putFourCC("strh");
  put32(kStreamHeaderSize);
  putFourCC("vids");
  putFourCC(header.compression.isZero() ? FourCC("DIB ") : header.compression);
  put32(0);  // flags
  put16(0);  // priority
  put16(0);  // language
  put32(0);  // initial frames
  put32(scale);
  put32(rate);
  put32(0);  // start
  videoLengthPos_ = position();
  put32(frameCount);
  videoBufferSizePos_ = position();
  put32(imageSize + 45);
  put32(0);  // quality
  put32(0);  // sample size
  put16(0);
  put16(0);
  put16(static_cast<uint16_t>(header.width));
  put16(static_cast<uint16_t>(header.height));

  putFourCC("strf");
  put32(strfSize);
  put32(strfSize);
  put32(static_cast<uint32_t>(header.width));
  put32(static_cast<uint32_t>(header.height));
  put16(header.planes);
  put16(header.bitCount);
  putFourCC(header.compression);
  put32(static_cast<uint32_t>(header.width) * static_cast<uint32_t>(header.height) * 3);
  put32(static_cast<uint32_t>(header.xPelsPerMeter != 0 ? header.xPelsPerMeter
                                                          : kDefaultPelsPerMeter));
  put32(static_cast<uint32_t>(header.yPelsPerMeter != 0 ? header.yPelsPerMeter
                                                          : kDefaultPelsPerMeter));
  put32(header.colorsUsed);
  put32(header.colorsImportant);
  const size_t extraRoom = strfSize - 40;
  const size_t extraBytes = std::min(extraRoom, header.extra.size());
  put(header.extra.data(), extraBytes);
  putZeros(extraRoom - extraBytes + strfPad);

  putFourCC("indx");
  put32(kAviIndexSlotSize);
  videoSuperIndexPos_ = position();
  put16(4);  // longs per entry
  put16(0);  // sub-type 0, type 0: index of indexes
  put32(expectedPieces);
  putFourCC("00db");
  putZeros(kAviIndexSlotSize - 12);
  writeVideoProperties(header, scale, rate);

  if (hasAudio_) writeAudioStreamList(expectedPieces);

  // OpenDML extended header.
  putFourCC("LIST");
  put32(kOdmlListSize);
  putFourCC("odml");
  putFourCC("dmlh");
  put32(kDmlhSize);
  dmlhTotalFramesPos_ = position();
  put32(frameCount);
  putZeros(kDmlhSize - 4);

  // The list keeps its size with or without the audio stream: the JUNK fills what is left.
  const int64_t used = position() - listStart;
  putFourCC("JUNK");
  const int64_t junk = static_cast<int64_t>(kAviHeaderListSize) - used - 8;
  put32(static_cast<uint32_t>(junk));
  putZeros(static_cast<size_t>(junk));
}

// The audio stream's list. It grows by the format data a sound other than PCM carries.
void AviWriter::writeAudioStreamList(uint32_t expectedPieces) {
  const AudioUnits units = audioUnits();
  const bool pcm = audio_.formatTag == kWaveFormatPcm;
  const uint32_t waveExtra =
      pcm ? 0 : static_cast<uint32_t>(std::min(audio_.extra.size(), kMaxWaveExtraBytes));
  const uint32_t waveSize = kWaveFormatSize + waveExtra;
  const uint32_t wavePad = waveSize % 2;
  putFourCC("LIST");
  put32(kAudioStreamListSize + waveSize + wavePad - kWaveFormatSize);
  putFourCC("strl");
  putFourCC("strh");
  put32(kStreamHeaderSize);
  putFourCC("auds");
  put32(0);  // handler
  put32(0);  // flags
  put16(0);  // priority
  put16(0);  // language
  put32(0);  // initial frames
  put32(units.scale);
  put32(units.rate);
  put32(0);  // start
  audioLengthPos_ = position();
  put32(0);
  audioBufferSizePos_ = position();
  put32(200000);
  put32(0);  // quality
  put32(units.sampleSize);
  putZeros(8);  // frame rectangle

  putFourCC("strf");
  put32(waveSize);
  put16(audio_.formatTag);
  put16(static_cast<uint16_t>(audio_.channels));
  put32(static_cast<uint32_t>(audio_.sampleRate));
  put32(pcm ? units.rate : audio_.avgBytesPerSec);
  put16(pcm ? static_cast<uint16_t>(units.sampleSize) : audio_.blockAlign);
  put16(static_cast<uint16_t>(audio_.bitsPerSample));
  put16(static_cast<uint16_t>(waveExtra));
  put(audio_.extra.data(), waveExtra);
  putZeros(wavePad);

  putFourCC("JUNK");
  put32(2);
  put16(0);

  putFourCC("indx");
  put32(kAviIndexSlotSize);
  audioSuperIndexPos_ = position();
  put16(4);
  put16(0);
  put32(expectedPieces);
  putFourCC("01wb");
  putZeros(kAviIndexSlotSize - 12);
}

uint32_t AviWriter::videoPropertiesBytes() const {
  const AviVideoProperties& p = videoProperties_;
  if (p.aspectX == 0 || p.aspectY == 0) return 0;
  return 8 + kVprpFixedSize + (p.progressive ? 1 : 2) * kVprpFieldSize;
}

void AviWriter::writeVideoProperties(const AviBitmapHeader& header, uint32_t scale, uint32_t rate) {
  const uint32_t bytes = videoPropertiesBytes();
  if (bytes == 0) return;
  const AviVideoProperties& p = videoProperties_;
  const auto width = static_cast<uint32_t>(header.width);
  const auto height = static_cast<uint32_t>(header.height < 0 ? -header.height : header.height);
  const uint32_t fields = p.progressive ? 1 : 2;
  // The two line systems by their rasters; any other is left unnamed.
  uint32_t token = 0, standard = 0;
  if (width == 720 && height == 480) {
    token = 4;  // NTSC, Rec. 601 sampling
    standard = 2;
  } else if (width == 720 && height == 576) {
    token = 2;  // PAL, Rec. 601 sampling
    standard = 1;
  }
  putFourCC("vprp");
  put32(bytes - 8);
  put32(token);
  put32(standard);
  // Pictures (fields or frames) per second.
  put32(scale != 0
            ? static_cast<uint32_t>((static_cast<uint64_t>(rate) * fields + scale / 2) / scale)
            : 0);
  put32(width);  // total width and height of the raster
  put32(height);
  put32(static_cast<uint32_t>(p.aspectX) << 16 | p.aspectY);
  put32(width);  // the frame's width and height
  put32(height);
  put32(fields);
  for (uint32_t f = 0; f < fields; ++f) {
    // Listed in the order shown: the first field is the upper one (line 0) when it comes first.
    const bool upper = fields == 1 || (f == 0) == p.upperFieldFirst;
    put32(height / fields);  // compressed bitmap height and width
    put32(width);
    put32(height / fields);  // valid bitmap height and width
    put32(width);
    put32(0);  // valid bitmap x and y offsets
    put32(0);
    put32(0);                             // x offset in the raster
    put32(fields == 1 || upper ? 0 : 1);  // first valid line
  }
}

void AviWriter::writeInfoLists(const std::string& tapeName, int64_t startTimecode,
                               const std::optional<AviTimecode>& recording, uint32_t frameCount,
                               uint32_t scale, uint32_t rate) {
  auto textChunk = [this](FourCC id, const std::string& text) {
    std::string payload = paddedText(text);
    putFourCC(id);
    put32(static_cast<uint32_t>(text.size() + 1));
    put(payload.data(), payload.size());
  };

  if (recording) startTimecode = timecodeStart(*recording, rate, scale);
  const std::string tape = tapeName.substr(0, kMaxInfoTapeName);
  // Wide enough for any frame count and scale; an end beyond the 64-bit range is cut to it.
  __int128 end = startTimecode;
  if (rate != 0) end += static_cast<__int128>(frameCount) * scale * 10000000 / rate;
  end = std::clamp<__int128>(end, INT64_MIN, INT64_MAX);

  putFourCC("LIST");
  put32(kAviInfoListSize);
  const int64_t infoStart = position();
  putFourCC("INFO");
  textChunk("TAPE", tape);
  textChunk("TCOD", std::to_string(startTimecode));
  if (recording) textChunk("ISMP", smpteText(*recording));
  textChunk("TCDO", std::to_string(static_cast<int64_t>(end)));
  textChunk("VMAJ", "4");
  textChunk("VMIN", "0");
  const int64_t used = position() - infoStart;
  putFourCC("JUNK");
  const int64_t junk = static_cast<int64_t>(kAviInfoListSize) - used - 8;
  put32(static_cast<uint32_t>(junk));
  putZeros(static_cast<size_t>(junk));

  const std::string timecode = fixedText(timecodeText(startTimecode, rate, scale), 18);
  const std::string reel = fixedText(tapeName, 40);
  putFourCC("LIST");
  const int64_t tdatSizePos = position();
  put32(0);
  const int64_t tdatStart = position();
  putFourCC("Tdat");
  putFourCC("tc_O");
  put32(18);
  put(timecode.data(), timecode.size());
  putFourCC("tc_A");
  put32(18);
  put(timecode.data(), timecode.size());
  putFourCC("rn_O");
  put32(40);
  put(reel.data(), reel.size());
  putFourCC("rn_A");
  put32(40);
  put(reel.data(), reel.size());
  const auto content = static_cast<uint32_t>(position() - tdatStart);
  patch32(tdatSizePos, content);
  putFourCC("JUNK");
  put32(256 - content - 8);
  putZeros(256 - content - 8);
}

void AviWriter::writeMoviStart() {
  putFourCC("LIST");
  moviSizePos_ = position();
  put32(0);
  listBytes_ = 0;
  putFourCC("movi");
  videoIndexSlotPos_ = position();
  putFourCC("JUNK");
  put32(kAviIndexSlotSize);
  putZeros(kAviIndexSlotSize);
  audioIndexSlotPos_ = position();
  putFourCC("JUNK");
  put32(kAviIndexSlotSize);
  putZeros(kAviIndexSlotSize);
}

}  // namespace kelvo
