// The demultiplexer's AC-3 decoder: one platform AC-3 decoder per track, made when the track's
// first payload arrives. A track whose decoder cannot be made gives no sound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "containers/mpeg2/mpeg_stream_state.h"
#include "containers/mpeg2/pcm_sink.h"
#include "platform/decoders/ac3_decoder.h"

namespace kelvo {

class MpegAc3Tracks : public MpegAc3Decoder {
 public:
  void decode(int track, const uint8_t* data, size_t size, const uint8_t*& pcm,
              size_t& pcmBytes) override;
  // The end of the stream for a track: the PCM its decoder still held.
  void flush(int track, const uint8_t*& pcm, size_t& pcmBytes);
  // Frames of a track that were skipped as damaged.
  uint64_t damagedFrames(int track) const;
  // The first failure of a decoder (0: none), one of the platform result codes.
  int error() const { return error_; }

 private:
  Ac3Decoder* decoderFor(int track);

  std::unique_ptr<Ac3Decoder> decoders_[kMpegAudioTracks];
  bool failed_[kMpegAudioTracks] = {};
  int error_ = 0;
};

}  // namespace kelvo
