// Where the audio of a program stream's private stream 1 goes: the demultiplexer finds the
// tracks, measures their delay against the first video time stamp and pays it (silence in
// front, or audio dropped), and hands the PCM to this interface. The owner gives each track its
// destination (a WAV file for tracks 1 to 7, the output movie for track 0) and decodes AC-3.
//
// MPEG audio streams (ids 0xC0-0xDF) are not decoded on the way: an owner that takes them gets
// their PES packets as they are (the audio pre-processor copies them out before the passes).
#pragma once

#include <cstddef>
#include <cstdint>

#include "containers/mpeg2/pes_header.h"

namespace kelvo {

class MpegAudioOutput {
 public:
  virtual ~MpegAudioOutput() = default;
  // A track is met for the first time while processing; audioKind is kMpegAudioAc3 or
  // kMpegAudioLpcm. False (its WAV file could not be created) ends the parse.
  virtual bool openTrack(int track, int audioKind) = 0;
  // PCM for a started track: 16-bit little-endian stereo at 48000 Hz, size a multiple of 4
  // except where an odd LPCM payload splits a sample.
  virtual void routePcm(int track, const uint8_t* data, size_t size) = 0;
  // Decodes one AC-3 payload of a started track into PCM of the same form, which pcm and
  // pcmBytes then frame until the next call. Without a decoder there is none.
  virtual void decodeAc3(int /*track*/, const uint8_t* /*data*/, size_t /*size*/,
                         const uint8_t*& pcm, size_t& pcmBytes) {
    pcm = nullptr;
    pcmBytes = 0;
  }
  // MPEG audio goes to mpegAudioPacket only when this is true; otherwise it is passed over by
  // its length.
  virtual bool takesMpegAudio() const { return false; }
  // One MPEG audio PES packet of stream streamId: its parsed header and the payload behind it.
  virtual void mpegAudioPacket(int /*streamId*/, const PesHeader& /*pes*/,
                               const uint8_t* /*payload*/, size_t /*size*/) {}
};

}  // namespace kelvo
