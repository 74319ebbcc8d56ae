// The AC-3 decoder of the MPEG-2 sound path: any run of AC-3 bytes in, 16-bit little-endian
// stereo PCM at 48000 Hz out. Frames may straddle calls; the bytes are split into frames by the
// codec library's AC-3 parser. 5.1 and mono streams are mixed to stereo, streams at another rate
// are resampled to 48000 Hz.
//
// One object per track: init once, decode each run of bytes, flush at the end. A frame the codec
// refuses (a bad checksum, a damaged header) is skipped and counted; the stream goes on with the
// next frame. The PCM buffer is kept between calls and only grows, so a steady stream allocates
// nothing beyond the codec library's own frame buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace kelvo {

class Ac3Decoder {
 public:
  static constexpr int kOutputRate = 48000;
  static constexpr int kOutputChannels = 2;
  static constexpr size_t kBytesPerSample = 2 * kOutputChannels;  // one stereo 16-bit sample

  Ac3Decoder();
  ~Ac3Decoder();
  Ac3Decoder(const Ac3Decoder&) = delete;
  Ac3Decoder& operator=(const Ac3Decoder&) = delete;

  // Prepares the decoder for a track. kErrNoCodec when the AC-3 decoder or parser is missing,
  // kErrOutOfMemory when an allocation fails.
  int init();

  // Takes size bytes of the stream. pcm and pcmBytes frame the PCM of the frames these bytes
  // completed (pcmBytes 0 when none), valid until the next call. kErrBadParam before init;
  // kErrOutOfMemory or kErrCodecFailed when the PCM could not be produced. Damaged frames are no
  // failure: they are skipped and counted.
  int decode(const uint8_t* data, size_t size, const uint8_t*& pcm, size_t& pcmBytes);

  // Ends the stream: decodes a frame still held by the parser and drains the resampler. The
  // decoder is ready for a new stream afterwards.
  int flush(const uint8_t*& pcm, size_t& pcmBytes);

  // Frames the codec refused since init.
  uint64_t damagedFrames() const;
  bool isOpen() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kelvo
