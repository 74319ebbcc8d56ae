// The records a mode loop works on, gathered so the engine can hand them over in one piece.
//
// The engine owns every record; the context only refers to them. The loops read the source through
// a MovieReader and write through a MovieWriter, whatever containers they are. outputPath is the
// file the loop writes and tapeName the name recorded in it, both chosen by the job loop.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/fourcc.h"
#include "core/job_state.h"
#include "filters/frame_store.h"
#include "modes/display_aspect.h"
#include "modes/movie_reader.h"
#include "modes/movie_writer.h"
#include "options/processing_options.h"
#include "platform/movie/standard_compression.h"

namespace kelvo {

class MovieReader;
class MovieWriter;
class VfwCompressor;

// How the output's frames are made; chosen with the output, before the frame loop.
enum class AviOutputForm {
  DvAvi,            // DV25 frames encoded with codecType
  UncompressedRgb,  // bottom-up 24-bit BGR frames
  Compressor,       // frames through the user's compressor
  Standard,         // movie output: frames through the platform's compressor of codecType
                    // ('dv50', 'AVd1', or the user's settings in ModeContext::movieCompression)
};

// The AVI output of one run, as the frame loop needs it.
struct AviOutputSetup {
  AviOutputForm form = AviOutputForm::DvAvi;  // how frames are made
  FourCC codecType;                           // 'dvc ' or 'dvcp' for DvAvi
  int width = 0;                              // output frame width (the resize target when on)
  int height = 0;                             // output frame height
  VfwCompressor* compressor = nullptr;        // begun compressor for AviOutputForm::Compressor
  // When the run adds or removes frames (pulldown), the source frames' own timecodes would skip
  // or repeat: DV frames written are then stamped with dvTimecodeStart plus their output frame
  // number, counted at dvTimecodeFps. 0: every frame keeps its source frame's timecode.
  int dvTimecodeFps = 0;
  MovieTimecode dvTimecodeStart;
  // What the output's pictures are labelled as (modes/picture_labels): the DV frames the loop
  // encodes say the same in their source-control packs.
  DisplayAspect displayAspect;
  FieldOrder fieldOrder = FieldOrder::Unknown;
};

// Optional calls back into the user interface; each may be left empty.
struct ModeHooks {
  std::function<void()> showProgressDialog;   // the progress dialog should appear
  std::function<void()> closeProgressDialog;  // the progress dialog should close
  std::function<void()> progressChanged;      // JobState's progress text or percent changed
  std::function<void()> showAviGuide;         // the guide's after-processing text, AVI wording
  // Preview of each finished frame, in output order, as bottom-up BGR rows of its width and
  // height. Called on the loop's filter thread; the rows are valid only during the call, so a
  // front end that paints on its own thread copies them. kelvo-cli leaves it empty.
  ShowFrameFn showFrame;
};

// The compressor the user chose for AVI output ("User selects compression").
struct UserCompressor {
  FourCC handler;    // AVI handler code of the chosen encoder; zero means full (uncompressed) frames
  int quality = 0;   // encoder quality, 0 for the encoder's default
};

// How the source's sound reaches the output while a loop writes pictures.
//
// Either the reader passes it with the samples (AVI sources: the blocks before each sample go
// to MovieWriter::writeSound in file order), or the sound is copied by amount from the source's
// sound media at the steps each loop takes (sources opened through the movie toolbox, whose
// reader is then asked for no sound). A source without sound has neither.
struct ModeSound {
  bool readerPasses = true;  // hand a sink to the reader and write what it passes
  // Moves up to sampleFrames sample frames of the source's sound into the output; empty when
  // the sound is not copied by amount. 1 when done (or nothing is left), 0 after its message,
  // which ends the run.
  std::function<int(int64_t sampleFrames)> copy;
  uint32_t outputAudioRate = 0;  // sample frames per second the copy steps are sized with
};

struct ModeContext {
  ProcessingOptions& options;  // committed processing options
  JobState& job;               // the running job's flags, timing and progress
  SourceKind& source;          // kind of the open source movie
  FrameStore& frames;          // frame store with the side buffers
  MovieReader& reader;         // the source movie
  MovieWriter& writer;         // the one output movie

  std::string moviePath;        // path of the open source movie
  std::string sourceDirectory;  // folder of the source, with its trailing separator
  std::string outputPath;       // the file the loop writes, as the job loop named it
  std::string tapeName;         // the tape name the output records, as the job loop named it

  UserCompressor compressor;  // used when options.userSelectsCompression is on (AVI output)
  StandardCompressionSettings movieCompression;  // the same for movie output
  AviOutputSetup aviOutput;   // how the loop makes the output's frames, chosen with the output
  ModeHooks hooks;            // user-interface calls
  ModeSound sound;            // how the sound reaches the output
};

}  // namespace kelvo
