// A movie's sound media as a SoundSource: GetMediaSample by sound time, copied into the
// caller's buffer. The media's own read buffer grows to the largest read and is reused.
#pragma once

#include <vector>

#include "modes/sound_source.h"
#include "platform/movie/movie_file.h"

namespace kelvo {

class MediaSoundSource : public SoundSource {
 public:
  // Reads media, which the open movie owns and which outlives this source.
  explicit MediaSoundSource(Media& media) : media_(media) {}

  int readSound(int64_t time, int64_t maxFrames, uint8_t* buffer, size_t capacity,
                SoundRead& read) override;

 private:
  Media& media_;
  std::vector<uint8_t> samples_;
};

}  // namespace kelvo
