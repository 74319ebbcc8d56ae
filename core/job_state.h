// The running job's flags and values, and the source-kind flags of the open movie.
//
// One instance of each per process, created by the engine and passed by reference. Flags that
// one thread writes and another polls (job busy, stop and pause requests, result ready, job
// failed) are relaxed atomics: the same behaviour as plain words, without a data race. The rest
// is written by the worker while a job runs and read by the user-interface thread only when the
// worker has ended.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "core/fourcc.h"

namespace kelvo {

// A 32-bit flag shared between threads; reads and writes are relaxed.
class SharedFlag {
 public:
  SharedFlag() = default;
  SharedFlag(const SharedFlag&) = delete;
  SharedFlag& operator=(const SharedFlag&) = delete;
  SharedFlag& operator=(int v) {
    v_.store(v, std::memory_order_relaxed);
    return *this;
  }
  operator int() const { return v_.load(std::memory_order_relaxed); }
  int exchange(int v) { return v_.exchange(v, std::memory_order_relaxed); }

 private:
  std::atomic<int> v_{0};
};

// Which kind of source the open movie is; set when a movie is opened, read by the driver.
struct SourceKind {
  int sourceIsAvi = 0;              // an AVI file
  int sourceViaQuickTime = 0;       // opened through the movie toolbox (movie, still, DV-AVI, *.DV)
  int sourceExternalDecode = 0;     // frames decoded outside the toolbox (VfW AVI, MXF)
  int sourceIsMxf = 0;              // a P2 MXF file
  int sourceIsMpeg2 = 0;            // an MPEG-2 transport or program stream
  int sourceIsUncompressedAvi = 0;  // uncompressed RGB video in an AVI
  int sourceIsType1Avi = 0;         // an interleaved (Type 1) DV-AVI; refused

  void clear() { *this = SourceKind{}; }
};

// Progress as the progress dialog or the terminal shows it.
struct Progress {
  std::string text;
  int percent = 0;
};

struct JobState {
  SharedFlag jobBusy;        // a job runs
  SharedFlag batchMode;      // the job walks the batch list
  int batchIndex = 0;        // 0 for a single job, else the 1-based entry number
  SharedFlag jobFailed;      // set by errorBox; cleared when a job starts
  SharedFlag stopRequest;    // the user asked the job to stop
  SharedFlag pauseRequest;   // the user asked the job to pause
  int outputIsAvi = 0;       // the output is an AVI file
  int defaultDvAvi = 0;      // AVI output without user-chosen compression
  int uncompressedAviOutput = 0;  // the AVI output is 24-bit uncompressed RGB
  int decodeNeeded = 0;      // frames must be decoded and re-encoded
  int passCount = 1;         // 1, or 2 for two-pass pulldown removal
  int roundedFrameRate = 0;  // the source rate rounded to the nearest integer
  int outputTimeScale = 0;   // output time units per second
  int outputFrameDuration = 0;  // one output frame in those units
  FourCC outputCodecType;    // 'dvc ', 'dvcp', 'dv50', 'AVd1' or the user's choice
  int salvageDamaged = 0;    // a damaged AVI or P2 source gives its whole frames (kelvo-cli --salvage)
  std::string resultPath;    // the movie to open when the job ends (at most 255 characters)
  SharedFlag resultReady;    // resultPath waits to be opened
  SharedFlag openingResult;  // the document being opened is a job's result

  // Progress is written by the worker and read by the user interface at any time.
  void setProgress(std::string text, int percent) {
    std::lock_guard<std::mutex> lock(progressMutex_);
    progress_.text = std::move(text);
    progress_.percent = percent;
  }
  void setProgressPercent(int percent) {
    std::lock_guard<std::mutex> lock(progressMutex_);
    progress_.percent = percent;
  }
  Progress progress() const {
    std::lock_guard<std::mutex> lock(progressMutex_);
    return progress_;
  }

 private:
  mutable std::mutex progressMutex_;
  Progress progress_;
};

}  // namespace kelvo
