// What an output's pictures are labelled as: the shape they are shown at and how their two
// fields lie in time. Worked out once per run, from what the source says and what the options
// do to its frames, and written by every output alike: a QuickTime movie's 'pasp' and 'fiel',
// an AVI's 'vprp', and the source-control pack inside every DV frame.
#pragma once

#include "core/fourcc.h"
#include "modes/display_aspect.h"
#include "modes/movie_reader.h"
#include "options/processing_options.h"

namespace kelvo {

struct MovieOutputSpec;
struct AviOutputSetup;
enum class AviOutputForm;
class VfwCompressor;

// The labels of one output.
struct PictureLabels {
  DisplayAspect displayAspect;                  // 0:0 when nothing is known of it
  FieldOrder fieldOrder = FieldOrder::Unknown;  // Progressive once the loop makes whole frames
};

// Whether an output frame still holds two fields from two instants, from the source's answer:
// a 625-line frame becomes progressive when the deinterlacer is on; a 525-line (or HD) frame
// when pulldown is removed or 60i becomes 24P, interlaced again when film motion or pulldown is
// added, else progressive when the deinterlacer is on.
bool outputInterlaced(bool sourceInterlaced, bool lines625, const ProcessingOptions& options);

// The output's field order: Progressive when outputInterlaced says so; when it interlaces, the
// source's stated order, or the order the loops weave fields in for a source that states none
// (DV and SD lower field first, HD upper). A source that states nothing, run without an option
// that decides, stays Unknown.
FieldOrder outputFieldOrder(FieldOrder source, int sourceWidth, int sourceHeight,
                            const ProcessingOptions& options);

// The output's display aspect: 4:3 with "Squeeze 16:9 to Letterbox" (the picture becomes a
// letterbox inside a 4:3 frame), else the source's; a source that says nothing is 4:3 on a
// standard-definition raster, and square-pixelled when it is resized to another raster.
DisplayAspect outputDisplayAspect(const MovieFormat& source, int outWidth, int outHeight,
                                  const ProcessingOptions& options);

// Both labels of an output of outWidth x outHeight made from source.
PictureLabels outputPictureLabels(const MovieFormat& source, int outWidth, int outHeight,
                                  const ProcessingOptions& options);

// True when the frames a loop makes in this form are DV, which then say the labels inside:
// DV-AVI always, the platform's compressor for a DV type, the user's compressor when it is DV.
bool outputFramesAreDv(AviOutputForm form, FourCC platformType, const VfwCompressor* compressor);

// Hands the labels to the writer's plan and to the loop's output setup.
void applyPictureLabels(const PictureLabels& labels, MovieOutputSpec& plan, AviOutputSetup& out);

}  // namespace kelvo
