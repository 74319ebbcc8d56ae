// What the demultiplexer knows about the stream it reads: its form, the camera PIDs of a
// transport stream, the time stamps it has taken and, for a program stream, the kind of audio it
// met and each audio track's outstanding delay.
#pragma once

#include <cstdint>

#include "containers/mpeg2/pes_cutter.h"

namespace kelvo {

enum MpegStreamForm : int {
  kMpegElementaryStream = 0,  // read without demultiplexing
  kMpegProgramStream = 1,     // 2048-byte packs (DVD)
  kMpegTransportStream = 2,   // 188-byte packets (HDV)
};

enum MpegAudioKind : int {
  kMpegAudioNone = 0,
  kMpegAudioAc3 = 1,
  kMpegAudioLpcm = 2,
  kMpegAudioMpeg = 3,
  kMpegAudioDts = 4,
};

inline constexpr uint16_t kHdvVideoPid = 0x810;
inline constexpr uint16_t kHdvAudioPid = 0x814;
// MPEG audio streams of a program stream.
inline constexpr int kMpegAudioFirstId = 0xC0;
inline constexpr int kMpegAudioLastId = 0xDF;
inline constexpr int kMpegAudioLastDvdId = 0xC7;  // a DVD's MPEG audio streams end here
// Audio tracks of a program stream: sub-streams 0x80-0x87 (AC-3) and 0xA0-0xA7 (LPCM).
inline constexpr int kMpegAudioTracks = 8;
// PCM on the MPEG-2 path: 16-bit stereo at 48000 Hz.
inline constexpr int64_t kPcmBytesPerMs = 192;

struct MpegStreamState {
  int streamForm = kMpegElementaryStream;
  uint16_t videoPid = kHdvVideoPid;
  uint16_t audioPid = kHdvAudioPid;
  uint32_t firstVideoPts = 0;  // from the first video PES header with a time stamp
  bool firstVideoPtsTaken = false;
  uint32_t audioPts = 0;           // the latest private-stream audio time stamp
  int audioKind = kMpegAudioNone;  // the kind of audio last met in a program stream
  unsigned audioKindsMet = 0;      // every kind met so far, as bits 1 << kind
  // Per track: bytes of silence still to write (positive) or of audio still to drop (negative).
  int64_t trackDelay[kMpegAudioTracks] = {};
  bool trackStarted[kMpegAudioTracks] = {};  // the track has its destination

  // Set by the caller.
  bool audioWithFrames = false;     // audio travels with the frames: private-stream audio is taken
  bool processingActive = false;    // an MPEG-2 processing mode runs: tracks may start
  bool firstVideoPtsKnown = false;  // decoding has started, so tracks may measure their delay

  // Carried between packets.
  PesCutter videoCutter;  // transport-stream video PES headers
  int lpcmCarry = -1;     // the odd byte of an LPCM payload, waiting for its pair

  // A program stream carries audio of this kind.
  void meetAudio(int kind) {
    audioKind = kind;
    audioKindsMet |= 1u << kind;
  }
  bool metAudio(int kind) const { return (audioKindsMet & (1u << kind)) != 0; }

  // Forgets what was taken from the stream (time stamps, audio kind, tracks), keeping the form,
  // the PIDs and the caller's settings: a new run over the same source.
  void restartRun() {
    firstVideoPts = 0;
    firstVideoPtsTaken = false;
    audioPts = 0;
    audioKind = kMpegAudioNone;
    audioKindsMet = 0;
    for (int t = 0; t < kMpegAudioTracks; ++t) {
      trackDelay[t] = 0;
      trackStarted[t] = false;
    }
    videoCutter.reset();
    lpcmCarry = -1;
  }
};

}  // namespace kelvo
