#include "containers/mxf/mxf_dv_audio.h"

#include "filters/dv_frame_audio.h"

namespace kelvo {
namespace {

constexpr size_t kSourcePackOffset = 4323;  // audio block 3 of sequence 0, behind its block id
constexpr uint8_t kSourcePackId = 0x50;
constexpr uint8_t kDvcpro50AudioFlag = 0x04;  // in the second byte of a 50 Mbit/s frame

}  // namespace

int extractDvAudio(const uint8_t* frame, size_t frameBytes, uint8_t* out) {
  bool is625 = false;
  switch (frameBytes) {
    case 240'000:
    case 288'000:
      if ((frame[1] & kDvcpro50AudioFlag) == 0) return 0;
      is625 = frameBytes == 288'000;
      break;
    case 120'000:
    case 144'000:
    case 480'000:  // DVCPRO HD 1080 lines: the sound of the first channel pair
    case 576'000:
      is625 = frameBytes == 144'000 || frameBytes == 576'000;
      break;
    default:
      return 0;
  }
  if (frame[kSourcePackOffset] != kSourcePackId) return 0;
  int samples = 0;
  switch (frame[kSourcePackOffset + 1] & 0x3F) {
    case 20: samples = 1600; break;
    case 22: samples = 1602; break;
    case 24: samples = 1920; break;
    default: return 0;
  }
  // The count decides how many sequences the samples are spread over; one of the other line
  // system would reach past a 525-line frame or mix its channels.
  if ((samples == 1920) != is625) return 0;

  DvAudioFormat format;
  format.is625 = is625;
  format.sampleRate = 48000;
  format.bits = 16;
  format.samples = samples;
  int16_t pcm[2 * 1920];
  kelvo::extractDvAudio(frame, format, pcm);
  for (int i = 0; i < 2 * samples; ++i) {
    const auto v = static_cast<uint16_t>(pcm[i]);
    out[2 * i] = static_cast<uint8_t>(v & 0xFF);
    out[2 * i + 1] = static_cast<uint8_t>(v >> 8);
  }
  return samples;
}

}  // namespace kelvo
