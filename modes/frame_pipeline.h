// A frame pipeline for the progressive loops: read and decode on one thread, the frame filters on
// the calling thread, encoding on a few worker threads and writing in frame order, with a small
// ring of frames in flight. The filter stage sees the frames strictly in order and the frames
// are written in order, so the output is the same as a loop that does every step one frame at a
// time.
//
// Read number k (0 .. frameCount) fills ring item k % depth; the last read is the one past the
// last frame (the source repeats its last frame). With decode threads, read k is then decoded
// by decoder k % decoders, which works only on that item, so pictures that do not depend on one
// another are decoded side by side. Filter step n (0 .. frameCount-1) works on items n
// (current) and n + 1 (next) once both are decoded and emits zero, one or several frames (up to
// kMaxEmittedFrames): working images for the encoders, or the source's own sample to be written
// unchanged. Encode step n then encodes frame n's emitted images on worker n % workers, and
// write step n writes frame n's emitted frames in order once those of frame n - 1 are written.
// No memory is allocated while the pipeline runs: the stages own their buffers.
#pragma once

#include <cstdint>

namespace kelvo {

// Most frames one filter step emits (a 2:3 pulldown step gives two from one).
inline constexpr int kMaxEmittedFrames = 4;

// One frame a filter step emits.
enum class EmittedFrame : uint8_t {
  Encoded,       // a working image the encoders compress
  SourceSample,  // the source's own sample of the frame, written unchanged (no encode)
};

// What one filter step emits, in output order. Each step starts from one Encoded frame.
struct FilterOutput {
  int count = 1;  // 0 .. kMaxEmittedFrames
  EmittedFrame frames[kMaxEmittedFrames] = {EmittedFrame::Encoded, EmittedFrame::Encoded,
                                            EmittedFrame::Encoded, EmittedFrame::Encoded};

  // Drops every frame of the step.
  void clear() { count = 0; }
  // Appends one frame; false when the step already emits kMaxEmittedFrames.
  bool emit(EmittedFrame frame) {
    if (count >= kMaxEmittedFrames) return false;
    frames[count++] = frame;
    return true;
  }
};

// The work of the stages; each returns false after a fatal failure, which ends the run.
class FrameStages {
 public:
  virtual ~FrameStages() = default;
  // Reader thread: read and decode read number k into ring item `item` (previousItem holds
  // read k - 1, or -1 for the first read).
  virtual bool readFrame(int64_t k, int item, int previousItem) = 0;
  // Decoder thread `decoder` (only when the run has decode threads): finish read k in item
  // `item`, touching nothing but that item and the decoder's own state.
  virtual bool decodeFrame(int64_t k, int item, int decoder);
  // Calling thread: filter frame n held in item `current`, with the next frame in item `next`,
  // and say in `out` what the step emits (it comes in as one Encoded frame).
  virtual bool filterFrame(int64_t n, int current, int next, FilterOutput& out) = 0;
  // Worker thread `worker`: encode emitted frame `index` of frame n (an Encoded one) held in
  // item `current` into the worker's buffers, kept there until it is written.
  virtual bool encodeFrame(int64_t n, int index, int current, int worker) = 0;
  // Worker thread `worker`, frames strictly in order: write emitted frame `index` of frame n
  // (`kind` says whether the worker encoded it or the source's sample goes as it is); `next`
  // holds read n + 1. A step that emits nothing writes nothing.
  virtual bool writeFrame(int64_t n, int index, EmittedFrame kind, int current, int next,
                          int worker) = 0;
  // Calling thread, before each frame: holds while paused; true when the run should stop.
  virtual bool pausePoint() = 0;
  // Reader thread, between reads: true when the run should stop.
  virtual bool stopRequested() = 0;
};

// Outcome of one pipeline run.
enum class PipelineEnd {
  Completed,  // every frame was filtered and what it emitted written
  Stopped,    // the stop request ended the run; the frames filtered before it were written
  Failed,     // a stage failed
};

// Runs frameCount frames through stages with depth ring items (at least workers + 4) and the
// given number of encode workers (at least 1) and decode threads (0: the reader finishes every
// read itself and decodeFrame is never called).
PipelineEnd runFramePipeline(FrameStages& stages, int64_t frameCount, int depth, int workers,
                             int decoders = 0);

}  // namespace kelvo
