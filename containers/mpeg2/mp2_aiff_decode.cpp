#include "containers/mpeg2/mp2_aiff_decode.h"

#include <fcntl.h>
#include <mad.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "containers/mpeg2/mpeg2_debug.h"
#include "containers/mpeg2/mpeg2_messages.h"
#include "core/byte_order.h"

namespace kelvo {
namespace {

constexpr size_t kInputBytes = 64 * 1024;
constexpr size_t kOutputBytes = 256 * 1024;
// FORM header (12), COMM chunk (8 + 18), SSND chunk header (8) with offset and block size (8).
constexpr size_t kAiffHeaderBytes = 54;
// The AIFF is always 16-bit stereo, the sound the MPEG-2 path hands on, whatever the stream's
// channels.
constexpr int kAiffChannels = 2;
constexpr uint64_t kAiffBytesPerFrame = 2 * kAiffChannels;
constexpr uint64_t kAiffMaxDataBytes = 0xFFFFFFFFull - (kAiffHeaderBytes - 8);
// Damaged frames told one by one before only the count is kept.
constexpr unsigned kDamageLinesShown = 10;

// libmad's 28-bit fixed point to 16 bits: round, clip, shift.
inline int16_t toPcm16(mad_fixed_t s) {
  s += 1L << (MAD_F_FRACBITS - 16);
  if (s >= MAD_F_ONE) s = MAD_F_ONE - 1;
  if (s < -MAD_F_ONE) s = -MAD_F_ONE;
  return static_cast<int16_t>(s >> (MAD_F_FRACBITS + 1 - 16));
}

// The sample rate as the 80-bit IEEE extended number the COMM chunk holds.
void writeExtendedRate(uint8_t* p, unsigned rate) {
  std::memset(p, 0, 10);
  if (rate == 0) return;
  int top = 31;
  while (((rate >> top) & 1) == 0) --top;
  writeBE16(p, static_cast<uint16_t>(16383 + top));
  const uint64_t mantissa = static_cast<uint64_t>(rate) << (63 - top);
  for (int i = 0; i < 8; ++i) p[2 + i] = static_cast<uint8_t>(mantissa >> (56 - 8 * i));
}

void aiffHeader(uint8_t* h, int channels, uint64_t frames, unsigned rate, uint64_t dataBytes) {
  std::memcpy(h, "FORM", 4);
  writeBE32(h + 4, static_cast<uint32_t>(kAiffHeaderBytes - 8 + dataBytes));
  std::memcpy(h + 8, "AIFFCOMM", 8);
  writeBE32(h + 16, 18);
  writeBE16(h + 20, static_cast<uint16_t>(channels));
  writeBE32(h + 22, static_cast<uint32_t>(frames));
  writeBE16(h + 26, 16);
  writeExtendedRate(h + 28, rate);
  std::memcpy(h + 38, "SSND", 4);
  writeBE32(h + 42, static_cast<uint32_t>(8 + dataBytes));
  writeBE32(h + 46, 0);  // offset
  writeBE32(h + 50, 0);  // block size
}

class FdCloser {
 public:
  explicit FdCloser(int fd) : fd_(fd) {}
  ~FdCloser() {
    if (fd_ >= 0) ::close(fd_);
  }
  FdCloser(const FdCloser&) = delete;
  FdCloser& operator=(const FdCloser&) = delete;
  int get() const { return fd_; }
  // Closes now; returns the errno of a failing close (0 when fine).
  int close() {
    const int r = fd_ >= 0 ? ::close(fd_) : 0;
    fd_ = -1;
    return r == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

// libmad's decoder state, finished on every way out.
struct MadDecoder {
  mad_stream stream;
  mad_frame frame;
  mad_synth synth;
  MadDecoder() {
    mad_stream_init(&stream);
    mad_frame_init(&frame);
    mad_synth_init(&synth);
  }
  ~MadDecoder() {
    mad_synth_finish(&synth);
    mad_frame_finish(&frame);
    mad_stream_finish(&stream);
  }
  MadDecoder(const MadDecoder&) = delete;
  MadDecoder& operator=(const MadDecoder&) = delete;
};

bool writeAll(int fd, const uint8_t* p, size_t n, int& error) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      error = w < 0 ? errno : ENOSPC;
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// Reads up to n bytes; returns the count, or -1 with errno.
ssize_t readSome(int fd, uint8_t* p, size_t n) {
  for (;;) {
    const ssize_t r = ::read(fd, p, n);
    if (r < 0 && errno == EINTR) continue;
    return r;
  }
}

}  // namespace

Mp2DecodeResult decodeMp2ToAiff(const std::string& mp2Path, const std::string& aiffPath) {
  Mp2DecodeResult r;
  FdCloser in(::open(mp2Path.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.get() < 0) {
    r.error = errno;
    mpeg2Debug("mp2decode: cannot open %s, errno %d\n", mp2Path.c_str(), r.error);
    return r;
  }
  FdCloser out(::open(aiffPath.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
  if (out.get() < 0) {
    r.status = Mp2DecodeStatus::kOutputFailed;
    r.error = errno;
    mpeg2Debug("mp2decode: cannot open %s, errno %d\n", aiffPath.c_str(), r.error);
    return r;
  }

  std::vector<uint8_t> input(kInputBytes + MAD_BUFFER_GUARD);
  std::vector<uint8_t> output;
  output.reserve(kOutputBytes);
  uint8_t header[kAiffHeaderBytes];
  aiffHeader(header, kAiffChannels, 0, 0, 0);
  output.insert(output.end(), header, header + sizeof header);

  auto decoder = std::make_unique<MadDecoder>();
  mad_stream& stream = decoder->stream;
  bool atEnd = false;
  bool inputFailed = false;
  int outError = 0;
  uint64_t dataBytes = 0;
  auto damaged = [&](const char* what) {
    if (++r.damagedFrames <= kDamageLinesShown)
      mpeg2Debug("mp2decode: frame %u: %s\n", r.frames + r.damagedFrames, what);
  };

  while (outError == 0) {
    if (stream.buffer == nullptr || stream.error == MAD_ERROR_BUFLEN) {
      if (atEnd) break;
      size_t kept = 0;
      if (stream.next_frame != nullptr) {
        kept = static_cast<size_t>(stream.bufend - stream.next_frame);
        std::memmove(input.data(), stream.next_frame, kept);
      }
      if (kept >= kInputBytes) kept = 0;  // no frame is that long: drop the stretch
      const ssize_t got = readSome(in.get(), input.data() + kept, kInputBytes - kept);
      if (got < 0) {
        inputFailed = true;
        r.error = errno;
        break;
      }
      size_t have = kept + static_cast<size_t>(got);
      if (got == 0) {
        // The guard lets libmad decode the last frame whole.
        std::memset(input.data() + have, 0, MAD_BUFFER_GUARD);
        have += MAD_BUFFER_GUARD;
        atEnd = true;
      }
      mad_stream_buffer(&stream, input.data(), have);
      stream.error = MAD_ERROR_NONE;
    }
    if (mad_frame_decode(&decoder->frame, &stream) != 0) {
      if (stream.error == MAD_ERROR_BUFLEN) continue;
      if (MAD_RECOVERABLE(stream.error)) {
        // Bytes before the first frame (or the guard at the end) are not frames.
        if (stream.error != MAD_ERROR_LOSTSYNC || r.frames > 0) {
          if (!(atEnd && stream.error == MAD_ERROR_LOSTSYNC)) damaged(mad_stream_errorstr(&stream));
        }
        continue;
      }
      damaged(mad_stream_errorstr(&stream));
      break;
    }
    const unsigned rate = decoder->frame.header.samplerate;
    if (r.frames == 0) {
      r.sampleRate = rate;
      r.channels = MAD_NCHANNELS(&decoder->frame.header);
    } else if (rate != r.sampleRate) {
      damaged("another sample rate");
      continue;
    }
    mad_synth_frame(&decoder->synth, &decoder->frame);
    const mad_pcm& pcm = decoder->synth.pcm;
    ++r.frames;
    const uint64_t bytes = static_cast<uint64_t>(pcm.length) * kAiffBytesPerFrame;
    if (dataBytes + bytes > kAiffMaxDataBytes) {
      outError = EFBIG;
      break;
    }
    // A mono frame is spread to both channels.
    const mad_fixed_t* left = pcm.samples[0];
    const mad_fixed_t* right = pcm.samples[pcm.channels == 1 ? 0 : 1];
    for (unsigned i = 0; i < pcm.length; ++i) {
      const int16_t v[2] = {toPcm16(left[i]), toPcm16(right[i])};
      for (int16_t s : v) {
        output.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8));
        output.push_back(static_cast<uint8_t>(s));
      }
    }
    dataBytes += bytes;
    r.sampleFrames += pcm.length;
    if (output.size() >= kOutputBytes - 1152 * 4) {
      if (!writeAll(out.get(), output.data(), output.size(), outError)) break;
      output.clear();
    }
  }

  if (outError == 0) writeAll(out.get(), output.data(), output.size(), outError);
  if (outError == 0) {
    aiffHeader(header, kAiffChannels, r.sampleFrames, r.sampleRate, dataBytes);
    if (::pwrite(out.get(), header, sizeof header, 0) != static_cast<ssize_t>(sizeof header))
      outError = errno != 0 ? errno : ENOSPC;
  }
  if (outError == 0 && ::fsync(out.get()) != 0 && errno != EINVAL) outError = errno;
  const int closeError = out.close();
  if (outError == 0) outError = closeError;

  mpeg2Debug("mp2decode: %u frames decoded, %u damaged\n", r.frames, r.damagedFrames);
  if (outError != 0) {
    r.status = Mp2DecodeStatus::kOutputFailed;
    r.error = outError;
    mpeg2Debug("mp2decode: cannot write %s, errno %d\n", aiffPath.c_str(), outError);
  } else if (inputFailed) {
    r.status = Mp2DecodeStatus::kInputFailed;
    mpeg2Debug("mp2decode: cannot read %s, errno %d\n", mp2Path.c_str(), r.error);
  } else {
    r.status = r.frames > 0 ? Mp2DecodeStatus::kDone : Mp2DecodeStatus::kNoAudio;
  }
  return r;
}

Mp2DecodeResult decodeMp2ToAiff(const std::string& mp2Path, Mpeg2WorkFile& aiff) {
  if (aiff.path().empty()) {
    Mp2DecodeResult r;
    r.status = Mp2DecodeStatus::kOutputFailed;
    r.error = ENOENT;
    return r;
  }
  Mp2DecodeResult r = decodeMp2ToAiff(mp2Path, aiff.path());
  if (r.status == Mp2DecodeStatus::kOutputFailed || r.status == Mp2DecodeStatus::kInputFailed)
    aiff.remove();
  return r;
}

Mp2DecodeResult runMp2Decode(const std::vector<std::string>& args) {
  std::string input;
  std::string output;
  bool usable = !args.empty();
  for (size_t i = 1; i < args.size() && usable; ++i) {
    if (args[i] == "-Q") continue;
    if (args[i] == "-o" && i + 1 < args.size() && output.empty()) {
      output = args[++i];
    } else if (!args[i].empty() && args[i][0] != '-' && input.empty()) {
      input = args[i];
    } else {
      usable = false;
    }
  }
  if (!usable || input.empty() || output.empty()) {
    mpeg2Debug("mp2decode: usage: mp2decode INPUT -Q -o OUTPUT.aiff\n");
    Mp2DecodeResult r;
    r.error = EINVAL;
    return r;
  }
  return decodeMp2ToAiff(input, output);
}

const char* mp2DecodeWarning(const Mp2DecodeResult& result) {
  switch (result.status) {
    case Mp2DecodeStatus::kDone:
      return nullptr;
    case Mp2DecodeStatus::kNoAudio:
      return kNoAudioInMpegText;
    default:
      return kNoAudioTrackText;
  }
}

}  // namespace kelvo
