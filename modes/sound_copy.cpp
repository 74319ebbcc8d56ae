#include "modes/sound_copy.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/messages.h"
#include "modes/mode_messages.h"
#include "modes/movie_writer.h"
#include "modes/pcm_stereo16.h"
#include "modes/sound_messages.h"
#include "modes/sound_rates.h"

namespace kelvo {
namespace {

// Silence is written from one zeroed block; this size is a whole number of sample frames for
// every PCM layout up to 8 channels of 32 bits (and 3-byte samples).
constexpr size_t kSilenceBlock = 3840000;
// The first read learns the format from a few frames; this holds them whatever their size,
// and one whole packet of a compressed sound (DV audio carries a frame's worth, over 7 KB),
// which is read whole or not at all.
constexpr size_t kFormatReadBytes = 65536;
// The most one step reads (over 5 minutes of 48 kHz 16-bit stereo): a request beyond it moves
// this much, and the sound time follows what was read.
constexpr size_t kMaxStepBytes = size_t{64} << 20;

// Makes the zeroed silence block at least bytes long (at most kSilenceBlock).
bool zeroedSilence(SoundCopyState& state, size_t bytes) {
  if (bytes <= state.silenceZeroed) return true;
  if (!state.silence.reserve(bytes)) return false;
  std::memset(state.silence.data(), 0, state.silence.capacity());
  state.silenceZeroed = state.silence.capacity();
  return true;
}

bool grow(SoundBuffer& buffer, size_t bytes) {
  if (buffer.reserve(bytes)) return true;
  errorBox(kMsgSoundBufferMemory);
  return false;
}

// Ends the copy: the output keeps what was written and gets no more sound.
int endCopy(SoundCopyState& state) {
  state.active = false;
  return 1;
}

// Interleaves n frames of tb bytes from left and right into out (left first).
void interleave(const uint8_t* left, const uint8_t* right, int64_t n, int tb, uint8_t* out) {
  for (int64_t i = 0; i < n; ++i) {
    std::memcpy(out, left + i * tb, tb);
    std::memcpy(out + tb, right + i * tb, tb);
    out += 2 * tb;
  }
}

void swap16(uint8_t* data, size_t size) {
  for (size_t i = 0; i + 1 < size; i += 2) std::swap(data[i], data[i + 1]);
}

// Makes the step's 8- or 24-bit samples 16-bit stereo, as the AVI's sound header says they are.
// The skip count, set in the source's bytes, is counted in the converted ones from the first
// step on.
bool convertToStereo16(SoundCopyState& state) {
  const int64_t frames = state.sampleCount;
  const size_t bytes = static_cast<size_t>(frames) * kStereo16BytesPerFrame;
  if (!grow(state.converted, bytes)) return false;
  toStereo16(state.description, state.buffer.data(), frames, state.converted.data());
  if (state.firstCall && state.bytesPerFrame > 0)
    state.skipCount = state.skipCount / state.bytesPerFrame * kStereo16BytesPerFrame;
  std::swap(state.buffer, state.converted);
  state.dataSize = bytes;
  state.bytesPerFrame = kStereo16BytesPerFrame;
  return true;
}

// Writes the step's samples as AVI chunks, first the silence or the drop the skip count holds.
bool writeAviSound(SoundCopyState& state, MovieWriter& writer) {
  if (state.skipCount < 0) {
    if (!writeSilence(state, writer, -state.skipCount)) return false;
    state.skipCount = 0;
  }
  const int64_t size = static_cast<int64_t>(state.dataSize);
  if (state.skipCount < size) {
    const size_t from = static_cast<size_t>(state.skipCount);
    if (!writer.writeSound(state.buffer.data() + from, state.dataSize - from)) return false;
    state.totalSamplesAdded += (size - state.skipCount) / state.bytesPerFrame;
    state.skipCount = 0;
  } else {
    state.skipCount -= size;
  }
  return true;
}

}  // namespace

int prepareSoundCopy(SoundCopyState& state, SoundSource& source, SoundSource* secondSource,
                     int32_t delayFrames, int32_t mpeg2OffsetMs) {
  state.source = &source;
  state.secondSource = secondSource;
  state.soundTime = 0;
  state.dataSize = 0;
  state.sampleCount = 0;
  state.totalSamplesAdded = 0;
  state.active = true;
  state.firstCall = true;
  if (!state.buffer.reserve(kFormatReadBytes)) {
    errorBox(kMsgNoMemory);
    state.active = false;
    return 0;
  }
  SoundRead read;
  const int r = source.readSound(0, 4, state.buffer.data(), state.buffer.capacity(), read);
  if (reportStatus(r, kMsgGetSoundSample)) {
    state.active = false;
    return 0;
  }
  if (read.frames <= 0 || read.bytes < static_cast<size_t>(read.frames)) {
    // An empty sound track: there is nothing to copy.
    return endCopy(state);
  }
  state.description = read.description;
  state.trackBytesPerFrame = static_cast<int>(read.bytes / read.frames);
  state.bytesPerFrame = state.trackBytesPerFrame * (secondSource ? 2 : 1);
  state.sourceRateHz = read.description.rateHz / 100 * 100;
  state.channels = secondSource ? 2 : read.description.channels;
  state.sampleSize = read.description.sampleSize;
  state.skipCount = initialSkipCount(delayFrames, mpeg2OffsetMs, state.bytesPerFrame);
  return 1;
}

int copySound(SoundCopyState& state, const SoundCopyTarget& target, int64_t frames) {
  if (!state.active || !state.source) return 1;
  if (frames <= 0) return 1;  // nothing asked for
  const bool twoTracks = state.secondSource != nullptr;
  const size_t tb = static_cast<size_t>(std::max(state.trackBytesPerFrame, 1));
  frames = std::min<int64_t>(frames, static_cast<int64_t>(kMaxStepBytes / tb));
  const size_t want = std::max<size_t>(static_cast<size_t>(frames) * tb, 4);
  SoundBuffer& first = twoTracks ? state.left : state.buffer;
  if (!grow(first, want)) return 0;

  SoundRead read;
  int r = state.source->readSound(state.soundTime, frames, first.data(), first.capacity(), read);
  if (r != 0 || read.frames <= 0 || read.bytes == 0) {
    if (r != 0 && state.firstCall) {
      reportStatus(r, kMsgGetSoundSample);
      return 0;
    }
    return endCopy(state);
  }
  read.bytes = std::min(read.bytes, first.capacity());
  int64_t got = read.frames;
  state.dataSize = read.bytes;
  state.description = read.description;
  state.bytesPerFrame = static_cast<int>(std::max<size_t>(read.bytes / read.frames, 1));

  if (twoTracks) {
    const int mono = state.bytesPerFrame;
    if (!grow(state.right, read.bytes) || !grow(state.buffer, 2 * read.bytes)) return 0;
    SoundRead second;
    r = state.secondSource->readSound(state.soundTime, got, state.right.data(),
                                      state.right.capacity(), second);
    if (r != 0 || second.frames <= 0) {
      if (r != 0 && state.firstCall) {
        reportStatus(r, kMsgGetSoundSample);
        return 0;
      }
      return endCopy(state);
    }
    // The right channel may hold fewer frames; the pair is cut to what both hold.
    got = std::min({got, second.frames, static_cast<int64_t>(second.bytes / mono)});
    interleave(state.left.data(), state.right.data(), got, mono, state.buffer.data());
    state.bytesPerFrame = 2 * mono;
    state.dataSize = static_cast<size_t>(got) * state.bytesPerFrame;
    state.description.channels = 2;
    state.description.bytesPerFrame = state.bytesPerFrame;
  }
  state.sampleCount = got;
  state.soundTime += got;

  const SoundDescription& d = state.description;
  if (target.edit24p && !is24pSoundFormat(d.sampleRate, d.channels, d.sampleSize)) {
    if (state.firstCall) errorBox(kMsgCopiedSound24p);
    return 0;
  }

  if (target.aviWriter) {
    if (d.format == FourCC("twos") && d.sampleSize == 16) {
      swap16(state.buffer.data(), state.dataSize);
    } else if (convertsToStereo16(d)) {
      if (!convertToStereo16(state)) return 0;
    } else if (d.format != FourCC("sowt")) {
      // 'dvca', another compressed format, or PCM the AVI sound cannot hold as it is.
      if (state.firstCall)
        noticeBox(d.format == FourCC("dvca") ? kMsgDvAudioSilent : kMsgUnknownAudioSilent);
      return endCopy(state);
    }
  }

  if (target.edit24p) {
    state.description.sampleRate = state.outputAudioRate << 16;
    state.description.rateHz = state.outputAudioRate;
  }

  if (target.track) {
    if (!addSoundToTrack(state, *target.track, state.buffer.data(), state.dataSize,
                         state.bytesPerFrame, state.description))
      return 0;
  } else if (target.aviWriter) {
    if (!writeAviSound(state, *target.aviWriter)) return 0;
  }
  state.firstCall = false;
  return 1;
}

int addSoundToTrack(SoundCopyState& state, SoundTrackOutput& track, const uint8_t* data,
                    size_t size, int bytesPerFrame, const SoundDescription& description) {
  if (bytesPerFrame <= 0) bytesPerFrame = 1;
  if (state.skipCount < 0) {
    // Silence still owed (a skip count made for AVI output) goes first rather than growing.
    if (!addSilenceToTrack(state, track, -state.skipCount, bytesPerFrame, description)) return 0;
    state.skipCount = 0;
  }
  const int64_t total = static_cast<int64_t>(size);
  if (state.skipCount >= total) {
    state.skipCount -= total;
    return 1;
  }
  const size_t from = static_cast<size_t>(state.skipCount);
  const size_t bytes = size - from;
  const int64_t count = static_cast<int64_t>(bytes) / bytesPerFrame;
  state.skipCount = 0;
  if (bytes == 0) return 1;
  if (reportStatus(track.addSoundSamples(data + from, bytes, count, description),
                   kMsgAddSoundSample))
    return 0;
  state.totalSamplesAdded += count;
  return 1;
}

int addSilenceToTrack(SoundCopyState& state, SoundTrackOutput& track, int64_t bytes,
                      int bytesPerFrame, const SoundDescription& description) {
  if (bytesPerFrame <= 0) bytesPerFrame = 1;
  const size_t block = kSilenceBlock / bytesPerFrame * bytesPerFrame;
  if (bytes > 0 && !zeroedSilence(state, std::min<size_t>(block, bytes))) {
    errorBox(kMsgSoundBufferMemory);
    return 0;
  }
  while (bytes > 0) {
    const size_t n = std::min<size_t>(std::min(block, state.silenceZeroed), bytes);
    const int64_t count = static_cast<int64_t>(n) / bytesPerFrame;
    if (reportStatus(track.addSoundSamples(state.silence.data(), n, count, description),
                     kMsgAddSoundSample))
      return 0;
    state.totalSamplesAdded += count;
    bytes -= static_cast<int64_t>(n);
  }
  return 1;
}

bool writeSilence(SoundCopyState& state, MovieWriter& writer, int64_t bytes) {
  if (bytes > 0 && !zeroedSilence(state, std::min<size_t>(kSilenceBlock, bytes))) {
    errorBox(kMsgSoundBufferMemory);
    return false;
  }
  const int bpf = std::max(state.bytesPerFrame, 1);
  while (bytes > 0) {
    const size_t n = std::min<size_t>(std::min(kSilenceBlock, state.silenceZeroed), bytes);
    if (!writer.writeSound(state.silence.data(), n)) return false;
    state.totalSamplesAdded += static_cast<int64_t>(n) / bpf;
    bytes -= static_cast<int64_t>(n);
  }
  return true;
}

}  // namespace kelvo
