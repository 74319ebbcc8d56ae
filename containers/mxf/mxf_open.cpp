// Opening an MXF file: the KLV walk up to the essence, the descriptors on the way, and what the
// video or audio file then publishes.
#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "containers/mxf/mxf_frame_size.h"
#include "containers/mxf/mxf_klv.h"
#include "containers/mxf/mxf_reader.h"
#include "core/messages.h"

namespace kelvo {
namespace {

// What the walk found.
struct Walk {
  bool essenceFound = false;
  bool audioDescriptor = false;  // an AES3 descriptor came before the essence
  bool berFailed = false;        // a BER length was refused (its message is shown)
  int64_t essenceStart = 0;
  uint64_t essenceLength = 0;  // as the file states it
  MxfDescriptor descriptor;
};

// Walks from the start of the file: each packet is a valid key, a BER length and its value.
// The walk ends at the essence, at the first invalid key or short key, at a refused BER
// length, at a length of 0, and at a value that would run past the end of the file.
void walkKlv(const MxfFile& f, std::vector<uint8_t>& scratch, Walk& w) {
  int64_t pos = 0;
  for (;;) {
    uint8_t key[kMxfKeyBytes];
    if (!f.readAt(pos, key, sizeof key) || !isValidMxfKey(key)) return;
    pos += static_cast<int64_t>(kMxfKeyBytes);

    uint8_t ber[kMxfMaxBerBytes];
    const size_t available = static_cast<size_t>(std::min<int64_t>(sizeof ber, f.bytesFrom(pos)));
    if (!f.readAt(pos, ber, available)) return;
    uint64_t length = 0;
    size_t used = 0;
    const BerStatus status = decodeBerLength(ber, available, length, used);
    if (status != BerStatus::kOk) {
      errorBox(status == BerStatus::kTooLong ? kMxfBerTooLongText : kMxfBerIncompleteText);
      w.berFailed = true;
      return;
    }
    pos += static_cast<int64_t>(used);
    if (length == 0) return;

    if (sameMxfKey(key, kMxfDvDifClipKey) || sameMxfKey(key, kMxfAes3ClipKey)) {
      w.essenceFound = true;
      w.essenceStart = pos;
      w.essenceLength = length;
      return;
    }
    const uint64_t left = static_cast<uint64_t>(f.bytesFrom(pos));
    if (length > left) return;
    const bool picture = sameMxfKey(key, kMxfCdciDescriptorKey);
    const bool sound = sameMxfKey(key, kMxfAes3DescriptorKey);
    if (picture || sound) {
      const size_t take = static_cast<size_t>(std::min<uint64_t>(length, kMxfMaxDescriptorBytes));
      scratch.resize(take);
      if (!f.readAt(pos, scratch.data(), take)) return;
      parseMxfLocalItems(scratch.data(), take, w.descriptor);
      if (sound) w.audioDescriptor = true;
    }
    pos += static_cast<int64_t>(length);
  }
}

// printf-style text of any length (a message names its file, and paths may be long).
std::string describe(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string describe(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  return text;
}

// Shows a refusal of ours when the file was opened as the video file; an audio open stays
// silent, as the caller warns about missing audio files with the path it tried.
void refuse(MxfOpenPurpose purpose, const std::string& text) {
  if (purpose == MxfOpenPurpose::kVideo) errorBox(text);
}

// Audio: bytes of sound per video frame. Without a duration they follow from the edit rate and
// the sample size of 48 kHz mono sound; 0 when neither gives them.
int64_t audioBytesPerFrame(const Walk& w) {
  const MxfDescriptor& d = w.descriptor;
  if (d.duration > 0)
    return static_cast<int64_t>(std::min<uint64_t>(w.essenceLength, INT64_MAX) /
                                static_cast<uint64_t>(d.duration));
  if (d.rate < 1.0f || d.rate > 120.0f || d.quantizationBits < 8 || d.quantizationBits > 32)
    return 0;
  const int bytesPerSample = static_cast<int>((d.quantizationBits + 7) / 8);
  return static_cast<int64_t>(48000.0 * bytesPerSample / d.rate);
}

int openAudio(MxfSource& src, MxfFile& file, const Walk& w, int64_t present, MxfOpenPurpose purpose,
              const std::string& path) {
  if (src.audioFileCount >= kMxfMaxAudioFiles) {
    const std::string text =
        describe("Two MXF audio files are open already; %s is not added", path.c_str());
    refuse(purpose, text);
    return kMxfNoEssence;
  }
  const int64_t bytesPerFrame = audioBytesPerFrame(w);
  if (bytesPerFrame <= 0 && w.descriptor.duration <= 0) {
    const std::string text = describe(
        "MXF audio descriptor states no duration and no usable edit rate (%g) or sample size "
        "(%" PRIu32 " bits): %s",
        static_cast<double>(w.descriptor.rate), w.descriptor.quantizationBits, path.c_str());
    refuse(purpose, text);
    return kMxfNoEssence;
  }
  MxfAudioFile& a = src.audioFiles[src.audioFileCount++];
  a.file = std::move(file);
  a.essenceStart = w.essenceStart;
  a.essenceLength = present;
  a.position = 0;
  a.bytesPerFrame = bytesPerFrame;
  a.bitsPerSample = static_cast<int>(std::min<uint32_t>(w.descriptor.quantizationBits, 64));
  a.statedLength = static_cast<int64_t>(std::min<uint64_t>(w.essenceLength, INT64_MAX));
  a.path = path;
  src.audioBytesPerFrame = bytesPerFrame;
  return kMxfAudioFile;
}

// Picture sizes beyond this are no picture; keeping them small keeps the doubling defined.
int pictureSide(uint32_t v) { return static_cast<int>(std::min<uint32_t>(v, 65535)); }

int openVideo(MxfSource& src, MxfFile& file, const Walk& w, int64_t present, MxfOpenPurpose purpose,
              const std::string& path, MxfOpenInfo& info) {
  if (purpose == MxfOpenPurpose::kAudio) return kMxfNoEssence;  // the open video file stays
  const MxfDescriptor& d = w.descriptor;
  const int width = pictureSide(d.storedWidth);
  int height = pictureSide(d.storedHeight);
  if (width == 1920) height = 1080;
  if (width == 720) height *= 2;  // P2 descriptors store the height of one field

  const int64_t stated = static_cast<int64_t>(std::min<uint64_t>(w.essenceLength, INT64_MAX));
  int64_t frameBytes = 0;
  if (d.duration > 0) {
    frameBytes = mxfFrameBytesFromDuration(stated, d.duration);
    if (frameBytes == 0) {
      const std::string text =
          describe("MXF video essence of %" PRId64
                   " bytes is too short for its duration of %" PRId64 " frames: %s",
                   stated, d.duration, path.c_str());
      errorBox(text);
      return kMxfNoEssence;
    }
  } else {
    // No duration (ffmpeg's writer leaves it out): the frame size comes from the essence.
    const size_t head =
        static_cast<size_t>(std::min<int64_t>(present, static_cast<int64_t>(kMxfDifProbeBytes)));
    src.scratch.resize(head);
    if (file.readAt(w.essenceStart, src.scratch.data(), head))
      frameBytes = mxfFrameBytesFromEssence(src.scratch.data(), head, stated, width, height);
    if (frameBytes == 0) {
      const std::string text =
          describe("MXF picture descriptor states no duration, and the video essence of %" PRId64
                   " bytes is no whole number of DV frames for %dx%d: %s",
                   stated, width, height, path.c_str());
      errorBox(text);
      return kMxfNoEssence;
    }
  }
  if (frameBytes > kMxfMaxFrameBytes) {
    const std::string text =
        describe("MXF video frames of %" PRId64
                 " bytes are larger than the largest supported (%" PRId64 "): %s",
                 frameBytes, kMxfMaxFrameBytes, path.c_str());
    errorBox(text);
    return kMxfNoEssence;
  }

  src.videoFile = std::move(file);
  src.videoEssenceStart = w.essenceStart;
  src.videoEssenceLength = present;
  src.frameBytes = frameBytes;
  src.nextFrame = 0;
  src.width = width;
  src.height = height;
  // The frames the file really holds: a capture cut short has fewer than its descriptor says.
  const int64_t whole = present / frameBytes;
  src.duration = d.duration > 0 ? std::min(d.duration, whole) : whole;
  src.statedDuration = d.duration > 0 ? d.duration : stated / frameBytes;
  src.videoPath = path;
  src.rate = d.rate;
  src.framesPerSecond = d.framesPerSecond;
  src.aspect = d.hasAspect ? d.aspect : 0.0f;

  info.duration = src.duration;
  info.height = height;
  info.width = width;
  info.frameBytes = frameBytes;
  info.aspect = src.aspect;
  return kMxfVideoFile;
}

}  // namespace

int openMxf(MxfSource& src, const std::string& path, MxfOpenInfo& info, MxfOpenPurpose purpose) {
  info = MxfOpenInfo{};
  // A video open starts a new clip: nothing of the previous one stays, even when this fails.
  if (purpose == MxfOpenPurpose::kVideo) closeMxf(src);
  MxfFile file;
  if (!file.open(path)) return kMxfNoEssence;

  Walk w;
  walkKlv(file, src.scratch, w);
  if (!w.essenceFound) {
    if (!w.berFailed) {
      const std::string text = "MXF file holds no clip-wrapped DV-DIF or AES3 essence: " + path;
      refuse(purpose, text.c_str());
    }
    return kMxfNoEssence;
  }
  // The essence a file holds ends with the file, whatever its length says.
  const int64_t present = static_cast<int64_t>(
      std::min<uint64_t>(w.essenceLength, static_cast<uint64_t>(file.bytesFrom(w.essenceStart))));

  info.audioBits = static_cast<int>(std::min<uint32_t>(w.descriptor.quantizationBits, 64));
  info.rate = w.descriptor.rate;
  info.duration = w.descriptor.duration;
  info.aspect = w.descriptor.hasAspect ? w.descriptor.aspect : 0.0f;
  const int result = w.audioDescriptor ? openAudio(src, file, w, present, purpose, path)
                                       : openVideo(src, file, w, present, purpose, path, info);
  if (result == kMxfNoEssence) info = MxfOpenInfo{};
  return result;
}

}  // namespace kelvo
