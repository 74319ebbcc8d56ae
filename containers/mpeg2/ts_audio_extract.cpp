#include "containers/mpeg2/ts_audio_extract.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "containers/mpeg2/mpeg2_debug.h"
#include "containers/mpeg2/mpeg_stream_state.h"
#include "containers/mpeg2/pes_cutter.h"
#include "containers/mpeg2/pes_header.h"
#include "containers/mpeg2/ts_packet.h"

namespace kelvo {
namespace {

constexpr size_t kReadBytes = 256 * kTsPacketBytes;
constexpr size_t kWriteBytes = 65536;

// Reads the input in large pieces and hands out bytes; unlike the block reader it uses every
// byte up to the end of the file.
class InputBytes {
 public:
  explicit InputBytes(int fd) : fd_(fd), buffer_(kReadBytes) {}
  int next() {
    if (pos_ >= len_ && !fill()) return -1;
    return buffer_[pos_++];
  }
  size_t read(uint8_t* out, size_t n) {
    size_t done = 0;
    while (done < n) {
      if (pos_ >= len_ && !fill()) break;
      const size_t take = std::min(n - done, len_ - pos_);
      std::memcpy(out + done, buffer_.data() + pos_, take);
      pos_ += take;
      done += take;
    }
    return done;
  }

 private:
  bool fill() {
    for (;;) {
      const ssize_t got = ::read(fd_, buffer_.data(), buffer_.size());
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) failed_ = true;
      if (got <= 0) return false;
      pos_ = 0;
      len_ = static_cast<size_t>(got);
      return true;
    }
  }
  int fd_;
  std::vector<uint8_t> buffer_;
  size_t pos_ = 0;
  size_t len_ = 0;
  bool failed_ = false;

 public:
  // A read failed (rather than the file ending).
  bool failed() const { return failed_; }
};

// Collects the output and writes it in large pieces; remembers a failed write.
class OutputBytes {
 public:
  explicit OutputBytes(int fd) : fd_(fd), buffer_(kWriteBytes) {}
  void append(const uint8_t* p, size_t n) {
    total_ += static_cast<int64_t>(n);
    while (n > 0 && !failed_) {
      const size_t take = std::min(n, buffer_.size() - used_);
      std::memcpy(buffer_.data() + used_, p, take);
      used_ += take;
      p += take;
      n -= take;
      if (used_ == buffer_.size()) flush();
    }
  }
  void flush() {
    size_t done = 0;
    while (done < used_ && !failed_) {
      const ssize_t n = ::write(fd_, buffer_.data() + done, used_ - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0)
        failed_ = true;
      else
        done += static_cast<size_t>(n);
    }
    used_ = 0;
  }
  bool failed() const { return failed_; }
  int64_t total() const { return total_; }

 private:
  int fd_;
  std::vector<uint8_t> buffer_;
  size_t used_ = 0;
  int64_t total_ = 0;
  bool failed_ = false;
};

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

bool startsPes(const uint8_t* p, size_t n, uint8_t streamId) {
  return n >= 4 && p[0] == 0 && p[1] == 0 && p[2] == 1 && p[3] == streamId;
}

}  // namespace

TsAudioResult extractTsAudio(const std::string& inputPath, const std::string& outputPath) {
  TsAudioResult result;
  Fd in;
  in.fd = ::open(inputPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat st {};
  if (in.fd >= 0 && (::fstat(in.fd, &st) != 0 || !S_ISREG(st.st_mode))) {
    ::close(in.fd);
    in.fd = -1;
  }
  if (in.fd < 0) {
    mpeg2Debug("Could not open input file\n");
    return result;
  }
  ::fcntl(in.fd, F_SETFL, ::fcntl(in.fd, F_GETFL) & ~O_NONBLOCK);
  Fd out;
  out.fd = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (out.fd < 0) {
    mpeg2Debug("Could not open output file\n");
    result.status = TsAudioStatus::kOutputFailed;
    return result;
  }

  uint8_t head[kTsDetectBytes];
  ssize_t got;
  do {
    got = ::pread(in.fd, head, sizeof head, 0);
  } while (got < 0 && errno == EINTR);
  MpegStreamState state;
  if (got <= 0 || !detectTransportStream(head, static_cast<size_t>(got), state)) return result;

  InputBytes input(in.fd);
  OutputBytes output(out.fd);
  PesCutter audioCutter;
  bool audioPtsKnown = false;
  bool videoPtsKnown = false;
  bool firstAudioHeaderPending = false;
  uint8_t packet[kTsPacketBytes];
  TsPacket ts;
  for (;;) {
    int b;
    do {
      b = input.next();
    } while (b >= 0 && b != kTsSyncByte);
    if (b < 0) break;
    packet[0] = kTsSyncByte;
    if (input.read(packet + 1, kTsPacketBytes - 1) != kTsPacketBytes - 1) break;
    if (parseTsPacket(packet, ts) != TsParse::kPayload) continue;
    const uint8_t* payload = packet + ts.payloadOffset;
    const size_t size = ts.payloadSize;
    const bool unitOrAccess = ts.payloadUnitStart || ts.randomAccess;

    if (ts.pid == state.audioPid) {
      // The packet that starts the audio begins a PES packet even when only its random access
      // indicator is set.
      bool unitStart = ts.payloadUnitStart;
      if (!result.audioFound) {
        if (!unitOrAccess || !startsPes(payload, size, 0xC0)) continue;
        result.audioFound = true;
        firstAudioHeaderPending = true;
        unitStart = true;
      }
      const uint32_t before = audioCutter.headersDone();
      const size_t header = audioCutter.headerBytesIn(payload, size, unitStart);
      if (firstAudioHeaderPending && audioCutter.headersDone() != before) {
        firstAudioHeaderPending = false;
        audioPtsKnown = audioCutter.lastHasPts();
        result.firstAudioPts = audioCutter.lastPts();
      }
      output.append(payload + header, size - header);
    } else if (ts.pid == state.videoPid && !result.videoFound) {
      if (!unitOrAccess || !startsPes(payload, size, 0xE0)) continue;
      result.videoFound = true;
      PesHeader pes;
      if (parsePesHeader(payload + 4, size - 4, pes) && pes.hasPts) {
        videoPtsKnown = true;
        result.firstVideoPts = pes.pts;
      }
    }
  }
  output.flush();

  result.delayMs = audioPtsKnown && videoPtsKnown
                       ? ptsDifferenceMs(result.firstVideoPts, result.firstAudioPts)
                       : 0;
  result.bytesOut = output.total();
  mpeg2Debug("First VideoPTS = %d, First AudioPTS = %d  / 90 msec\n",
             static_cast<int32_t>(result.firstVideoPts),
             static_cast<int32_t>(result.firstAudioPts));
  mpeg2Debug("Total bytes out = %lld\n", static_cast<long long>(result.bytesOut));
  mpeg2Debug("FirstVideoPTS-FirstAudioPTS = %d msec\n", result.delayMs);
  if (input.failed())
    result.status = TsAudioStatus::kNotTransport;
  else if (output.failed())
    result.status = TsAudioStatus::kOutputFailed;
  else
    result.status = TsAudioStatus::kDone;
  return result;
}

}  // namespace kelvo
