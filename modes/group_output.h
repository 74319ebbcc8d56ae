// The output side of a group loop: the frames one group gives, encoded side by side on the
// pool's workers (one encoder each) and then written in order, with the preview of each.
//
// An output frame is either a window slot's working image, encoded in the output's form, or a
// slot's source sample written unchanged (DV to the same DV, where the picture did not change).
// The user's AVI compressor is one stateful object, so its frames are converted side by side and
// compressed in the ordered write step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "modes/dv_audio_blocks.h"
#include "modes/dv_time_packs.h"
#include "modes/group_window.h"
#include "modes/mode_context.h"
#include "modes/worker_pool.h"
#include "platform/movie/image_codec.h"
#include "platform/movie/standard_compression.h"

namespace kelvo {

// Most frames one group gives.
inline constexpr int kMaxGroupOutputs = 5;

// One frame a group gives, in output order.
struct GroupFrame {
  int slot = 0;               // the window slot it comes from
  bool sourceSample = false;  // written as the slot's source sample, unchanged
  int dvFrom = -1;            // slot whose DV audio blocks and packs the encoded frame carries
  int vauxFrom = -1;          // slot whose source-control flags (display format, interlace) it
                              // carries, when dvFrom does not say
};

class GroupOutput {
 public:
  GroupOutput(ModeContext& ctx, WorkerPool& pool, GroupWindow& window);
  ~GroupOutput();
  GroupOutput(const GroupOutput&) = delete;
  GroupOutput& operator=(const GroupOutput&) = delete;

  // Opens one encoder per worker for frames of width x height (the output size). The check of
  // the output codec's largest frame shows maxSizeMessage on failure. false after its message.
  // encoders: how many workers get an encoder of their own (0: every worker); a run that
  // encodes few frames needs fewer.
  bool open(int width, int height, const char* maxSizeMessage, int encoders = 0);
  void close();

  // Encodes the frames that are not source samples (all of them side by side); false after the
  // message.
  bool encode(const GroupFrame* frames, int count);
  // The same in three steps, for a caller that runs the encodes in one pool step with other
  // work: the encodes the frames need (the frames must stay valid until finishEncode), one of
  // them on worker `worker`, and the end of the step (false after showing the message).
  int prepareEncode(const GroupFrame* frames, int count);
  void encodeTask(int t, int worker);
  bool finishEncode();
  // Bytes of output frame i of the last encode.
  size_t encodedSize(int i) const { return sizes_[static_cast<size_t>(i)]; }
  // Writes the frames in order (encode first), each shown in the preview when preview is set;
  // false after a failure (the writer shows its own).
  bool write(const GroupFrame* frames, int count, bool preview);
  // Writes frame i of frames (encoded by the last encode of the same frames).
  bool writeOne(const GroupFrame* frames, int i, bool preview);

  // Takes the frames of window w from now on (a loop that alternates two windows).
  void bind(GroupWindow& w) { window_ = &w; }

  // The output's frames are DV of this type made by the platform's DV encoder (0 otherwise).
  FourCC dvType() const { return dvType_; }
  // True when the user's compression makes the frames.
  bool userCompression() const { return userCompression_; }

 private:
  enum class Kind { Codec, Standard, Bitmap, Compressor };
  int encodeOne(const GroupFrame& f, int i, int worker);
  bool writeRetimedDv(const GroupFrame& f, int i);

  ModeContext& ctx_;
  WorkerPool& pool_;
  GroupWindow* window_;
  int width_ = 0;
  int height_ = 0;
  Kind kind_ = Kind::Codec;
  FourCC dvType_;
  bool userCompression_ = false;
  bool carryDvAudio_ = false;
  bool dvFrames_ = false;  // every frame made is DV (the platform's encoder or the user's)
  DvVauxFlags dvFlags_;    // what a made DV frame's source-control packs say without a source's
  size_t capacity_ = 0;
  size_t frameRoom_ = 0;                        // bytes each output frame's buffer holds once used
  int encoderWorkers_ = 1;                      // workers with an encoder of their own
  std::unique_ptr<std::mutex[]> encoderLocks_;  // one per encoder, when workers share them
  std::vector<std::unique_ptr<ImageCompressor>> encoders_;     // Kind::Codec, one per worker
  std::vector<std::unique_ptr<StandardCompressor>> standard_;  // Kind::Standard, one per worker
  std::vector<uint8_t> out_[kMaxGroupOutputs];                 // each output frame's bytes
  std::vector<uint8_t> compressed_;                            // Kind::Compressor
  size_t sizes_[kMaxGroupOutputs] = {};
  int status_[kMaxGroupOutputs] = {};
  const GroupFrame* frames_ = nullptr;  // the frames of the encode step under way
  int todo_[kMaxGroupOutputs] = {};     // their indexes that are encoded
  int todoCount_ = 0;
  int64_t retimedFrames_ = 0;  // DV frames written with their own output time
  DvTimeSave lastTime_{};      // time packs of the last source frame a stamped frame came from
};

}  // namespace kelvo
