// The MPEG-2 processing loop: the consumer of the video worker's frames while processing. Each
// frame is converted to 24-bit colour, run through the processing of the run and written with
// the matching stretch of sound:
//
//   no processing   every frame as it is;
//   deinterlace     through a three-frame window (previous, current, next) of auxWindow;
//   60i to 24P,     groups of five frames (with the frame before and after) in auxWindow
//   pulldown        slots 0..7 become four output frames; a stream that carries its own 3:2
//   removal         flags is already film frames and passes four at a time, undetected.
//
// Frames are handed to the filters top-down in R, G, B order, their own layout, with the
// picture's displayed rows only (a 1088-row coded picture reaches them as 1080 rows). The
// field order for the re-timing comes from the stream (top field first: upper field first).
//
// The sound moves by stretches of one source frame, 48000 x frame duration / time scale
// samples, added up exactly so that no fraction of a sample is lost from one stretch to the
// next; five stretches follow each group of four.
//
// Runs on the worker thread. Every buffer is allocated at beginRun, nothing per frame.
#pragma once

#include <cstdint>

#include "containers/mpeg2/mpeg2_field_cadence.h"
#include "containers/mpeg2/mpeg2_frame_consumer.h"
#include "filters/cadence.h"
#include "filters/frame_store.h"
#include "modes/decoded_frame_output.h"
#include "modes/mode_context.h"
#include "platform/decoders/mpeg2_yuv_rgb.h"

namespace kelvo {

inline constexpr const char* kMpeg2ProcessingFrameText = "Processing frame %d...";
inline constexpr const char* kMpeg2PrePassFrameText = "Pre-Processing, Check pulldown frame %d...";

struct Mpeg2ProcessingSetup {
  int mode = 1;                  // Mpeg2ProcessingMode (1, 2, 4, 5 or 6)
  int64_t stretchNumerator = 0;  // samples per source frame = numerator / denominator
  int64_t stretchDenominator = 1;
  bool parityBalance = false;    // drop or repeat pictures to keep the field parity
  bool showProgress = true;      // report "Processing frame %d..." with the byte position
};

class Mpeg2ProcessingLoop : public Mpeg2FrameConsumer {
 public:
  // ctx.frames must be allocated; output begun on ctx.writer. colours: the worker's set.
  Mpeg2ProcessingLoop(ModeContext& ctx, CadenceState& cadence, DecodedFrameOutput& output,
                      const Mpeg2ProcessingSetup& setup, const YuvCoefficients& colours);
  ~Mpeg2ProcessingLoop() override;

  bool beginRun(const Mpeg2SequenceInfo& sequence) override;
  bool takeFrame(const Mpeg2Frame& frame) override;
  // At the end of the data, writes what the windows still hold (the last picture of a
  // deinterlace run, a last whole group waiting for its following frame).
  void endRun(int endCode) override;

  int64_t framesIn() const { return framesIn_; }
  int64_t framesOut() const { return framesOut_; }
  int64_t stretchesMoved() const { return stretches_; }
  int64_t samplesMoved() const { return samples_; }
  // A writer or the sound failed (its message was shown).
  bool failed() const { return failed_; }
  const Mpeg2FieldCadence& fieldCadence() const { return cadenceFlags_; }

 private:
  bool processFrame(const Mpeg2Frame& frame);
  bool deinterlaceStep(bool last);
  int groupStep(int64_t i, OutputList& out);
  bool writeSlot(uint8_t* frame);
  bool moveStretches(int count);
  void bindWindow(int slots);
  void report(int64_t bytesRead, int64_t totalBytes);

  ModeContext& ctx_;
  CadenceState& cadence_;
  DecodedFrameOutput& output_;
  Mpeg2ProcessingSetup setup_;
  const YuvCoefficients& colours_;
  Mpeg2FieldCadence cadenceFlags_;

  int width_ = 0;
  int height_ = 0;
  int fieldOrder_ = kUpperFieldFirst;
  bool fieldOrderKnown_ = false;
  BufferPtr<uint8_t> picture_;  // the current picture, top-down RGB
  BufferPtr<uint8_t> resized_;  // a frame resized for output
  int64_t framesIn_ = 0;        // pictures through the processing step
  int64_t groupIndex_ = 0;      // pictures through the group accumulator
  int64_t framesOut_ = 0;
  int64_t stretches_ = 0;
  int64_t samples_ = 0;
  int64_t lastBytes_ = 0;
  int64_t totalBytes_ = 0;
  bool failed_ = false;
};

}  // namespace kelvo
