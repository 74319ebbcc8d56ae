// The time a DV source frame carries, carried into its re-encoded frame: the timecode and the
// recording date and time packs of the subcode and of the video auxiliary data. The encoder
// writes none of these (their places hold empty 0xFF packs), so without this step an output
// frame carries no timecode and no recording date; with it, any it carries are the source's.
#pragma once

#include <cstddef>
#include <cstdint>

#include "modes/movie_writer.h"

namespace kelvo {

// Pack headers carried.
inline constexpr uint8_t kDvPackTimecode = 0x13;
inline constexpr uint8_t kDvPackRecDate = 0x62;
inline constexpr uint8_t kDvPackRecTime = 0x63;

// The subcode and video auxiliary DIF blocks (blocks 1 to 5) of every DIF sequence of one frame.
struct DvTimeSave {
  static constexpr size_t kBlocksPerSequence = 5;
  uint8_t blocks[12 * kBlocksPerSequence * 80];
  bool any = false;  // the frame holds at least one pack that is carried
};

// Copies the subcode and video auxiliary blocks of frame (frameBytes long) into save; sequences
// missing from a short frame are left empty (0xFF).
void saveDvTimePacks(DvTimeSave& save, const uint8_t* frame, size_t frameBytes, bool isPal);

// Writes the saved timecode, recording date and recording time packs into frame at the places
// they had in the source frame, where frame holds an empty pack. Packs the encoder wrote there
// (the video source and source-control packs) are never replaced.
void restoreDvTimePacks(const DvTimeSave& save, uint8_t* frame, size_t frameBytes, bool isPal);

// Writes tc into every subcode timecode pack of frame, for an output frame whose time differs
// from its source frame's (frames added or removed). The pack's other flag bits (colour frame,
// binary groups) stay as they were; a frame without a timecode pack is left as it is. false
// when it had none.
bool stampDvTimecode(uint8_t* frame, size_t frameBytes, bool isPal, const MovieTimecode& tc);

}  // namespace kelvo
