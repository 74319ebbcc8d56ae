// The records a mode loop works on, gathered so the engine can hand them over in one piece.
//
// The engine owns every record; the context only refers to them. The loop fills outputPath
// itself (the temporary "newmovie.avi" beside the source or in the output folder).
#pragma once

#include <functional>
#include <string>

#include "core/fourcc.h"
#include "core/job_state.h"
#include "filters/frame_store.h"
#include "options/processing_options.h"

namespace kelvo {

struct AviSource;
class AviWriter;

// Optional calls back into the user interface; each may be left empty.
struct ModeHooks {
  std::function<void()> showProgressDialog;   // the progress dialog should appear
  std::function<void()> closeProgressDialog;  // the progress dialog should close
  std::function<void()> progressChanged;      // JobState's progress text or percent changed
  std::function<void()> showAviGuide;         // the guide's after-processing text, AVI wording
  ShowFrameFn showFrame;                      // preview of a processed frame (bottom-up BGR)
};

// The compressor the user chose for AVI output ("User selects compression").
struct UserCompressor {
  FourCC handler;    // AVI handler code of the chosen encoder; zero means full (uncompressed) frames
  int quality = 0;   // encoder quality, 0 for the encoder's default
};

struct ModeContext {
  ProcessingOptions& options;  // committed processing options
  JobState& job;               // the running job's flags, timing and progress
  SourceKind& source;          // kind of the open source movie
  FrameStore& frames;          // frame store with the side buffers
  AviSource& avi;              // the open AVI source
  AviWriter& writer;           // the one AVI output

  std::string moviePath;        // path of the open source movie
  std::string sourceDirectory;  // folder of the source, with its trailing separator
  std::string outputPath;       // the file the loop writes; set by convertAviToAvi

  UserCompressor compressor;  // used when options.userSelectsCompression is on
  ModeHooks hooks;            // user-interface calls
};

}  // namespace kelvo
