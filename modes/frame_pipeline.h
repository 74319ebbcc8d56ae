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
// (current) and n + 1 (next) once both are decoded; encode step n then encodes item n on worker
// n % workers, and write step n writes it once frame n - 1 is written. No memory is allocated
// while the pipeline runs: the stages own their buffers.
#pragma once

#include <cstdint>

namespace kelvo {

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
  // Calling thread: filter frame n held in item `current`, with the next frame in item `next`.
  virtual bool filterFrame(int64_t n, int current, int next) = 0;
  // Worker thread `worker`: encode frame n held in item `current` into the worker's buffers.
  virtual bool encodeFrame(int64_t n, int current, int worker) = 0;
  // Worker thread `worker`, frames strictly in order: write frame n; `next` holds read n + 1.
  virtual bool writeFrame(int64_t n, int current, int next, int worker) = 0;
  // Calling thread, before each frame: holds while paused; true when the run should stop.
  virtual bool pausePoint() = 0;
  // Reader thread, between reads: true when the run should stop.
  virtual bool stopRequested() = 0;
};

// Outcome of one pipeline run.
enum class PipelineEnd {
  Completed,  // every frame was written
  Stopped,    // the stop request ended the run; the frames filtered before it were written
  Failed,     // a stage failed
};

// Runs frameCount frames through stages with depth ring items (at least workers + 4) and the
// given number of encode workers (at least 1) and decode threads (0: the reader finishes every
// read itself and decodeFrame is never called).
PipelineEnd runFramePipeline(FrameStages& stages, int64_t frameCount, int depth, int workers,
                             int decoders = 0);

}  // namespace kelvo
