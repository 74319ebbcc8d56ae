// The block reader under the MPEG-2 demultiplexer: the source is read in 2048-byte blocks, and
// every byte the parsers take comes out of the current block. A read that returns fewer than
// 2048 bytes ends the stream; the bytes of such a final partial block are never handed out.
//
// While a video payload is being consumed, readPtr() and endPtr() frame it: the bytes between
// them are elementary-stream bytes for the video decoder, copied into a buffer the reader owns
// (allocated once, large enough for the largest PES payload).
//
// The source is a regular file opened read-only, or, for tests and fuzzing, bytes in memory
// that the caller keeps alive while the reader uses them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kelvo {

inline constexpr size_t kMpegBlockBytes = 2048;
// Room for one whole PES packet behind its stream id: the 16-bit length field and up to 65535
// bytes; also for one block.
inline constexpr size_t kMpegPayloadCapacity = 2 + 65535;

class MpegStreamReader {
 public:
  MpegStreamReader();
  ~MpegStreamReader();
  MpegStreamReader(const MpegStreamReader&) = delete;
  MpegStreamReader& operator=(const MpegStreamReader&) = delete;

  // Opens path read-only when it is a regular file. False when it cannot be opened.
  bool open(const std::string& path);
  // Reads size bytes at data instead of a file.
  void openBytes(const uint8_t* data, size_t size);
  void close();
  bool isOpen() const { return fd_ >= 0 || memory_ != nullptr; }

  // Restarts at byte position (0 rewinds); the end flag is cleared. False when not open or out
  // of range.
  bool seekTo(int64_t position);
  // The end of the stream was met: no byte is left in the blocks.
  bool atEnd() const { return endOfStream_; }
  // Size of the source in bytes.
  int64_t size() const { return size_; }
  // Position of the next byte a read would take (for progress).
  int64_t position() const { return blockStart_ + static_cast<int64_t>(pos_); }

  // The next byte, or -1 at the end of the stream.
  int readByte();
  // Copies up to n bytes; fewer only at the end of the stream. Returns the bytes copied.
  size_t readBytes(uint8_t* out, size_t n);
  // Passes over n bytes. False when the stream ended first.
  bool skipBytes(int64_t n);
  // Hands out the rest of the current block (a whole block after a refill), for a stream that is
  // read without demultiplexing. Returns its size, 0 at the end of the stream.
  size_t takeBlock(const uint8_t*& data);

  // Up to n bytes at a byte position of the source, read directly (not through the blocks).
  size_t peekAt(int64_t position, uint8_t* out, size_t n) const;

  // The video payload being consumed (see above).
  const uint8_t* readPtr() const { return readPtr_; }
  const uint8_t* endPtr() const { return endPtr_; }
  // Lets the video bit reader move the read pointer within the payload.
  void setReadPtr(const uint8_t* p) { readPtr_ = p; }
  // Makes the payload buffer hold n bytes copied from data (n at most kMpegPayloadCapacity) and
  // frames them; returns n.
  size_t setPayload(const uint8_t* data, size_t n);
  // Frames bytes the caller leaves in payloadBuffer(); n at most kMpegPayloadCapacity.
  size_t framePayload(size_t n);
  uint8_t* payloadBuffer() { return payload_.data(); }

 private:
  bool fillBlock();

  int fd_ = -1;
  const uint8_t* memory_ = nullptr;
  int64_t size_ = 0;
  uint8_t block_[kMpegBlockBytes];
  size_t pos_ = 0;          // next byte in block_
  size_t len_ = 0;          // bytes in block_: kMpegBlockBytes, or 0 before the first fill
  int64_t blockStart_ = 0;  // source position of block_[0]
  int64_t nextRead_ = 0;    // source position of the next block
  bool endOfStream_ = false;
  std::vector<uint8_t> payload_;
  const uint8_t* readPtr_ = nullptr;
  const uint8_t* endPtr_ = nullptr;
};

}  // namespace kelvo
