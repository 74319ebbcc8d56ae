// The stages of the progressive frame loop (read and decode, filter, encode and write) over one
// ring of working images, for runFramePipeline. Any MovieReader is read: AVI sources (DV,
// uncompressed, an AVI compressor's frames) and movies, whose reader may decode its own pictures
// (MovieReader::decodesPictures). Frames go to any MovieWriter in the output form the context
// names; a frame whose picture nothing changes may go as the source's own sample (pass-through).
//
// Thread rules: readFrame runs on the reader thread and alone touches the movie reader, the
// compressed-source decompressor and the sample buffer; decodeFrame runs on a decode thread with
// that thread's DV decoder and touches only its ring item (DV sources); filterFrame runs on the
// caller's thread and alone touches the frame store; encodeFrame runs on its worker with that
// worker's encoder and buffers; writeFrame runs one frame at a time, in order, and alone touches
// the movie writer (and the user's compressor) while the pipeline runs. A ring item is handed on
// by the pipeline. The DV codecs run without threads of their own: the pipeline's decode threads
// and encode workers are the parallelism, sized by the processors the process may use.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/fourcc.h"
#include "filters/frame_store.h"
#include "modes/dv_audio_blocks.h"
#include "modes/dv_time_packs.h"
#include "modes/frame_pipeline.h"
#include "modes/mode_context.h"
#include "modes/movie_reader.h"
#include "modes/movie_writer.h"
#include "platform/movie/image_codec.h"
#include "platform/movie/standard_compression.h"
#include "platform/vfw/vfw_codec.h"

namespace kelvo {

// Most encode workers and DV decode threads; the ring holds the workers' frames plus the
// current and next frames and room for the reader and the decoders to run ahead.
inline constexpr int kAviMaxEncodeWorkers = 3;
inline constexpr int kAviMaxDecodeThreads = 2;
inline constexpr int kAviPipelineDepth = kAviMaxEncodeWorkers + kAviMaxDecodeThreads + 5;

class MxfMovieReader;

// Sound blocks the reader passed while looking for one frame, kept for the writer.
struct PassedAudio {
  struct Chunk {
    size_t offset;  // first byte in bytes
    size_t size;    // payload bytes
  };
  std::vector<uint8_t> bytes;  // payloads back to back; capacity only grows
  std::vector<Chunk> chunks;   // in file order

  void clear() {
    bytes.clear();
    chunks.clear();
  }
  void add(const uint8_t* data, size_t size);
};

// One ring item: a decoded frame and what travels with it.
struct RingFrame {
  BufferPtr<uint8_t> image;  // working image, large enough for the output size
  BufferPtr<uint8_t> sample;  // the sample a decode thread turns into image, or the one passed
                              // through unchanged
  size_t sampleSize = 0;      // its bytes; 0 leaves image as it is
  DvAudioSave dvAudio;       // audio blocks of the source DV frame
  bool dvAudioValid = false; // dvAudio holds a whole frame's blocks
  DvTimeSave dvTime;         // timecode and recording date packs of the source DV frame
  DvVauxFlags vaux;          // source-control flags for the encoded frame
  PassedAudio audio;         // audio chunks passed before this frame
};

class AviFrameStages : public FrameStages {
 public:
  // allowPassThrough: frames whose picture nothing changes may be written as the source's own
  // samples when the output stores the source's codec.
  AviFrameStages(ModeContext& ctx, int height, int width, bool allowPassThrough = false);
  ~AviFrameStages() override;

  // Makes the working images and buffers; false when memory runs out.
  bool allocate();
  // Frames the loop runs over.
  int64_t frameCount() const;
  // Checks the frame size (shows its own message); false to stop.
  bool validate();
  // Opens the decoder the source needs; false after showing its message.
  bool openDecoder();
  // Releases the decoders.
  void closeDecoder();
  // Shows the message of the failure that ended the run (when a stage left one).
  void showFailure();
  // Hands every audio chunk from the reader's position to the end of the file to the writer.
  void transferRemainingAudio();
  // Moves the sound that remains when it is copied by amount (a no-op otherwise); false after
  // showing "CopySound Error".
  bool copyFinalSound();
  // True when the run writes the source's samples unchanged instead of encoding.
  bool passThrough() const { return passThrough_; }

  // Encode workers the output form allows.
  int workers() const { return static_cast<int>(workers_.size()); }
  // Decode threads the source allows (DV sources; 0 when the reader decodes).
  int decoders() const { return decodeThreads_; }

  bool readFrame(int64_t k, int item, int previousItem) override;
  bool decodeFrame(int64_t k, int item, int decoder) override;
  bool filterFrame(int64_t n, int current, int next, FilterOutput& out) override;
  bool encodeFrame(int64_t n, int index, int current, int worker) override;
  bool writeFrame(int64_t n, int index, EmittedFrame kind, int current, int next,
                  int worker) override;
  bool pausePoint() override;
  bool stopRequested() override;

 private:
  enum class SourceCodec {
    Dv,             // DV25 samples decoded on the decode threads
    Uncompressed,   // bottom-up BGR samples
    Compressed,     // an AVI compressor's samples, decoded as a stream on the reader thread
    ReaderDecoded,  // the reader decodes its own pictures on the reader thread
  };

  bool fail(std::string text);
  bool failStatus(int status, const char* text);
  // Fails the run for a sample that could not be read, with the source's own message.
  bool failRead();
  bool decodeSample(RingFrame& frame, size_t size);
  bool readDecodedFrame(int64_t k, RingFrame& frame, int previousItem);
  // Keeps the picture (and sample) of the read before in frame: an empty sample or a read past
  // the end repeats the previous picture.
  void repeatPrevious(RingFrame& frame, int previousItem);
  // True when the source's samples can go to the output unchanged.
  bool samplesPassThrough() const;
  // The platform compressor's settings for the Standard output form.
  StandardCompressionSettings standardSettings() const;
  // Moves sampleFrames of sound when it is copied by amount; false after failing the run.
  bool copySoundStep(int64_t sampleFrames);
  // The sink for the sound the reader passes, or null when the sound is copied by amount.
  MovieSoundSink* readSink() { return ctx_.sound.readerPasses ? &ringSink_ : nullptr; }
  bool writePassedAudio(const PassedAudio& audio);
  // A working image of width x height packed rows over data, in the run's pixel format.
  Image workingImage(uint8_t* data, int width, int height) const;

  ModeContext& ctx_;
  const int height_;        // source frame height
  const int width_;         // source frame width
  int outWidth_ = 0;        // output frame size
  int outHeight_ = 0;
  int bytesPerPixel_ = 3;   // 2 in YUV mode
  size_t imageBytes_ = 0;   // bytes of one working image (the larger of source and output)
  size_t frameBytes_ = 0;   // row bytes x height of the source frame: the largest sample taken
  bool resize_ = false;
  const bool allowPassThrough_;
  bool passThrough_ = false;  // every frame is the source's sample, written unchanged
  bool sourcePal_ = false;  // 625-line DV source
  bool carryDvAudio_ = false;  // DV source written as DV of the same line system
  SourceCodec sourceCodec_ = SourceCodec::Dv;
  MxfMovieReader* mxfImages_ = nullptr;  // an MXF clip decoded straight into the images
  int sourceBytesPerPixel_ = 3;

  std::vector<RingFrame> ring_;
  BufferPtr<uint8_t> previous_;  // slot 0: the unprocessed previous frame
  BufferPtr<uint8_t> sample_;    // the source sample being read (reader thread)
  BufferPtr<uint8_t> decoded_;   // a decompressor's bottom-up bitmap (reader thread)
  // One encode worker's codec and buffers.
  struct Worker {
    ImageCompressor dvEncoder;   // DV output
    std::unique_ptr<StandardCompressor> standard;  // Standard output
    BufferPtr<uint8_t> bitmap;   // bottom-up BGR of the output frame
    BufferPtr<uint8_t> encoded;  // the encoded frame
    const uint8_t* data = nullptr;  // what writeFrame writes
    size_t size = 0;
  };
  std::vector<std::unique_ptr<Worker>> workers_;
  size_t encodedCapacity_ = 0;
  // Keeps the sound the reader passes in the ring item being read.
  struct RingAudioSink : MovieSoundSink {
    PassedAudio* target = nullptr;
    bool soundBlock(const uint8_t* data, size_t size) override;
  };
  // Writes the sound straight to the output (after the frames).
  struct WriterAudioSink : MovieSoundSink {
    MovieWriter* writer = nullptr;
    bool soundBlock(const uint8_t* data, size_t size) override;
  };
  RingAudioSink ringSink_;
  int64_t audioWrittenThrough_ = -1;    // the reads whose passed audio has been written
  DvVauxFlags vaux_;                    // remembered across source frames (reader thread)
  DvVauxFlags outputVaux_;              // the output's own, for DV frames no source frame labels
  bool dvFrames_ = false;               // the frames written are DV, whoever encodes them

  int decodeThreads_ = 0;
  std::vector<std::unique_ptr<ImageDecompressor>> dvDecoders_;  // one per decode thread
  // Each decode thread's own image (with several processors).
  std::vector<BufferPtr<uint8_t>> decodeImages_;
  VfwDecompressor vfwDecoder_;
  bool vfwBegun_ = false;

  // Compressed sources. Their decoder may give a frame's picture only after later samples
  // (pictures stored out of display order), so samples are read ahead of the frame being read,
  // each with the audio passed before it, until the frame's picture comes.
  struct AheadSample {
    PassedAudio audio;     // audio chunks passed before the sample
    int64_t size = 0;      // the read's result: bytes, 0 for none, negative on a read error
    bool cut = false;      // the data ended before the frame count of the headers
    bool refused = false;  // the decoder refused the sample
  };
  static constexpr int kMaxReadAhead = 24;  // beyond the longest picture delay of AVI codecs
  bool allocateReadAhead();
  bool readCompressedFrame(int64_t k, RingFrame& frame, int previousItem);
  void readAhead();
  std::vector<AheadSample> ahead_;  // kMaxReadAhead slots, sample j in slot j % kMaxReadAhead
  int64_t nextRead_ = 0;            // the next sample to read from the source
  bool readsEnded_ = false;         // nothing more is read: the data ended or a read failed
  bool drained_ = false;            // the decoder has been told that no sample follows

  std::mutex failureMutex_;
  bool failed_ = false;   // a stage failed
  std::string failure_;  // the first failure's message; empty when its stage showed its own
};

}  // namespace kelvo
