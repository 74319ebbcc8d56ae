#include "containers/mpeg2/mpeg_ac3_tracks.h"

#include "core/result_codes.h"

namespace kelvo {

Ac3Decoder* MpegAc3Tracks::decoderFor(int track) {
  if (track < 0 || track >= kMpegAudioTracks || failed_[track]) return nullptr;
  if (!decoders_[track]) {
    auto dec = std::make_unique<Ac3Decoder>();
    const int err = dec->init();
    if (err != kNoErr) {
      failed_[track] = true;
      if (error_ == 0) error_ = err;
      return nullptr;
    }
    decoders_[track] = std::move(dec);
  }
  return decoders_[track].get();
}

void MpegAc3Tracks::decode(int track, const uint8_t* data, size_t size, const uint8_t*& pcm,
                           size_t& pcmBytes) {
  pcm = nullptr;
  pcmBytes = 0;
  Ac3Decoder* dec = decoderFor(track);
  if (!dec) return;
  const int err = dec->decode(data, size, pcm, pcmBytes);
  if (err != kNoErr && error_ == 0) error_ = err;
}

void MpegAc3Tracks::flush(int track, const uint8_t*& pcm, size_t& pcmBytes) {
  pcm = nullptr;
  pcmBytes = 0;
  if (track < 0 || track >= kMpegAudioTracks || !decoders_[track]) return;
  const int err = decoders_[track]->flush(pcm, pcmBytes);
  if (err != kNoErr && error_ == 0) error_ = err;
}

uint64_t MpegAc3Tracks::damagedFrames(int track) const {
  if (track < 0 || track >= kMpegAudioTracks || !decoders_[track]) return 0;
  return decoders_[track]->damagedFrames();
}

}  // namespace kelvo
