// 60i-to-24P group, the output blur pass and the effects before pulldown insertion.
#include "filters/retiming.h"

namespace kelvo {

void convert60iTo24pGroup(FrameStore& fs, const ProcessingOptions&, const FrameWindow& images,
                          OutputList& out, int) {
  fs.window = images;
  out = {1, 4, 3, 5};
}

void outputBlurPass(FrameStore& fs, const ProcessingOptions&, const FrameWindow& images,
                    const OutputList&) {
  fs.window = images;
}

void effectsBeforePulldown(FrameStore& fs, const ProcessingOptions&, const FrameWindow& images) {
  fs.window = images;
}

}  // namespace kelvo
