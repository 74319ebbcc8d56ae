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
// field order for the re-timing and the cadence detector's parity come from the stream (top
// field first: upper field first), not from the frame width as for DV and HD movies.
//
// The sound moves by stretches of one source frame, 48000 x frame duration / time scale
// samples, added up exactly so that no fraction of a sample is lost from one stretch to the
// next; five stretches follow each group of four.
//
// The work is shared by threads: the worker thread that decodes converts each frame (in bands,
// with a few helpers) into a ring of three pictures; a processing thread of the run takes them
// in order and filters them; the frames to write go to the output's lanes, each with a thread
// of its own that resizes and encodes one frame while the others do theirs, and they are
// appended strictly in order. Every buffer is allocated at beginRun, nothing per frame.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "containers/mpeg2/mpeg2_band_pool.h"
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
  bool parityBalance = false;  // drop or repeat pictures to keep the field parity
  bool showProgress = true;    // report "Processing frame %d..." with the byte position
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
  int64_t framesOut() const { return framesOut_.load(std::memory_order_relaxed); }
  int64_t stretchesMoved() const { return stretches_; }
  int64_t samplesMoved() const { return samples_; }
  // A writer or the sound failed (its message was shown).
  bool failed() const { return failed_.load(std::memory_order_relaxed); }
  const Mpeg2FieldCadence& fieldCadence() const { return cadenceFlags_; }

 private:
  static constexpr int kRing = 3;
  // One converted picture waiting for the processing thread.
  struct Pending {
    uint8_t* picture = nullptr;  // top-down RGB, width x height
    int times = 1;               // 0 dropped, 1, or 2 repeated (parity balance)
    bool filmFlags = false;      // the stream carries its own cadence (at this picture)
    int64_t bytesRead = 0;
    int64_t totalBytes = 0;
  };

  void processingThread();
  bool processFrame(Pending& p);
  bool deinterlaceStep(Pending* p);
  int groupStep(int64_t i, const uint8_t* picture, OutputList& out);
  // Hands frame to the next output lane: writeSlot copies it there, takeSlot swaps the buffer
  // with the lane's (for a frame no later step reads). False once the run has failed.
  bool writeSlot(const uint8_t* frame) { return handToLane(frame, nullptr); }
  bool takeSlot(uint8_t*& frame) { return handToLane(nullptr, &frame); }
  bool handToLane(const uint8_t* copyFrom, uint8_t** take);
  void laneThread(int lane);
  // Waits until every frame handed to the lanes is written, then ends their threads.
  void finishLanes();
  // At the end of the data: what the windows still hold.
  void flushWindows(int endCode);
  bool moveStretches(int count);
  void bindWindow(const std::array<uint8_t*, kWindowSlots>& slots, int count);
  void report(int64_t bytesRead, int64_t totalBytes);
  void fail() { failed_.store(true, std::memory_order_relaxed); }
  // Ends the processing thread once it has taken everything queued.
  void drain();

  ModeContext& ctx_;
  CadenceState& cadence_;
  DecodedFrameOutput& output_;
  Mpeg2ProcessingSetup setup_;
  const YuvCoefficients& colours_;
  Mpeg2FieldCadence cadenceFlags_;  // the worker thread's

  int width_ = 0;
  int height_ = 0;
  int fieldOrder_ = kUpperFieldFirst;
  bool fieldOrderKnown_ = false;
  std::array<BufferPtr<uint8_t>, kRing> ringStorage_;
  std::array<Pending, kRing> ring_{};
  int head_ = 0;   // next to take
  int count_ = 0;  // queued
  bool closing_ = false;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::thread thread_;
  Mpeg2BandPool bands_;  // converts the bands of each picture on the decoding side
  // The deinterlace window: previous, current, next (views of buffers that live as long as
  // the store or this loop; the next picture's buffer is swapped in from the ring).
  std::array<uint8_t*, 3> dw_{};

  // The output lanes: one frame each, resized and encoded on the lane's thread.
  static constexpr int kMaxLanes = 4;
  struct Lane {
    BufferPtr<uint8_t> storage;      // a frame buffer the lane brings
    uint8_t* frame = nullptr;        // the frame to write (a buffer that may have changed
                                     // places with the loop's own ones during the run)
    BufferPtr<uint8_t> scratchTemp;  // the resize's and the preview's scratch
    FrameStore scratch;              // a store of the lane's own for them
    int64_t seq = 0;                 // its place in the output
    bool full = false;
  };
  std::array<Lane, kMaxLanes> lanes_;
  int laneCount_ = 0;
  std::vector<std::thread> laneThreads_;
  std::mutex laneMutex_;
  std::condition_variable laneChanged_;
  int64_t nextSeq_ = 0;    // given to the next frame handed over
  int64_t nextWrite_ = 0;  // the frame whose turn it is to be appended
  bool lanesClosing_ = false;

  // The processing thread's counts (read by the caller after the run).
  int64_t framesIn_ = 0;    // pictures through the processing step
  int64_t groupIndex_ = 0;  // pictures through the group accumulator
  std::atomic<int64_t> framesOut_{0};
  int64_t stretches_ = 0;
  int64_t samples_ = 0;
  std::atomic<bool> failed_{false};
};

}  // namespace kelvo
