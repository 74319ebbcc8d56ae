// The sound inside DV frames, carried through a re-encode: the audio DIF blocks of the source
// frame are saved before encoding and put back into the new frame, and the new frame's video
// auxiliary source-control packs get the display format and interlace flag of the output.
#pragma once

#include <cstddef>
#include <cstdint>

#include "modes/display_aspect.h"
#include "modes/movie_reader.h"
#include "options/processing_options.h"

namespace kelvo {

inline constexpr int kDvAudioBlocksPerSequence = 9;
inline constexpr int kDvBlockBytes = 80;
inline constexpr int kDvSequenceBytes = 12'000;
inline constexpr size_t kDvAudioSaveBytes = 12 * kDvAudioBlocksPerSequence * kDvBlockBytes;  // 8640

// DIF sequences of one frame: 12 for a 625-line frame, 10 for a 525-line frame.
inline int dvSequences(bool isPal) { return isPal ? 12 : 10; }
// Bytes of one DV25 frame: 144000 for 625 lines, 120000 for 525 lines.
inline size_t dvFrameBytes(bool isPal) { return static_cast<size_t>(dvSequences(isPal)) * kDvSequenceBytes; }

// The audio blocks of one source frame.
struct DvAudioSave {
  uint8_t blocks[kDvAudioSaveBytes];  // 9 blocks of 80 bytes per DIF sequence, in frame order
};

// What the output frames' source-control packs say; remembered across frames of one run.
struct DvVauxFlags {
  bool known = false;     // a source frame carried a source-control pack
  int displayFormat = 0;  // the source's display-format code (0 = 4:3), or 0 with letterbox squeeze
  int interlace = 1;      // the output's interlace flag (1 interlaced, 0 progressive)
};

// The flags of an output whose DV frames come from no DV source frame: 16:9 for a wide display
// aspect, and progressive when the output's field order is.
DvVauxFlags dvOutputFlags(DisplayAspect displayAspect, FieldOrder fieldOrder);

// What a DV frame's own source-control pack says of its picture: 16:9 (display-format code 2,
// or 7 under application id 0) or 4:3, and whether its fields are interlaced. false, leaving
// both, when the frame carries no pack at offset 12248.
bool readDvFrameLabels(const uint8_t* frame, size_t frameBytes, DisplayAspect& aspect,
                       bool& interlaced);

// Copies the audio blocks of frame (frameBytes long) into save. Missing sequences of a short
// frame are zero-filled.
void saveDvAudioBlocks(DvAudioSave& save, const uint8_t* frame, size_t frameBytes, bool isPal);

// Writes the saved audio blocks back into frame at the positions they came from.
void restoreDvAudioBlocks(const DvAudioSave& save, uint8_t* frame, size_t frameBytes, bool isPal);

// Reads the source-control pack of a source frame at offset 12248 and, when it is there,
// updates flags for the output from it and the options.
void readDvSourceControl(DvVauxFlags& flags, const uint8_t* frame, size_t frameBytes, bool isPal,
                         const ProcessingOptions& options);

// Rewrites every source-control pack of an encoded frame from flags (nothing when
// !flags.known): every DIF sequence of the frame, both channels of a DVCPRO50 frame too.
void patchDvSourceControl(const DvVauxFlags& flags, uint8_t* frame, size_t frameBytes, bool isPal);

}  // namespace kelvo
