// Private stream 1 of a program stream: the sub-stream id picks AC-3 (0x80-0x87), DTS
// (0x88-0x8F) or LPCM (0xA0-0xA7). A track met for the first time while processing measures its
// delay against the first video time stamp: a positive delay is paid at once as silence, a
// negative one by dropping the first bytes of its PCM.
#include <algorithm>
#include <cstring>

#include "containers/mpeg2/mpeg_audio_output.h"
#include "containers/mpeg2/mpeg_demux.h"
#include "containers/mpeg2/mpeg_stream_state.h"
#include "containers/mpeg2/pes_header.h"

namespace kelvo {
namespace {

constexpr size_t kAc3HeaderBytes = 3;   // frame count, first access unit pointer
constexpr size_t kLpcmHeaderBytes = 6;  // those and the emphasis, format and range bytes

const uint8_t kSilence[4096] = {};

// Gives the track its destination and pays a positive delay as silence. False when the
// destination could not be made.
bool startTrack(int track, int kind, MpegStreamState& state, MpegAudioOutput& audio) {
  if (!audio.openTrack(track, kind)) return false;
  state.trackStarted[track] = true;
  int64_t delay =
      static_cast<int64_t>(ptsDifferenceMs(state.audioPts, state.firstVideoPts)) * kPcmBytesPerMs;
  while (delay > 0) {
    const size_t n = static_cast<size_t>(std::min<int64_t>(delay, sizeof kSilence));
    audio.routePcm(track, kSilence, n);
    delay -= static_cast<int64_t>(n);
  }
  state.trackDelay[track] = delay;
  return true;
}

bool mayStart(const MpegStreamState& state) {
  return state.firstVideoPtsKnown && state.firstVideoPtsTaken && state.processingActive;
}

// Pays a negative delay by dropping bytes, then routes the rest.
void deliver(int track, const uint8_t* pcm, size_t size, MpegStreamState& state,
             MpegAudioOutput& audio) {
  int64_t& delay = state.trackDelay[track];
  if (delay < 0) {
    const size_t drop = static_cast<size_t>(std::min<int64_t>(-delay, static_cast<int64_t>(size)));
    delay += static_cast<int64_t>(drop);
    pcm += drop;
    size -= drop;
  }
  if (size > 0) audio.routePcm(track, pcm, size);
}

}  // namespace

bool takePrivateStream1(uint8_t* data, size_t size, MpegStreamState& state,
                        MpegAudioOutput* audio) {
  if (size == 0) return true;
  const uint8_t sub = data[0];
  const bool take = audio != nullptr && state.audioWithFrames;

  if (sub >= 0x80 && sub <= 0x87) {
    state.meetAudio(kMpegAudioAc3);
    if (!take || size < 1 + kAc3HeaderBytes) return true;
    const int track = sub - 0x80;
    if (!state.trackStarted[track]) {
      if (!mayStart(state)) return true;
      if (!startTrack(track, kMpegAudioAc3, state, *audio)) return false;
    }
    const uint8_t* pcm = nullptr;
    size_t pcmBytes = 0;
    audio->decodeAc3(track, data + 1 + kAc3HeaderBytes, size - 1 - kAc3HeaderBytes, pcm, pcmBytes);
    if (pcm != nullptr && pcmBytes > 0) deliver(track, pcm, pcmBytes, state, *audio);
    return true;
  }
  if (sub >= 0x88 && sub <= 0x8F) {
    state.meetAudio(kMpegAudioDts);
    return true;
  }
  if (sub >= 0xA0 && sub <= 0xA7) {
    state.meetAudio(kMpegAudioLpcm);
    // Only the first LPCM track is taken; it goes where AC-3 track 0 goes.
    if (!take || sub != 0xA0 || size < 1 + kLpcmHeaderBytes) return true;
    if (!state.trackStarted[0]) {
      if (!mayStart(state)) return true;
      if (!startTrack(0, kMpegAudioLpcm, state, *audio)) return false;
    }
    // The samples are big-endian 16-bit words; a payload of odd size leaves its last byte for
    // the next one, so the pairs stay aligned. The byte in front of the samples is header, free
    // to take the carried byte.
    uint8_t* samples = data + 1 + kLpcmHeaderBytes;
    size_t n = size - 1 - kLpcmHeaderBytes;
    if (state.lpcmCarry >= 0) {
      *--samples = static_cast<uint8_t>(state.lpcmCarry);
      ++n;
      state.lpcmCarry = -1;
    }
    if (n % 2 != 0) {
      state.lpcmCarry = samples[n - 1];
      --n;
    }
    for (size_t i = 0; i < n; i += 2) std::swap(samples[i], samples[i + 1]);
    deliver(0, samples, n, state, *audio);
    return true;
  }
  return true;  // sub-pictures and other sub-streams
}

}  // namespace kelvo
