// The window of source frames a group loop works on: for each slot the source sample as read,
// its size, the decoded working image, the sound the reader passed before it and, for loops
// that re-encode DV frame for frame, the DV frame's own audio blocks and packs.
//
// The 24P editing loop and the film-motion loop both read a group of samples in order on the
// calling thread, decode them side by side on the pool's workers (one decoder each), run the
// group operations on the pictures and hand the chosen slots to a GroupOutput. A seven-slot
// window carries its last two slots over as the next group's slots 0 and 1: their samples and
// sound move with them and their pictures are kept as they were before the filters ran, so
// every sample is read and decoded once per pass.
//
// Edge rules: reading past the source's end repeats the slot before (picture and sample, without
// its sound); an empty sample takes the sample and size of the most recent slot that received a
// non-empty one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/image.h"
#include "filters/cadence.h"
#include "filters/frame_store.h"
#include "modes/avi_frame_stages.h"
#include "modes/dv_audio_blocks.h"
#include "modes/dv_time_packs.h"
#include "modes/mode_context.h"
#include "modes/movie_reader.h"
#include "modes/worker_pool.h"
#include "platform/movie/image_codec.h"
#include "platform/vfw/vfw_codec.h"

namespace kelvo {

// What one window slot holds.
struct GroupSlot {
  uint8_t* sample = nullptr;  // the source sample (capacity kFrameBytes)
  size_t size = 0;            // its bytes; 0 when the slot holds none
  uint8_t* image = nullptr;   // the working image (room for the larger of source and output)
  int64_t source = -1;        // source frame number; -1 before the first read
  bool pastEnd = false;       // repeats the slot before, after the source's last frame
  bool needsDecode = false;   // the sample waits for the group's decode step
  int repeatOf = -1;          // the slot whose picture this one copies after the decode step
  PassedAudio audio;          // the sound the reader passed before this sample
  DvAudioSave dvAudio;        // audio blocks of the source DV frame (when kept)
  bool dvAudioValid = false;  // dvAudio holds a whole frame's blocks
  DvTimeSave dvTime;          // timecode and recording-date packs of the source DV frame
  DvVauxFlags vaux;           // source-control flags for a re-encoded frame
};

// The outcome of a read step.
enum class GroupStep { Go, Stop, Fail };

class GroupWindow {
 public:
  GroupWindow(ModeContext& ctx, WorkerPool& pool);
  ~GroupWindow();
  GroupWindow(const GroupWindow&) = delete;
  GroupWindow& operator=(const GroupWindow&) = delete;

  // Makes `slots` slots for the source's frames with working images of imageBytes (at least one
  // source picture) and, with carry, the two pictures a seven-slot window carries over. false
  // when memory runs out (nothing shown).
  bool allocate(int slots, size_t imageBytes, bool carry);
  // Keeps each DV sample's audio blocks and packs for the frame re-encoded from it.
  void keepDvExtras(bool keep) { keepDvExtras_ = keep; }
  // Opens one decoder per worker for the source's codec (the compressed-source decompressor
  // once); false after showing its message.
  bool openDecoders();
  void closeDecoders();

  // Starts a pass: no slot holds a frame yet.
  void resetPass();
  // Reads source frame `source` into slot k, handing the reader a sink for its sound when
  // keepSound is set (else the reader drops it). Compressed sources are decoded here, in order.
  GroupStep readSlot(int k, int64_t source, bool keepSound);
  // Decodes every slot read since the last call, side by side; then the slots that repeat
  // another take its picture. false after showing the message.
  bool decodeSlots();
  // The same in three steps, for a caller that runs the decodes in one pool step with other
  // work: the decodes waiting, one of them on worker `worker`, and the end of the step (false
  // after showing the message).
  int pendingDecodes() const { return static_cast<int>(pending_.size()); }
  void decodeTask(int t, int worker);
  bool finishDecodes();
  // Decodes with the decoders of owner (a second window of the same run) instead of its own.
  void useDecodersOf(GroupWindow& owner) { decoders_ = &owner; }
  // Seven-slot window, the group after prev's: slots 0 and 1 become copies of prev's slots 5
  // and 6, sample, sound and picture (taken before prev's filters run).
  void carryFrom(const GroupWindow& prev);
  // Insertion window, the group after prev's: an empty first sample takes the sample of prev's
  // most recent non-empty slot.
  void followOn(const GroupWindow& prev);
  // Seven-slot window, group after the first: slots 5 and 6 become slots 0 and 1 (samples,
  // sound and the pictures they had before the filters ran).
  void carryOver();
  // Seven-slot window, first group: slot 0 repeats slot 1's frame without its sound.
  void repeatFirstFrame();
  // Seven-slot window, after the decode step: keeps slots 5 and 6's pictures for carryOver.
  void keepCarry();

  GroupSlot& slot(int k) { return slots_[static_cast<size_t>(k)]; }
  const GroupSlot& slot(int k) const { return slots_[static_cast<size_t>(k)]; }
  int slots() const { return static_cast<int>(slots_.size()); }
  // The working images of slots 0 .. slots() - 1, for the group operations.
  FrameWindow frameWindow() const;
  // Slot k's picture as a working image of width x height.
  Image image(int k, int width, int height) const;
  int width() const { return width_; }
  int height() const { return height_; }
  // Bytes of one source picture (width x height x bytes per pixel).
  size_t frameBytes() const { return frameBytes_; }
  bool sourcePal() const { return sourcePal_; }
  MovieCodec codec() const { return codec_; }

 private:
  bool decodeCompressed(GroupSlot& s);
  int decodeOne(GroupSlot& s, int worker);

  ModeContext& ctx_;
  WorkerPool& pool_;
  int width_ = 0;
  int height_ = 0;
  int bytesPerPixel_ = 3;
  size_t frameBytes_ = 0;
  size_t imageBytes_ = 0;
  MovieCodec codec_ = MovieCodec::Dv;
  int sourceBytesPerPixel_ = 3;
  bool sourcePal_ = false;
  bool keepDvExtras_ = false;
  int lastFilled_ = -1;  // the most recent slot that received a non-empty sample
  const GroupSlot* before_ = nullptr;  // the slot an empty sample takes when no slot here has one
  GroupWindow* decoders_ = this;       // whose decoders decode this window's samples
  DvVauxFlags vaux_;     // remembered across source frames

  std::vector<GroupSlot> slots_;
  std::vector<BufferPtr<uint8_t>> samples_;  // the slots' sample buffers
  std::vector<BufferPtr<uint8_t>> images_;   // every working image, the carried ones included
  uint8_t* carry_[2] = {nullptr, nullptr};   // slots 5 and 6's pictures before the filters

  // Keeps the sound the reader passes in the slot being read.
  struct SlotSink : MovieSoundSink {
    PassedAudio* target = nullptr;
    bool soundBlock(const uint8_t* data, size_t size) override;
  };
  SlotSink sink_;

  std::vector<std::unique_ptr<ImageDecompressor>> dvDecoders_;  // one per worker
  VfwDecompressor vfwDecoder_;
  bool vfwBegun_ = false;
  BufferPtr<uint8_t> decoded_;  // the decompressor's bottom-up bitmap
  std::vector<int> pending_;    // slots waiting for the decode step
  std::vector<int> status_;     // per pending slot: the decode's result
};

}  // namespace kelvo
