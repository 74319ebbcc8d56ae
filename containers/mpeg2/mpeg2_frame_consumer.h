// Where the MPEG-2 video worker hands its frames: the viewer while playing, the processing loop
// while processing. Every call comes on the worker thread.
#pragma once

#include <cstdint>

#include "containers/mpeg2/mpeg2_picture_reader.h"
#include "platform/decoders/mpeg2_video_decoder.h"

namespace kelvo {

// One frame in display order.
struct Mpeg2Frame {
  const Mpeg2Picture* picture = nullptr;
  int64_t index = 0;       // 0 for the first frame of a run
  int fieldFlags = 0;      // (top field first << 1) | repeat first field
  int64_t bytesRead = 0;   // of the whole source, for progress
  int64_t totalBytes = 0;  // size of the whole source
};

// The two field flags of a picture as the processing loop counts them.
inline int mpeg2FieldFlags(const Mpeg2Picture& p) {
  return (p.topFieldFirst ? 2 : 0) | (p.repeatFirstField ? 1 : 0);
}

class Mpeg2FrameConsumer {
 public:
  virtual ~Mpeg2FrameConsumer() = default;
  // A run starts; the sequence is known. False ends the run before its first frame.
  virtual bool beginRun(const Mpeg2SequenceInfo& /*sequence*/) { return true; }
  // The next frame. False ends the run (a stop, or a writer that failed).
  virtual bool takeFrame(const Mpeg2Frame& frame) = 0;
  // The run ended with the worker's end code.
  virtual void endRun(int /*endCode*/) {}
};

}  // namespace kelvo
