// The MPEG-2 video worker: one thread that owns the stream reader, the demultiplexer state and
// the video decoder of the open MPEG-2 source. It runs in one of three modes:
//
//   play from the start   decodes up to the first whole frame after the first I-picture,
//                         hands it over and ends (opening a file shows one picture);
//   play from the slider  the same from a byte position chosen as a percentage of the source;
//   process               the whole source, every frame in display order, until the data ends,
//                         the consumer refuses a frame or a stop is asked for.
//
// The first run after opening finds the stream's form (transport, program or elementary
// stream), the first sequence header (which sets up the decoder) and counts the frames once.
// A run starts at an I-picture and passes over the B-pictures right behind it (they refer to a
// group the run never saw). Frames are handed to an Mpeg2FrameConsumer on the worker thread.
//
// A source may be a list of files read one after the other (a title that spans several
// program-stream files); the byte positions of seek and progress run over the whole list.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "containers/mpeg2/mpeg2_frame_consumer.h"
#include "containers/mpeg2/mpeg2_picture_reader.h"
#include "containers/mpeg2/mpeg_stream_reader.h"
#include "containers/mpeg2/mpeg_stream_state.h"
#include "platform/decoders/mpeg2_video_decoder.h"
#include "platform/decoders/mpeg2_yuv_rgb.h"

namespace kelvo {

class MpegAudioOutput;
struct ProcessingOptions;

inline constexpr const char* kMpeg2ThreadFailedText = "Could not create MPEG2 process";
inline constexpr const char* kMpeg2OpenFailedText = "Could not open file";
inline constexpr const char* kMpeg2NoMemoryText = "Not enough memory to decode Mpeg-2";
inline constexpr const char* kMpeg2StopHandshakeText = "Click OK to load/close MPEG";

enum Mpeg2WorkerMode : int {
  kMpeg2PlayFromStart = 0,
  kMpeg2PlayFromSlider = 2,
  kMpeg2Process = 3,
};

// Why a run ended.
enum Mpeg2EndCode : int {
  kMpeg2Running = 0,
  kMpeg2SliceFault = 10,  // a fault inside a picture (the decoder resynchronises; not an end)
  kMpeg2TrackFileFailed = 90,
  kMpeg2PastRange = 97,  // a picture header at or beyond the end of the processing range
  kMpeg2EndOfData = 98,
  kMpeg2UserStop = 99,
  kMpeg2SetUpFailed = 100,    // no sequence header, or the decoder could not be made
  kMpeg2ConsumerEnded = 101,  // the consumer refused a frame (a writer failure)
};

// Processing modes on the MPEG-2 path, chosen from the options.
enum Mpeg2ProcessingMode : int {
  kMpeg2Idle = 0,
  kMpeg2NoProcessing = 1,
  kMpeg2Deinterlace = 2,
  kMpeg2FilmMotion = 3,
  kMpeg2To24p = 4,
  kMpeg2Remove32 = 5,
  kMpeg2Remove2332 = 6,
  kMpeg2Add32 = 7,
  kMpeg2Add2332 = 8,
};

// The mode the options choose, and the refusal text of a mode the path does not offer (null
// when offered).
int mpeg2ModeFromOptions(const ProcessingOptions& opts);
const char* mpeg2ModeRefusal(int mode);

class Mpeg2Worker {
 public:
  static constexpr int kMaxFiles = 256;

  Mpeg2Worker();
  ~Mpeg2Worker();  // stops a running worker (without the handshake message)
  Mpeg2Worker(const Mpeg2Worker&) = delete;
  Mpeg2Worker& operator=(const Mpeg2Worker&) = delete;

  // How messages are shown (default: the message sink's notice, text as it is).
  void setMessageHook(std::function<void(std::string_view)> show) { show_ = std::move(show); }
  // Where frames go. The consumer must outlive the runs it is given to.
  void setConsumer(Mpeg2FrameConsumer* consumer) { consumer_ = consumer; }
  // Where private-stream audio goes in process mode (null: only classified).
  void setAudioOutput(MpegAudioOutput* audio) { audio_ = audio; }

  // OpenMpegSource: stops a running worker, chooses the colour set on the first call, opens
  // path and starts a play-from-the-start run. 1, or 0 after "Could not open file" or "Could not
  // create MPEG2 process".
  int openSource(const std::string& path, int yuvProcessing);
  // Adds a file to the source list (a title spanning several files). False when the list is
  // full or the file cannot be opened.
  bool addFile(const std::string& path);
  // StopMpegWorker: processing mode idle, stop requested; a running worker is announced with
  // "Click OK to load/close MPEG" and waited for.
  void stop();
  // StartMpegProcessing: starts a process run from the start when none runs, else toggles its
  // pause. 1, or 0 after "Could not create MPEG2 process".
  int startProcessing();
  // SeekMpegSource: a running worker is stopped; otherwise a slider run starts at percent.
  int seek(int percent);
  // SelectMpegProcessingMode: the processing mode from the options; 0 after the refusal message.
  int selectProcessingMode(const ProcessingOptions& opts);
  // Chooses the colour set again (an Advanced Options commit).
  void chooseColours(int yuvProcessing) { colours_ = &yuvCoefficientsFor(yuvProcessing); }
  // Closes the source (CloseMovie): stops the worker and closes its files.
  void closeSource();
  // Forgets what the decoder learned about the source, so the next run starts as after opening
  // (after a stop or a failure in the middle of processing).
  void resetDecoder();
  // Re-opens the stream for another pass over it.
  bool reopen();

  // Waits for a running worker to end (no message).
  void join();

  bool running() const { return running_.load(std::memory_order_relaxed) != 0; }
  bool paused() const { return pause_.load(std::memory_order_relaxed) != 0; }
  void setPaused(bool on) { pause_.store(on ? 1 : 0, std::memory_order_relaxed); }
  // Asks the run to stop at the next picture, without waiting.
  void requestStop() { stop_.store(1, std::memory_order_relaxed); }
  bool stopRequested() const { return stop_.load(std::memory_order_relaxed) != 0; }

  int endCode() const { return endCode_.load(std::memory_order_relaxed); }
  int processingMode() const { return processingMode_.load(std::memory_order_relaxed); }
  void setProcessingMode(int mode) { processingMode_.store(mode, std::memory_order_relaxed); }
  int streamForm() const { return state_.streamForm; }
  int audioKind() const { return state_.audioKind; }
  bool headerParsed() const { return headerParsed_; }
  const Mpeg2SequenceInfo& sequence() const { return sequence_; }
  int64_t pictureCount() const { return pictureCount_; }
  int64_t totalSize() const { return totalSize_; }
  int64_t startPosition() const { return startPosition_; }
  // The end of the processing range: the end of the last whole 2048-byte block, the last byte
  // the block reader hands out (a final partial block is never read).
  int64_t endPosition() const { return endPosition_; }
  int fileCount() const { return static_cast<int>(files_.size()); }
  const std::string& fileName(int i) const { return files_[static_cast<size_t>(i)].path; }
  const YuvCoefficients& colours() const { return *colours_; }
  MpegStreamState& streamState() { return state_; }
  // Frames handed over in the last run.
  int64_t framesHandedOver() const { return handedOver_; }

  // Starts a worker thread in mode. False after "Could not create MPEG2 process".
  bool start(int mode);

 private:
  struct SourceFile {
    std::string path;
    int64_t size = 0;
  };

  void run(int mode);
  // Opens file i of the list into the stream reader at offset; false when it cannot be opened.
  bool openFileAt(int i, int64_t offset);
  // Positions the reader at a byte position of the whole list.
  bool positionAt(int64_t position);
  bool setUp();
  int64_t countPictures();
  int64_t bytesRead() const;
  // Hands over the frames the decoder has ready; false ends the run.
  bool handOver(int mode, bool& handedOne);
  void show(std::string_view text);

  std::vector<SourceFile> files_;
  int currentFile_ = 0;
  int64_t currentFileStart_ = 0;
  int64_t totalSize_ = 0;
  int64_t startPosition_ = 0;
  int64_t endPosition_ = 0;
  bool sliderUsed_ = false;
  int64_t pictureCount_ = 0;
  bool headerParsed_ = false;
  Mpeg2SequenceInfo sequence_;
  std::atomic<int> processingMode_{kMpeg2Idle};  // set by the user interface, read by a run
  bool coloursChosen_ = false;
  const YuvCoefficients* colours_ = &kYuvCoefficientsYuvOff;

  MpegStreamReader reader_;
  MpegStreamState state_;
  std::unique_ptr<Mpeg2PictureReader> pictures_;
  Mpeg2VideoDecoder decoder_;
  Mpeg2Picture picture_;
  Mpeg2FrameConsumer* consumer_ = nullptr;
  MpegAudioOutput* audio_ = nullptr;
  std::function<void(std::string_view)> show_;

  std::thread thread_;
  std::atomic<int> running_{0};
  std::atomic<int> stop_{0};
  std::atomic<int> pause_{0};
  std::atomic<int> endCode_{0};
  int64_t handedOver_ = 0;
};

}  // namespace kelvo
