// The per-file driver's steps for a P2 MXF clip: preparing the source (decoder, sound format,
// output timing and codec, compression settings, the clip's audio files), the DVCPRO50 AVI
// output of 50 Mbit/s clips, and closing the clip when the entry ends.
//
// The clip's sound reaches the output through the reader, frame by frame (set
// ModeContext::sound.readerPasses), in plan.sound's format; the loops write what it hands.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/job_state.h"
#include "modes/mode_context.h"
#include "modes/movie_writer.h"
#include "modes/mxf_movie_reader.h"
#include "options/processing_options.h"

namespace kelvo {

inline constexpr const char* kTextMxfNon60i =
    "Warning: You are attempting 60i to 24P or pulldown removal on a non-60i source movie";
// printf-style, with the path of the "00.MXF" file looked for beside the video file.
inline constexpr const char* kTextMxfAudioMissingFormat =
    "WARNING: could not find the Audio MXF files, for example\n%s\nfor this clip-- Output Movie "
    "will be silent.\n";
// printf-style, with the path of a clip that keeps its sound in its frames, whose first frame
// carries none.
inline constexpr const char* kTextMxfFramesSilentFormat =
    "WARNING: the frames of the MXF clip\n%s\ncarry no audio-- Output Movie will be silent.\n";

// What the MXF steps decided, for the rest of the driver.
struct MxfEntryPlan {
  int formatCode = 0;           // the clip's format code
  uint32_t rate = 0;            // the clip's rate / scale (also the output's before any 24P
  uint32_t scale = 0;           //   option changes it)
  bool soundFromAudioFiles = false;  // this kind keeps its sound in two audio files
  bool audioFilesFound = false;      // and both were found and opened
  // The sound format of every clip's output: 2 channels, 48000 Hz, 16 bits, also when the clip
  // turns out silent (hasSound false: the reader hands no sound).
  AviAudioFormat sound{2, 48000, 16};
  bool hasSound = false;
  MxfTimecode startTimecode;         // from the first frame's subcode
};

// Calls back into the job; each may be left empty.
struct MxfDriverHooks {
  // True while an MPEG-2 decoding thread runs; polled every 500 ms before the clip is touched.
  std::function<bool()> mpeg2ThreadRunning;
  // Offers the movie compression settings (first entry, movie output, "User selects
  // compression"); false is a cancel. Empty: the settings already in the context stand.
  std::function<bool(StandardCompressionSettings&)> chooseCompression;
};

// Prepares the clip at moviePath in reader for the entry: opens it with its decoder, sets the
// 2-channel 48 kHz 16-bit sound format, job's output time scale, frame duration and codec type,
// warns about a 24P conversion of a clip that is not 60i, takes the compression settings on the
// first entry, and opens the clip's audio files when its kind keeps its sound there (warning
// when they are missing, or when a clip that keeps its sound in its frames has none there; the
// output is then silent). A clip whose video file or audio files are cut short is refused, or
// with job.salvageDamaged kept to its whole frames with a notice. Returns 1 when the clip is
// ready; 0 after a failure (its message shown) or a cancel (the stop request is then set).
int prepareMxfSource(MxfMovieReader& reader, const std::string& moviePath,
                     const ProcessingOptions& options, JobState& job,
                     StandardCompressionSettings& movieCompression, const MxfDriverHooks& hooks,
                     MxfEntryPlan& plan);

// Looks for the clip's two audio files and opens both into src: first in the "AUDIO" folder
// beside the clip's "VIDEO" folder, then beside the video file, as <name>00.MXF and
// <name>01.MXF. True when both opened as audio files; otherwise none stays open and besidePath
// names the "00.MXF" file looked for beside the video file.
bool findMxfAudioFiles(MxfSource& src, const std::string& videoPath, std::string& besidePath);

// The AVI output of a DVCPRO50 clip (codes 7 and 8) when no user compression is chosen: a
// DVCPRO50 AVI of 720 x 576 (code 7) or 720 x 480 frames. Fills the writer's form and the
// loop's output, clears job.defaultDvAvi and job.uncompressedAviOutput, and returns true; false
// (nothing changed) for any other clip or output.
bool mxfDvcpro50AviOutput(const MxfEntryPlan& plan, const ProcessingOptions& options,
                          JobState& job, MovieOutputSpec& spec, AviOutputSetup& output);

// Closes the clip's audio files and its video file when the entry ends, whatever its outcome.
void finishMxfSource(MxfMovieReader& reader);

}  // namespace kelvo
