// The walk through the frame data: chunk by chunk through the 'movi' lists of the first piece
// and of every RIFF 'AVIX' piece behind it. Frame reading stops at each video chunk; the audio
// transfer walks to the end and hands every audio chunk on.
#include <algorithm>

#include "containers/avi/avi_reader.h"
#include "core/messages.h"

namespace kelvo {
namespace {

constexpr FourCC kRiff("RIFF");
constexpr FourCC kList("LIST");
constexpr FourCC kAvix("AVIX");
constexpr FourCC kMovi("movi");

// The stream number of a chunk id ("01wb" is 1); -1 when its first two characters are no number.
int streamNumberOf(FourCC id) {
  const uint8_t a = id.bytes[0], b = id.bytes[1];
  if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
  return (a - '0') * 10 + (b - '0');
}

// Only the 3rd and 4th characters of 'dc' and 'db' are tested, so any stream number is
// accepted. Capture tools name the frames of a Type 1 file's one interleaved stream '00__'; the
// stream number is tested there, as '__' ends no other chunk id worth a frame.
bool isVideoChunk(FourCC id) {
  const uint8_t c = id.bytes[2], d = id.bytes[3];
  if (c == 'd') return d == 'c' || d == 'b';
  return c == '_' && d == '_' && streamNumberOf(id) >= 0;
}
bool isAudioChunk(FourCC id) { return id.bytes[2] == 'w' && id.bytes[3] == 'b'; }

}  // namespace

bool AviSource::isSoundChunk(FourCC id) const {
  if (!isAudioChunk(id)) return false;
  return audioStreamCount_ <= 1 || streamNumberOf(id) == audioStreamNumber_;
}

// Reads the header of the next piece, which must be RIFF 'AVIX'.
AviSource::Walk AviSource::nextPiece() {
  FourCC id;
  if (atEnd() || !readFourCC(id)) {
    log("End of file - read RIFF\n");
    return Walk::EndOfData;
  }
  if (id != kRiff) {
    log("Expecting new RIFF - not found\n");
    return Walk::EndOfData;
  }
  uint32_t size = 0;
  FourCC form;
  if (!read32(size) || !readFourCC(form)) {
    log("End of file - read RIFF\n");
    return Walk::EndOfData;
  }
  logCodes("Type is %s (%02X %02X %02X %02X)\n", form);
  if (form != kAvix) {
    log("Expecting AVIX RIFF - not found\n");
    return Walk::BadPiece;
  }
  riffLeft_ = static_cast<int64_t>(size) - 4;
  listLeft_ = 0;
  return Walk::Continue;
}

// Outside a 'movi' list: takes the next chunk of the piece; a 'movi' list opens, anything else
// is passed over whole.
AviSource::Walk AviSource::walkPieceChunk() {
  if (atEnd()) {
    log("End of file - read frame\n");
    return Walk::EndOfData;
  }
  FourCC id;
  uint32_t size = 0;
  if (!readFourCC(id) || !read32(size)) {
    log("End of file - read frame\n");
    return Walk::Failed;
  }
  if (id == kList) {
    FourCC type;
    if (!readFourCC(type)) {
      log("End of file - read frame\n");
      return Walk::Failed;
    }
    logCodes("Type is %s (%02X %02X %02X %02X)\n", type);
    riffLeft_ -= 12;
    listLeft_ = static_cast<int64_t>(size) - 4;
    if (type == kMovi) return Walk::Continue;
    if (listLeft_ > 0) {
      if (!skip(listLeft_)) {
        log("End of file - read frame\n");
        return Walk::Failed;
      }
      riffLeft_ -= listLeft_;
    }
    riffLeft_ -= skipPad(size);
    listLeft_ = 0;
    return Walk::Continue;
  }
  if (!skip(size)) {
    log("End of file - read frame\n");
    return Walk::Failed;
  }
  riffLeft_ -= static_cast<int64_t>(size) + 8 + skipPad(size);
  return Walk::Continue;
}

// Reads one audio chunk's payload into the audio buffer (at most kAviMaxAudioChunk bytes of it;
// the rest is passed over) and hands it to audio when given.
bool AviSource::readAudioChunk(FourCC id, uint32_t size, AviAudioSink* audio, bool& refused) {
  const size_t kept = std::min<size_t>(size, kAviMaxAudioChunk);
  if (kept > static_cast<size_t>(std::max<int64_t>(0, fileSize_ - position()))) {
    log("Input End of file\n");
    return false;
  }
  if (audioBuffer_.size() < kept) audioBuffer_.resize(kept);
  audioBytes_ = 0;
  if (!readBytes(audioBuffer_.data(), kept)) return false;
  if (size > kept && !skip(static_cast<int64_t>(size) - static_cast<int64_t>(kept))) return false;
  audioBytes_ = kept;
  refused = audio != nullptr && !audio->audioChunk(id, audioBuffer_.data(), kept);
  return true;
}

// Walks to the next video chunk (frame mode) and leaves the file at its payload, or walks to the
// end handing every audio chunk on (transfer mode). Every step reads at least one chunk header,
// so the walk always ends at the end of the file.
AviSource::Walk AviSource::walkMovi(bool transfer, AviAudioSink* audio, uint32_t& frameSize) {
  for (;;) {
    if (riffLeft_ <= 0) {
      const Walk w = nextPiece();
      if (w != Walk::Continue) return w;
      continue;
    }
    if (listLeft_ <= 0) {
      const Walk w = walkPieceChunk();
      if (w != Walk::Continue) return w;
      continue;
    }
    if (atEnd()) {
      log("End of file - read frame\n");
      return Walk::EndOfData;
    }
    FourCC id;
    uint32_t size = 0;
    if (!readFourCC(id) || !read32(size)) {
      log("End of file - read frame\n");
      return Walk::Failed;
    }
    logCodes("Found %s subchunk (%02X %02X %02X %02X)\n", id);
    log("Length is %d\n", static_cast<int>(size));
    if (!transfer && isVideoChunk(id)) {
      frameSize = size;
      return Walk::Frame;
    }
    if (isSoundChunk(id)) {
      bool refused = false;
      if (!readAudioChunk(id, size, audio, refused)) {
        log("End of file - read audio\n");
        return Walk::Failed;
      }
      if (refused && transfer) return Walk::Refused;
    } else if (!skip(size)) {
      log("End of file - read frame\n");
      return Walk::Failed;
    }
    const int64_t used = static_cast<int64_t>(size) + 8 + skipPad(size);
    riffLeft_ -= used;
    listLeft_ -= used;
  }
}

int64_t AviSource::readAviFrame(uint8_t* buffer, size_t capacity, AviAudioSink* audio) {
  if (!file_) return kAviReadError;
  if (logging_) {
    openLog(true);
    if (!log_) {
      if (MessageSink* sink = currentMessageSink()) sink->showError("Could not reopen debug file");
      logging_ = false;
    }
  }
  int64_t result = 0;
  if (framesRead_ < frameCount_) {
    uint32_t size = 0;
    const Walk w = walkMovi(false, audio, size);
    if (w == Walk::Frame) {
      lastFrameBytes_ = size;
      framesRead_ += 1;
      log("Reading frame %d at %lld\n", static_cast<int>(framesRead_),
          static_cast<long long>(position()));
      log("RIFF length %lld, List length %lld\n", static_cast<long long>(riffLeft_),
          static_cast<long long>(listLeft_));
      lastFramePosition_ = position();
      riffLeft_ -= static_cast<int64_t>(size) + 8;
      listLeft_ -= static_cast<int64_t>(size) + 8;
      if (size > capacity) {
        // The chunk is consumed so the next read finds the chunk behind it.
        result = skip(size) ? kAviFrameTooLarge : kAviReadError;
      } else if (!readBytes(buffer, size)) {
        log("End of file - read frame\n");
        result = kAviReadError;
      } else {
        turnFrameBottomUp(buffer, size);
        result = size;
      }
      if (result != kAviReadError) {
        const int64_t pad = skipPad(size);
        riffLeft_ -= pad;
        listLeft_ -= pad;
      }
    } else {
      result = w == Walk::Failed ? kAviReadError : 0;
    }
  } else {
    result = repeatLastFrame(buffer, capacity);
  }
  closeLog();
  return result;
}

// Every frame has been delivered: the last one is delivered again, and the file stays where it
// was. Nothing is delivered when no frame was ever read.
int64_t AviSource::repeatLastFrame(uint8_t* buffer, size_t capacity) {
  if (lastFramePosition_ <= 0) return 0;
  if (lastFrameBytes_ > capacity) return kAviFrameTooLarge;
  const int64_t here = position();
  int64_t result = kAviReadError;
  if (seekTo(lastFramePosition_) && readBytes(buffer, lastFrameBytes_)) {
    turnFrameBottomUp(buffer, lastFrameBytes_);
    result = lastFrameBytes_;
  }
  seekTo(here);
  return result;
}

uint32_t AviSource::countWholeFrames(uint32_t minFrameBytes, bool* damaged) {
  if (damaged != nullptr) *damaged = false;
  if (!file_) return 0;
  const int64_t here = position();
  const int64_t riffLeft = riffLeft_, listLeft = listLeft_;
  if (seekTo(moviDataStart_)) {
    riffLeft_ = riffLeftAtOpen_;
    listLeft_ = moviListBytes_;
  }
  uint32_t whole = 0;
  bool hitDamage = true;
  for (;;) {
    uint32_t size = 0;
    const Walk w = walkMovi(false, nullptr, size);
    if (w != Walk::Frame) {
      hitDamage = w != Walk::EndOfData;
      break;
    }
    if (position() + static_cast<int64_t>(size) > fileSize_) break;  // cut short inside it
    if (size != 0 && size < minFrameBytes) break;                    // a short frame
    if (whole == UINT32_MAX || !skip(size)) break;
    ++whole;
    const int64_t used = static_cast<int64_t>(size) + 8 + skipPad(size);
    riffLeft_ -= used;
    listLeft_ -= used;
  }
  std::clearerr(file_.get());
  seekTo(here);
  riffLeft_ = riffLeft;
  listLeft_ = listLeft;
  audioBytes_ = 0;
  if (damaged != nullptr) *damaged = hitDamage;
  return whole;
}

int AviSource::transferAviAudio(AviAudioSink& audio) {
  if (!file_) return 0;
  uint32_t unused = 0;
  return walkMovi(true, &audio, unused) == Walk::EndOfData ? 1 : 0;
}

}  // namespace kelvo
