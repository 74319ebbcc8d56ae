// Takes the PES headers out of a transport stream's payloads, so that only elementary-stream
// bytes reach the video decoder or the audio work file. A PES header may be split over the
// payloads of several packets (a long adaptation field leaves only a few payload bytes); the
// cutter carries what it has seen of it from one payload to the next.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kelvo {

class PesCutter {
 public:
  // A payload with the payload unit start indicator set begins a new PES packet.
  // Returns how many of the n bytes at p are header bytes; the rest are elementary stream.
  size_t headerBytesIn(const uint8_t* p, size_t n, bool unitStart);
  // Forgets any header in progress (a new stream or a restart of the reader).
  void reset() { *this = PesCutter{}; }

  // The last header completed carried a time stamp; its low 32 bits.
  bool lastHasPts() const { return lastHasPts_; }
  uint32_t lastPts() const { return lastPts_; }
  // The stream id of the last header begun (0 before the first).
  uint8_t lastStreamId() const { return streamId_; }
  // Count of headers completed (the time stamp above belongs to the last of them).
  uint32_t headersDone() const { return headersDone_; }

 private:
  void finishHeader();

  // Bytes of the header kept: the prefix, id, length, the flags bytes and a time stamp.
  static constexpr size_t kKept = 14;
  uint8_t head_[kKept] = {};
  size_t seen_ = 0;   // header bytes seen so far
  size_t total_ = 0;  // header bytes in all, once known (0 until then)
  bool inHeader_ = false;
  bool lastHasPts_ = false;
  uint32_t lastPts_ = 0;
  uint8_t streamId_ = 0;
  uint32_t headersDone_ = 0;
};

}  // namespace kelvo
