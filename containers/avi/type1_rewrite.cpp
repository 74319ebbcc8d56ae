#include "containers/avi/type1_rewrite.h"

#include <vector>

#include "filters/dv_frame_audio.h"

namespace kelvo {
namespace {

constexpr size_t kNtscFrameBytes = 120'000;
constexpr size_t kPalFrameBytes = 144'000;

// The frame's sound as little-endian 16-bit stereo bytes; false when it has none to read.
bool frameSound(const uint8_t* frame, size_t bytes, int expectedRate, std::vector<int16_t>& pcm,
                std::vector<uint8_t>& out, int& samples) {
  DvAudioFormat format;
  if (!readDvAudioFormat(frame, bytes, format) || format.sampleRate != expectedRate) return false;
  extractDvAudio(frame, format, pcm.data());
  samples = format.samples;
  for (int i = 0; i < 2 * samples; ++i) {
    const uint16_t v = static_cast<uint16_t>(pcm[static_cast<size_t>(i)]);
    out[2 * static_cast<size_t>(i)] = static_cast<uint8_t>(v & 0xFF);
    out[2 * static_cast<size_t>(i) + 1] = static_cast<uint8_t>(v >> 8);
  }
  return true;
}

bool fail(Type1Rewrite& result, std::string problem) {
  result.problem = std::move(problem);
  return false;
}

}  // namespace

bool rewriteType1AsType2(AviSource& source, AviWriter& writer, const std::string& outPath,
                         const std::function<bool()>& stopRequested, Type1Rewrite& result) {
  result = Type1Rewrite{};
  const uint32_t frameCount = source.frameCount();
  if (frameCount == 0) return fail(result, "the file's header counts no frames");

  std::vector<uint8_t> frame(kPalFrameBytes);
  std::vector<int16_t> pcm(2 * kDvMaxAudioSamples);
  std::vector<uint8_t> sound(4 * kDvMaxAudioSamples);

  int64_t size = source.readAviFrame(frame.data(), frame.size());
  if (size != static_cast<int64_t>(kNtscFrameBytes) &&
      size != static_cast<int64_t>(kPalFrameBytes)) {
    return fail(result, "frame 1 is not a DV25 frame of 120000 or 144000 bytes");
  }
  const size_t frameBytes = static_cast<size_t>(size);
  const bool isPal = frameBytes == kPalFrameBytes;
  DvAudioFormat first;
  const bool hasSound = readDvAudioFormat(frame.data(), frameBytes, first);
  result.sampleRate = hasSound ? first.sampleRate : 0;

  AviAudioFormat audio;
  audio.channels = 2;
  audio.sampleRate = hasSound ? first.sampleRate : 48000;
  audio.bitsPerSample = 16;
  writer.setAudioFormat(audio);
  // DV25 runs at 30000/1001 frames/s on 525 lines and at 25 on 625.
  const uint32_t rate = isPal ? 25 : 30000, scale = isPal ? 1 : 1001;
  if (!writer.beginDvAviOutput(outPath, frameCount, isPal, rate, scale, false)) {
    return fail(result, "the output could not be created");
  }

  int lastSamples = hasSound ? first.samples : 0;
  for (uint32_t k = 0; k < frameCount; ++k) {
    if (stopRequested && stopRequested()) {
      writer.finishAviOutput();
      return fail(result, "stopped by the user");
    }
    if (k > 0) {
      size = source.readAviFrame(frame.data(), frame.size());
      if (size <= 0) {
        writer.finishAviOutput();
        return fail(result, "frame " + std::to_string(k + 1) + " of " + std::to_string(frameCount) +
                                " could not be read");
      }
      if (static_cast<size_t>(size) != frameBytes) {
        writer.finishAviOutput();
        return fail(result, "frame " + std::to_string(k + 1) + " is not a DV frame of " +
                                std::to_string(frameBytes) + " bytes");
      }
    }
    if (hasSound) {
      int samples = 0;
      if (frameSound(frame.data(), frameBytes, first.sampleRate, pcm, sound, samples)) {
        lastSamples = samples;
      } else {
        // A frame whose sound cannot be read keeps the sound in step: silence as long as the
        // frame before.
        ++result.framesWithoutSound;
        samples = lastSamples;
        std::fill(sound.begin(), sound.begin() + 4 * samples, uint8_t{0});
      }
      if (!writer.writeAviAudioChunk(FourCC("01wb"), sound.data(),
                                     static_cast<uint32_t>(4 * samples))) {
        writer.finishAviOutput();
        return fail(result, "the output could not be written");
      }
      result.audioSamples += static_cast<uint64_t>(samples);
    }
    if (!writer.writeAviVideoChunk(frame.data(), static_cast<uint32_t>(frameBytes))) {
      writer.finishAviOutput();
      return fail(result, "the output could not be written");
    }
    ++result.frames;
  }
  if (!writer.finishAviOutput()) return fail(result, "the output could not be written");
  return true;
}

}  // namespace kelvo
