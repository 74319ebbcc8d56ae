// The header reader of the MPEG-2 video worker: it pulls elementary-stream bytes through
// nextVideoPayload, follows the start codes and cuts the stream into whole frames for the video
// decoder: a frame picture, or the two fields of a field pair, each with the sequence and group
// headers in front of it. The sequence header (with its extension) is parsed on the way, so the
// worker knows the picture size, the frame rate and the chroma form before it decodes.
//
// The bytes are gathered in one buffer allocated when the reader is made; a frame that does not
// fit (a damaged stream without start codes) is dropped and the reader resynchronises at the
// next start code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace kelvo {

class MpegAudioOutput;
class MpegStreamReader;
struct MpegStreamState;

// What the first sequence header says.
struct Mpeg2SequenceInfo {
  int width = 0;       // horizontal_size (with its extension bits)
  int height = 0;      // vertical_size
  int aspectCode = 0;  // aspect_ratio_information: 2 is 4:3, 3 is 16:9
  int frameRateCode = 0;
  int frameRateNum = 0;  // frames per second as a fraction (0/0 for a reserved code)
  int frameRateDen = 0;
  bool progressiveSequence = false;  // no sequence extension (MPEG-1) counts as progressive
  int chromaFormat = 1;              // 1 4:2:0, 2 4:2:2, 3 4:4:4

  // The coded size: whole macroblocks; for an interlaced sequence whole macroblock pairs.
  int codedWidth() const { return (width + 15) & ~15; }
  int codedHeight() const {
    return progressiveSequence ? (height + 15) & ~15 : (height + 31) & ~31;
  }
};

// The frame rate of a frame_rate_code (1..8); false for a reserved code.
bool mpeg2FrameRate(int code, int& num, int& den);

// One frame cut out of the stream, valid until the next call.
struct Mpeg2PictureUnit {
  const uint8_t* data = nullptr;
  size_t size = 0;
  char type = '?';              // 'I', 'P' or 'B' of its (first) picture
  int64_t position = 0;         // source position where its picture header was read
  bool fieldPair = false;       // two field pictures
  bool sequenceHeader = false;  // a sequence header came with it
};

enum class Mpeg2ReadResult {
  kPicture,      // unit holds the next frame
  kEnd,          // no picture is left
  kTrackFailed,  // a track's WAV file could not be made (the demultiplexer stopped)
};

class Mpeg2PictureReader {
 public:
  // Largest frame accepted, with its headers.
  static constexpr size_t kMaxUnitBytes = 8u << 20;

  Mpeg2PictureReader(MpegStreamReader& reader, MpegStreamState& state, MpegAudioOutput* audio);

  // The next frame.
  Mpeg2ReadResult next(Mpeg2PictureUnit& unit);
  // Forgets the bytes gathered so far (after the stream reader was moved).
  void restart();
  // Changes the audio destination (null: private-stream audio is only classified).
  void setAudio(MpegAudioOutput* audio) { audio_ = audio; }
  // Called when the stream reader runs dry; true when it was given more data (the next file of
  // a title that spans several), so the frame in progress carries on there.
  void setOnEnd(std::function<bool()> onEnd) { onEnd_ = std::move(onEnd); }

  // The sequence header has been seen; sequence() holds it.
  bool sequenceSeen() const { return sequenceSeen_; }
  const Mpeg2SequenceInfo& sequence() const { return sequence_; }
  // Frames dropped as too large.
  uint64_t droppedUnits() const { return dropped_; }

 private:
  // Appends the next video payload; false at the end (or a track failure: trackFailed_).
  bool pull();
  // Finds the next start code at or after from; the offset of its 00 00 01, or npos.
  size_t findStartCode(size_t from) const;
  void parseSequenceHeader(size_t at);
  void parseExtension(size_t at, bool afterPicture, int& pictureStructure);

  MpegStreamReader& reader_;
  MpegStreamState& state_;
  MpegAudioOutput* audio_;
  std::vector<uint8_t> buf_;
  size_t used_ = 0;      // bytes in buf_
  size_t consumed_ = 0;  // bytes of buf_ handed out with the last unit
  bool trackFailed_ = false;
  bool sequenceSeen_ = false;
  Mpeg2SequenceInfo sequence_;
  uint64_t dropped_ = 0;
  std::function<bool()> onEnd_;
};

}  // namespace kelvo
