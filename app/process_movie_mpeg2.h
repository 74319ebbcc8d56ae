// The MPEG-2 branch of the per-file driver, in the order the driver calls it:
//
//   prepareMpeg2Source      waits for the video worker, takes the stream's size and rate, sets
//                           the output codec and timing in JobState, refuses the processing
//                           modes the path does not offer;
//   planMpeg2AviOutput      the AVI output the source gets (DV-AVI for 720 x 480 or 576 frames,
//                           uncompressed RGB otherwise) as the writer's output plan and the loop's
//                           form;
//   prepareMpeg2TsSound     a transport stream's sound: its MPEG audio copied into a work file,
//                           decoded into a second one (AIFF) and opened as the sound source;
//   prepareMpeg2PsSound     the same for a program stream's MPEG audio (its AC-3 and LPCM
//                           travel with the frames instead);
//   runMpeg2Passes          the output steps begun, the worker run once per pass (the pre-pass
//                           of two-pass pulldown removal first), the output steps ended, the
//                           program stream's sound finished and its warnings shown;
//   resetMpeg2AfterFailure  after a stop or a failure: the decoder starts afresh next time.
//
// The work files of a stream's MPEG audio get names of their own per job and are removed
// when the Mpeg2TsSound that holds them goes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "containers/mpeg2/mpeg2_work_file.h"
#include "modes/media_sound_source.h"
#include "modes/mode_context.h"
#include "modes/movie_writer.h"
#include "modes/sound_copy.h"
#include "platform/movie/movie_file.h"

namespace kelvo {

class CQuickTime;

inline constexpr const char* kMpeg2AudioPreProcessText = "Pre-processing MPEG2 audio stream...";

// What the driver needs to know of the stream.
struct Mpeg2Prepared {
  int width = 0;  // picture size
  int height = 0;
  int outputWidth = 0;  // the resize target when resizing, else the picture size
  int outputHeight = 0;
  int32_t sourceTimeScale = 0;  // the stream's own frame rate as scale / duration
  int32_t sourceFrameDuration = 0;
  bool transportStream = false;
  bool programStream = false;
};

// A stream's MPEG audio decoded before the passes (a transport stream's, or a program
// stream's), made in phase 5 and used by the passes.
struct Mpeg2TsSound {
  Mpeg2WorkFile mp2;   // "temp-<pid>-<n>.mp2"
  Mpeg2WorkFile aiff;  // "temp-<pid>-<n>.aiff"
  std::unique_ptr<Movie> movie;
  Media* media = nullptr;  // its sound media; null when it has none
  std::unique_ptr<MediaSoundSource> source;
  int delayMs = 0;         // first video minus first audio time stamp
  bool extracted = false;  // the stream's MPEG audio was taken out (and its warnings shown)
};

// Phase 2. 1, or 0 after its message (the job goes to its finishing phase).
int prepareMpeg2Source(CQuickTime& engine, Mpeg2Prepared& prepared);

// The AVI output of an MPEG-2 source without the user's compressor: the writer's output plan and
// the loop's output form. Sets defaultDvAvi and uncompressedAviOutput.
void planMpeg2AviOutput(CQuickTime& engine, const Mpeg2Prepared& prepared, MovieOutputSpec& spec,
                        AviOutputSetup& output);

// Phase 5 for a transport stream; workFolder ends with its separator (the output folder or
// the source's). Anything but a transport stream leaves sound.extracted false and returns 1.
// The warnings about missing sound are notices; the job goes on silent. 0 only when the work
// files cannot be made.
int prepareMpeg2TsSound(CQuickTime& engine, const std::string& sourcePath,
                        const std::string& workFolder, Mpeg2TsSound& sound);

// Phase 5 for a program stream: its first MPEG audio stream, the same way. A stream without
// MPEG audio, or whose private stream carries AC-3 or LPCM (the sound that goes into the output
// with the frames), leaves sound.extracted false and returns 1.
int prepareMpeg2PsSound(CQuickTime& engine, const std::string& sourcePath,
                        const std::string& workFolder, Mpeg2TsSound& sound);

// Phase 7.8: runs the passes into ctx.writer, which the driver has begun. When ctx.sound.copy
// is empty and tsSound holds sound, that sound is copied into the AVI output step by step.
// 1 when the output was written whole, 0 after a failure or a stop.
int runMpeg2Passes(CQuickTime& engine, ModeContext& ctx, const Mpeg2Prepared& prepared,
                   Mpeg2TsSound* tsSound);

// Phase 8.4 for an MPEG-2 source.
void resetMpeg2AfterFailure();

// The whole branch for AVI output without the user's compressor, for a driver (or a tool) that
// has nothing else to add: phases 2, 5 and 7.8 into outputPath, the writer begun and finished
// here, the reset after a stop or a failure. The work files go to the output folder when the
// user chose one, else beside the source. 1 when the output was written whole.
int processMpeg2ToAvi(CQuickTime& engine, const std::string& outputPath);

}  // namespace kelvo
