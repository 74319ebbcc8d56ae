#include "containers/mpeg2/mpeg_stream_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "containers/mpeg2/mpeg2_debug.h"
#include "core/read_only_file.h"

namespace kelvo {

MpegStreamReader::MpegStreamReader() : payload_(kMpegPayloadCapacity) {}

MpegStreamReader::~MpegStreamReader() { close(); }

bool MpegStreamReader::open(const std::string& path) {
  close();
  int64_t size = 0;
  const int fd = openRegularFileForReading(path, size);
  if (fd < 0) return false;
  fd_ = fd;
  size_ = size;
  seekTo(0);
  return true;
}

void MpegStreamReader::openBytes(const uint8_t* data, size_t size) {
  close();
  static const uint8_t kNothing = 0;
  memory_ = data != nullptr ? data : &kNothing;
  size_ = static_cast<int64_t>(data != nullptr ? size : 0);
  seekTo(0);
}

void MpegStreamReader::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  memory_ = nullptr;
  size_ = 0;
  pos_ = len_ = 0;
  blockStart_ = nextRead_ = 0;
  endOfStream_ = false;
  readPtr_ = endPtr_ = nullptr;
}

bool MpegStreamReader::seekTo(int64_t position) {
  if (!isOpen() || position < 0 || position > size_) return false;
  pos_ = len_ = 0;
  blockStart_ = nextRead_ = position;
  endOfStream_ = false;
  readPtr_ = endPtr_ = nullptr;
  return true;
}

size_t MpegStreamReader::peekAt(int64_t position, uint8_t* out, size_t n) const {
  if (!isOpen() || position < 0 || position >= size_) return 0;
  n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(n), size_ - position));
  if (memory_ != nullptr) {
    std::memcpy(out, memory_ + position, n);
    return n;
  }
  size_t done = 0;
  while (done < n) {
    const ssize_t got = ::pread(fd_, out + done, n - done, static_cast<off_t>(position + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

bool MpegStreamReader::fillBlock() {
  if (endOfStream_) return false;
  const size_t got = peekAt(nextRead_, block_, kMpegBlockBytes);
  if (got < kMpegBlockBytes) {
    // A short read ends the stream; the partial block is not used.
    endOfStream_ = true;
    pos_ = len_ = 0;
    blockStart_ = nextRead_;
    mpeg2Debug("Cannot read anymore of this file!\n");
    return false;
  }
  blockStart_ = nextRead_;
  nextRead_ += static_cast<int64_t>(kMpegBlockBytes);
  pos_ = 0;
  len_ = kMpegBlockBytes;
  return true;
}

int MpegStreamReader::readByte() {
  if (pos_ >= len_ && !fillBlock()) return -1;
  return block_[pos_++];
}

size_t MpegStreamReader::readBytes(uint8_t* out, size_t n) {
  size_t done = 0;
  while (done < n) {
    if (pos_ >= len_ && !fillBlock()) break;
    const size_t take = std::min(n - done, len_ - pos_);
    std::memcpy(out + done, block_ + pos_, take);
    pos_ += take;
    done += take;
  }
  return done;
}

bool MpegStreamReader::skipBytes(int64_t n) {
  while (n > 0) {
    if (pos_ >= len_ && !fillBlock()) return false;
    const size_t take =
        static_cast<size_t>(std::min<int64_t>(n, static_cast<int64_t>(len_ - pos_)));
    pos_ += take;
    n -= static_cast<int64_t>(take);
  }
  return true;
}

size_t MpegStreamReader::takeBlock(const uint8_t*& data) {
  if (pos_ >= len_ && !fillBlock()) return 0;
  data = block_ + pos_;
  const size_t n = len_ - pos_;
  pos_ = len_;
  return n;
}

size_t MpegStreamReader::setPayload(const uint8_t* data, size_t n) {
  n = std::min(n, payload_.size());
  if (n > 0) std::memmove(payload_.data(), data, n);
  return framePayload(n);
}

size_t MpegStreamReader::framePayload(size_t n) {
  n = std::min(n, payload_.size());
  readPtr_ = payload_.data();
  endPtr_ = payload_.data() + n;
  return n;
}

}  // namespace kelvo
