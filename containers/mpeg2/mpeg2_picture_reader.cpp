// Cutting the video elementary stream into frames at its start codes.
#include "containers/mpeg2/mpeg2_picture_reader.h"

#include <cstring>

#include "containers/mpeg2/mpeg_demux.h"
#include "containers/mpeg2/mpeg_stream_reader.h"
#include "containers/mpeg2/mpeg_stream_state.h"

namespace kelvo {
namespace {

constexpr size_t kNone = static_cast<size_t>(-1);
constexpr uint8_t kPictureCode = 0x00;
constexpr uint8_t kLastSliceCode = 0xAF;
constexpr uint8_t kSequenceHeaderCode = 0xB3;
constexpr uint8_t kExtensionCode = 0xB5;
constexpr uint8_t kSequenceEndCode = 0xB7;
constexpr uint8_t kGroupCode = 0xB8;
// Bytes behind a start code the header parse reads (the longest is the sequence header's 8).
constexpr size_t kHeaderLookahead = 12;
constexpr int kFramePicture = 3;

}  // namespace

bool mpeg2FrameRate(int code, int& num, int& den) {
  static constexpr int kRates[9][2] = {{0, 0},  {24000, 1001}, {24, 1},
                                       {25, 1}, {30000, 1001}, {30, 1},
                                       {50, 1}, {60000, 1001}, {60, 1}};
  if (code < 1 || code > 8) {
    num = den = 0;
    return false;
  }
  num = kRates[code][0];
  den = kRates[code][1];
  return true;
}

Mpeg2PictureReader::Mpeg2PictureReader(MpegStreamReader& reader, MpegStreamState& state,
                                       MpegAudioOutput* audio)
    : reader_(reader), state_(state), audio_(audio), buf_(kMaxUnitBytes + kMpegPayloadCapacity) {}

void Mpeg2PictureReader::restart() {
  used_ = 0;
  consumed_ = 0;
  trackFailed_ = false;
}

bool Mpeg2PictureReader::pull() {
  if (trackFailed_) return false;
  const int64_t n = nextVideoPayload(reader_, state_, audio_);
  if (n == kMpegTrackFileFailed) {
    trackFailed_ = true;
    return false;
  }
  if (n <= 0) {
    if (onEnd_ && onEnd_()) return pull();
    return false;
  }
  const size_t size = static_cast<size_t>(reader_.endPtr() - reader_.readPtr());
  std::memcpy(buf_.data() + used_, reader_.readPtr(), size);
  used_ += size;
  reader_.setReadPtr(reader_.endPtr());
  return true;
}

size_t Mpeg2PictureReader::findStartCode(size_t from) const {
  const uint8_t* b = buf_.data();
  for (size_t i = from; i + 3 < used_;) {
    if (b[i + 2] > 1) {
      i += 3;
    } else if (b[i] == 0 && b[i + 1] == 0 && b[i + 2] == 1) {
      return i;
    } else {
      ++i;
    }
  }
  return kNone;
}

void Mpeg2PictureReader::parseSequenceHeader(size_t at) {
  if (at + 8 > used_) return;
  const uint8_t* b = buf_.data() + at + 4;
  Mpeg2SequenceInfo s;
  s.width = (b[0] << 4) | (b[1] >> 4);
  s.height = ((b[1] & 0x0F) << 8) | b[2];
  s.aspectCode = b[3] >> 4;
  s.frameRateCode = b[3] & 0x0F;
  mpeg2FrameRate(s.frameRateCode, s.frameRateNum, s.frameRateDen);
  s.progressiveSequence = true;  // until a sequence extension says otherwise
  s.chromaFormat = 1;
  sequence_ = s;
  sequenceSeen_ = true;
}

void Mpeg2PictureReader::parseExtension(size_t at, bool afterPicture, int& pictureStructure) {
  if (at + 9 > used_) return;
  const uint8_t* b = buf_.data() + at + 4;
  const int id = b[0] >> 4;
  if (id == 1 && !afterPicture && sequenceSeen_) {
    sequence_.progressiveSequence = ((b[1] >> 3) & 1) != 0;
    sequence_.chromaFormat = (b[1] >> 1) & 3;
    const int hext = ((b[1] & 1) << 1) | (b[2] >> 7);
    const int vext = (b[2] >> 5) & 3;
    sequence_.width = (sequence_.width & 0x0FFF) | (hext << 12);
    sequence_.height = (sequence_.height & 0x0FFF) | (vext << 12);
  } else if (id == 8 && afterPicture) {
    pictureStructure = b[2] & 3;
  }
}

Mpeg2ReadResult Mpeg2PictureReader::next(Mpeg2PictureUnit& unit) {
  if (consumed_ > 0) {
    std::memmove(buf_.data(), buf_.data() + consumed_, used_ - consumed_);
    used_ -= consumed_;
    consumed_ = 0;
  }
  size_t start = kNone;  // first byte of the frame's headers
  bool pictureSeen = false;
  int fields = 0;
  int firstStructure = kFramePicture;
  unit = Mpeg2PictureUnit{};
  size_t pos = 0;
  bool ended = false;
  for (;;) {
    const size_t sc = findStartCode(pos);
    if (sc == kNone || (sc + kHeaderLookahead > used_ && !ended)) {
      if (start == kNone && used_ > 3) {
        // Nothing of a frame yet: what was scanned is of no use.
        const size_t keep = sc == kNone ? 3 : used_ - sc;
        std::memmove(buf_.data(), buf_.data() + used_ - keep, keep);
        used_ = keep;
        pos = 0;
      } else if (used_ >= kMaxUnitBytes) {
        // A frame without end in sight: drop it and look for the next start.
        ++dropped_;
        std::memmove(buf_.data(), buf_.data() + used_ - 3, 3);
        used_ = 3;
        pos = 0;
        start = kNone;
        pictureSeen = false;
        fields = 0;
        unit = Mpeg2PictureUnit{};
        continue;
      } else if (sc == kNone) {
        pos = used_ > 3 ? used_ - 3 : 0;
      } else {
        pos = sc;
      }
      if (!ended && pull()) continue;
      if (!ended) {
        ended = true;
        continue;  // parse what is left with the bytes there are
      }
      if (pictureSeen) {
        unit.data = buf_.data() + start;
        unit.size = used_ - start;
        consumed_ = used_;
        return Mpeg2ReadResult::kPicture;
      }
      used_ = 0;
      return trackFailed_ ? Mpeg2ReadResult::kTrackFailed : Mpeg2ReadResult::kEnd;
    }
    const uint8_t code = buf_[sc + 3];
    const bool ends = code == kPictureCode || code == kSequenceHeaderCode || code == kGroupCode ||
                      code == kSequenceEndCode;
    if (ends && pictureSeen) {
      const bool secondField =
          code == kPictureCode && fields == 1 && firstStructure != kFramePicture;
      if (!secondField) {
        unit.data = buf_.data() + start;
        unit.size = sc - start;
        consumed_ = sc;
        return Mpeg2ReadResult::kPicture;
      }
      fields = 2;
      unit.fieldPair = true;
      pos = sc + 4;
      continue;
    }
    if (code == kPictureCode) {
      if (start == kNone) start = sc;
      pictureSeen = true;
      fields = 1;
      const int codingType = sc + 5 < used_ ? (buf_[sc + 5] >> 3) & 7 : 0;
      unit.type = codingType == 1 ? 'I' : codingType == 2 ? 'P' : codingType == 3 ? 'B' : '?';
      unit.position = reader_.position();
    } else if (code == kSequenceHeaderCode || code == kGroupCode) {
      if (start == kNone) start = sc;
      if (code == kSequenceHeaderCode) {
        parseSequenceHeader(sc);
        unit.sequenceHeader = true;
      }
    } else if (code == kExtensionCode) {
      int structure = kFramePicture;
      parseExtension(sc, pictureSeen, structure);
      if (pictureSeen && fields == 1) firstStructure = structure;
    } else if (code >= 0x01 && code <= kLastSliceCode && start == kNone) {
      // Slices of a frame whose start was not seen (after a seek): passed over.
    }
    pos = sc + 4;
  }
}

}  // namespace kelvo
