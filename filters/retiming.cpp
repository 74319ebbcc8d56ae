// 60i-to-24P group, the output blur pass and the effects before pulldown insertion.
#include "filters/retiming.h"

#include "filters/deinterlace.h"
#include "filters/look_effects.h"

namespace kelvo {

void convert60iTo24pGroup(FrameStore& fs, const ProcessingOptions& opts, const FrameWindow& images,
                          OutputList& out, int fieldOrder) {
  fs.reloadWorkingSize();
  fs.window = images;
  const bool upperFirst = fieldOrder == kUpperFieldFirst;

  // The measures describe the unjoined frames, so they come before the join.
  for (int s = 1; s <= 5; ++s) measureMotion(fs, opts, s);

  // Slot 4: second field of frame 4 with the first field of frame 5.
  copyFieldRows(fs, 4, 5, upperFirst ? 0 : 1);
  // The blend of the joined frame must read slot 4 before the blend of frame 2 overwrites it.
  motionWeightedBlend(fs, opts, 5, 4);
  deinterlaceField(fs, opts, upperFirst ? 2 : 1, 1, 0);  // frame 1 from its first field
  motionWeightedBlend(fs, opts, 4, 2);                    // frame 2, both fields softened
  deinterlaceField(fs, opts, upperFirst ? 1 : 2, 3, 0);  // frame 3 from its second field
  out = {1, 4, 3, 5};

  // Per-frame effects. Output i was built from input frame i + 1, whose motion measure sits in
  // motionMask[i + 1]: the blur addresses it through slot i + 1, the other effects through slot i.
  for (int i = 0; i < 4; ++i) {
    uint8_t* frame = images[out[i]];
    if (opts.blurLines) {
      fs.window[i + 1] = frame;
      blurHorizontalLines(fs, opts, i + 1);
    }
    fs.window[i] = frame;
    cropOrSqueezeThenRedBoostAndGrain(fs, opts, i);
  }
  fs.window = images;
}

void outputBlurPass(FrameStore& fs, const ProcessingOptions& opts, const FrameWindow& images,
                    const OutputList& out) {
  fs.window = images;
  if (opts.blurLines) {
    for (int i = 0; i < 4; ++i) fs.window[i + 1] = images[out[i]];
    for (int s = 1; s <= 4; ++s) blurHorizontalLines(fs, opts, s);
  }
  fs.window = images;
}

void effectsBeforePulldown(FrameStore& fs, const ProcessingOptions& opts, const FrameWindow& images) {
  fs.reloadWorkingSize();
  fs.window = images;
  for (int s = 0; s < 4; ++s) {
    if (opts.flickerRemoval != 0) flickerRemoval(fs, opts, s, opts.flickerRemoval);
    cropOrSqueezeThenRedBoostAndGrain(fs, opts, s);
  }
}

}  // namespace kelvo
