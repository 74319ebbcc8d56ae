// The sound blocks a MovieReader passes (an AVI source's audio chunks) added to a QuickTime
// output's sound track, through the same skip-count rule as the copied sound. Each block's
// sample count comes from the source's wave format.
#pragma once

#include "containers/avi/avi_writer.h"
#include "modes/movie_reader.h"
#include "modes/sound_copy.h"

namespace kelvo {

class SoundTrackSink : public MovieSoundSink {
 public:
  // Adds to track, described by description, with state's skip count and totals. format is
  // the source's sound format: a sample frame is channels x bits / 8 bytes of it.
  SoundTrackSink(SoundCopyState& state, SoundTrackOutput& track, const AviAudioFormat& format,
                 const SoundDescription& description)
      : state_(state), track_(track), description_(description),
        bytesPerFrame_(format.channels * format.bitsPerSample / 8) {}

  // false after the add failed (its message shown), which stops the reader.
  bool soundBlock(const uint8_t* data, size_t size) override {
    return addSoundToTrack(state_, track_, data, size, bytesPerFrame_, description_) != 0;
  }

 private:
  SoundCopyState& state_;
  SoundTrackOutput& track_;
  SoundDescription description_;
  int bytesPerFrame_;
};

}  // namespace kelvo
