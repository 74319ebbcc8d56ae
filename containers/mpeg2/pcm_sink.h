// Where decoded MPEG-2 sound goes: 16-bit little-endian stereo PCM at 48000 Hz. The output
// movie's sound path is one (track 0), a WAV file another; the AC-3 decoder hands its PCM to the
// demultiplexer in the same form.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kelvo {

class PcmSink {
 public:
  virtual ~PcmSink() = default;
  // False when the destination refused the bytes; the caller stops sending.
  virtual bool takePcm(const uint8_t* data, size_t size) = 0;
};

// Decodes one track's AC-3 payloads. pcm and pcmBytes frame the PCM (16-bit stereo 48000 Hz)
// the payload completed, valid until the next call; none when the payload ended no frame.
class MpegAc3Decoder {
 public:
  virtual ~MpegAc3Decoder() = default;
  virtual void decode(int track, const uint8_t* data, size_t size, const uint8_t*& pcm,
                      size_t& pcmBytes) = 0;
};

}  // namespace kelvo
