// Where an output's sound ends against its pictures.
//
// The group loops complete a last group from repeated frames (a removal group always takes
// five source frames, an insertion group four, a film-motion group five), so the pictures of
// the output can outlast the sound of the source by up to four source frames. Those repeated
// frames have no sound of their own; after such a group the loop has the writer carry the
// sound to the pictures' end with silence (MovieWriter::padSoundToPictures), so that both end
// together and the frame counts stay as the loops make them. A sound that is longer (a
// positive "Delay Audio") is left as it is.
#pragma once

#include <cstdint>

namespace kelvo {

// Sample frames of silence that carry soundFrames sample frames at soundRate to the end of
// pictures frames of frameDuration units of timeScale (to the nearest whole sample frame);
// 0 when the sound reaches that far, or when a rate is not set.
int64_t silenceToPictureEnd(int64_t pictures, int64_t timeScale, int64_t frameDuration,
                            int64_t soundRate, int64_t soundFrames);

}  // namespace kelvo
