// The per-file driver: one source through its reader, the output codec and timing, the output
// file, the sound, the mode loop and the finishing of the output, with every message.
#pragma once

#include <string>

#include "core/fourcc.h"
#include "modes/movie_writer.h"

namespace kelvo {

class CQuickTime;

// Runs the driver for the engine's open movie into its workPath(). 1 when the output was made
// whole; 0 after a failure or a refusal (its message shown), or when nothing was written.
// jobFailed and the stop request tell the batch loop how it ended.
int runProcessMovie(CQuickTime& engine);

// "User selects compression" with AVI output: the first entry of a job (batchIndex below 2) asks
// the front end's compressor chooser, and the choice is kept for the later entries; a front end
// without a chooser (kelvo-cli) keeps the compressor it was given. 1 to go on; 0 when the user
// cancelled, after "User aborted processing.", with the stop request set so the job ends.
int chooseEntryAviCompressor(CQuickTime& engine);

// What the source preparation found out about one source; the later phases take it from here.
struct SourcePlan {
  int width = 0;  // source frame size
  int height = 0;
  int timeScale = 0;  // source timing: units per second and the first picture's length
  int frameDuration = 0;
  FourCC codecType;           // the output codec, starting as the source's
  bool hdSource = false;      // DVCPRO HD ('dvhp', 'dvh5', 'dvh6')
  bool avidSource = false;    // Avid DV ('AVd1', 'avd1')
  bool hasSound = false;      // the source has a sound track
  bool showSettings = false;  // the compression settings are asked for (first entry)
  bool haveTimecode = false;  // the first DV frame, or an AVI source's INFO list, named a timecode
  MovieTimecode timecode;     // its start timecode (recounted for 24 fps where that applies)
};

// The codec an output starts with for a source of sourceType and height, before resize and
// compression settings: DV25 under any of its names becomes 'dvc ' (525 lines) or 'dvcp',
// DVCPRO50 'dv50'.
FourCC outputCodecFromSource(FourCC sourceType, int height);

}  // namespace kelvo
