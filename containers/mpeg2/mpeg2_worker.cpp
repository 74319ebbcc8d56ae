// The MPEG-2 video worker's control and its run.
#include "containers/mpeg2/mpeg2_worker.h"

#include <sys/stat.h>

#include <chrono>
#include <cstring>

#include "containers/mpeg2/mpeg2_debug.h"
#include "containers/mpeg2/ts_packet.h"
#include "core/messages.h"
#include "core/result_codes.h"
#include "options/processing_options.h"

namespace kelvo {
namespace {

constexpr int64_t kSector = 2048;
// Bytes the set-up scan looks through for the first sequence header.
constexpr int64_t kSetUpScanBytes = 64 << 20;

int64_t fileSize(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_size);
}

}  // namespace

int mpeg2ModeFromOptions(const ProcessingOptions& o) {
  int mode = kMpeg2NoProcessing;
  if (o.deinterlace) mode = kMpeg2Deinterlace;
  if (o.filmMotion24) mode = kMpeg2FilmMotion;
  if (o.convert60iTo24p) return kMpeg2To24p;
  if (o.remove32) return kMpeg2Remove32;
  if (o.remove2332) return kMpeg2Remove2332;
  if (o.add32) return kMpeg2Add32;
  if (o.add2332) return kMpeg2Add2332;
  return mode;
}

const char* mpeg2ModeRefusal(int mode) {
  switch (mode) {
    case kMpeg2FilmMotion:
      return "24P Film Motion Processing not presently supported for Mpeg-2 movies\n"
             "Use 60i to 24P mode (see 24P Edit Options)";
    case kMpeg2Add32:
      return "Add 3:2 Pulldown Processing not presently supported for Mpeg-2 movies";
    case kMpeg2Add2332:
      return "Add 2:3:3:2 Pulldown Processing not presently supported for Mpeg-2 movies";
    default:
      return nullptr;
  }
}

Mpeg2Worker::Mpeg2Worker() = default;

Mpeg2Worker::~Mpeg2Worker() {
  requestStop();
  join();
}

void Mpeg2Worker::show(std::string_view text) {
  if (show_) {
    show_(text);
  } else if (MessageSink* sink = currentMessageSink()) {
    sink->showNotice(text, false);
  }
}

void Mpeg2Worker::join() {
  if (thread_.joinable()) thread_.join();
}

void Mpeg2Worker::stop() {
  setProcessingMode(kMpeg2Idle);
  requestStop();
  if (running()) show(kMpeg2StopHandshakeText);
  join();
}

int Mpeg2Worker::openSource(const std::string& path, int yuvProcessing) {
  stop();
  if (!coloursChosen_) {
    chooseColours(yuvProcessing);
    coloursChosen_ = true;
  }
  reader_.close();
  files_.clear();
  headerParsed_ = false;
  pictureCount_ = 0;
  sliderUsed_ = false;
  decoder_.reset();
  const int64_t size = fileSize(path);
  if (size < 0 || !reader_.open(path)) {
    show(kMpeg2OpenFailedText);
    return 0;
  }
  files_.push_back({path, size});
  currentFile_ = 0;
  currentFileStart_ = 0;
  totalSize_ = size;
  startPosition_ = 0;
  endPosition_ = (size / kSector) * kSector;
  state_ = MpegStreamState{};
  state_.streamForm = kMpegElementaryStream;
  // Audio travels with the frames into WAV files and the output movie.
  state_.audioWithFrames = true;
  if (!start(kMpeg2PlayFromStart)) return 0;
  return 1;
}

bool Mpeg2Worker::addFile(const std::string& path) {
  if (files_.size() >= kMaxFiles || running()) return false;
  const int64_t size = fileSize(path);
  if (size < 0) return false;
  files_.push_back({path, size});
  totalSize_ += size;
  endPosition_ = (totalSize_ / kSector) * kSector;
  return true;
}

void Mpeg2Worker::closeSource() {
  stop();
  reader_.close();
  files_.clear();
  totalSize_ = 0;
  headerParsed_ = false;
  pictureCount_ = 0;
}

void Mpeg2Worker::resetDecoder() {
  join();
  headerParsed_ = false;
  decoder_.reset();
  if (pictures_) pictures_->restart();
  state_.restartRun();
}

bool Mpeg2Worker::reopen() {
  join();
  if (files_.empty()) return false;
  return openFileAt(0, 0);
}

int Mpeg2Worker::startProcessing() {
  if (running()) {
    setPaused(!paused());
    return 1;
  }
  startPosition_ = 0;
  return start(kMpeg2Process) ? 1 : 0;
}

int Mpeg2Worker::seek(int percent) {
  if (running()) {
    stop();
    return 1;
  }
  if (percent < 0) percent = 0;
  if (percent > 100) percent = 100;
  startPosition_ = totalSize_ * percent / 100;
  sliderUsed_ = true;
  return start(kMpeg2PlayFromSlider) ? 1 : 0;
}

int Mpeg2Worker::selectProcessingMode(const ProcessingOptions& opts) {
  const int mode = mpeg2ModeFromOptions(opts);
  setProcessingMode(mode);
  if (const char* refusal = mpeg2ModeRefusal(mode)) {
    show(refusal);
    setProcessingMode(kMpeg2Idle);
    return 0;
  }
  return 1;
}

bool Mpeg2Worker::start(int mode) {
  join();
  if (files_.empty()) {
    show(kMpeg2OpenFailedText);
    return false;
  }
  stop_.store(0, std::memory_order_relaxed);
  pause_.store(0, std::memory_order_relaxed);
  running_.store(1, std::memory_order_relaxed);
  try {
    thread_ = std::thread([this, mode] { run(mode); });
  } catch (...) {
    // The one place the standard library reports by exception: no thread could be made.
    running_.store(0, std::memory_order_relaxed);
    show(kMpeg2ThreadFailedText);
    return false;
  }
  return true;
}

bool Mpeg2Worker::openFileAt(int i, int64_t offset) {
  if (i < 0 || i >= fileCount()) return false;
  if (i != currentFile_ || !reader_.isOpen()) {
    reader_.close();
    if (!reader_.open(files_[static_cast<size_t>(i)].path)) return false;
  }
  currentFile_ = i;
  currentFileStart_ = 0;
  for (int k = 0; k < i; ++k) currentFileStart_ += files_[static_cast<size_t>(k)].size;
  return reader_.seekTo(offset);
}

bool Mpeg2Worker::positionAt(int64_t position) {
  int64_t start = 0;
  for (int i = 0; i < fileCount(); ++i) {
    const int64_t size = files_[static_cast<size_t>(i)].size;
    if (position < start + size || i + 1 == fileCount())
      return openFileAt(i, position - start < size ? position - start : size);
    start += size;
  }
  return false;
}

int64_t Mpeg2Worker::bytesRead() const { return currentFileStart_ + reader_.position(); }

bool Mpeg2Worker::setUp() {
  if (!positionAt(0)) return false;
  state_.streamForm = kMpegElementaryStream;
  detectTransportStream(reader_, state_);
  if (state_.streamForm != kMpegTransportStream) {
    // A pack start code before the first sequence header makes it a program stream.
    uint8_t chunk[4096 + 3];
    uint32_t word = 0xFFFFFFFF;
    for (int64_t at = 0; at < kSetUpScanBytes && at < files_[0].size; at += 4096) {
      const size_t n = reader_.peekAt(at, chunk, 4096);
      if (n == 0) break;
      bool done = false;
      for (size_t k = 0; k < n && !done; ++k) {
        word = (word << 8) | chunk[k];
        if ((word & 0xFFFFFF00u) != 0x00000100u) continue;
        if (chunk[k] == 0xBA) {
          state_.streamForm = kMpegProgramStream;
          done = true;
        } else if (chunk[k] == 0xB3) {
          done = true;
        }
      }
      if (done) break;
    }
  }
  if (!positionAt(0)) return false;
  pictures_ = std::make_unique<Mpeg2PictureReader>(reader_, state_, nullptr);
  pictures_->setOnEnd(
      [this] { return currentFile_ + 1 < fileCount() && openFileAt(currentFile_ + 1, 0); });
  // The first frame brings the first sequence header with it.
  Mpeg2PictureUnit unit;
  while (!pictures_->sequenceSeen()) {
    if (pictures_->next(unit) != Mpeg2ReadResult::kPicture) return false;
  }
  sequence_ = pictures_->sequence();
  if (sequence_.width <= 0 || sequence_.height <= 0) return false;
  if (!decoder_.isOpen()) {
    const int err = decoder_.open();
    if (err == kErrOutOfMemory) show(kMpeg2NoMemoryText);
    if (err != kNoErr) return false;
  }
  headerParsed_ = true;
  return true;
}

int64_t Mpeg2Worker::countPictures() {
  if (!positionAt(0)) return 0;
  pictures_->setAudio(nullptr);
  pictures_->restart();
  const MpegStreamState saved = state_;
  int64_t n = 0;
  Mpeg2PictureUnit unit;
  while (!stopRequested() && pictures_->next(unit) == Mpeg2ReadResult::kPicture) ++n;
  // The count pass met every kind of audio the stream holds; the rest is the run's to take.
  const int kind = state_.audioKind;
  const unsigned kinds = state_.audioKindsMet;
  state_ = saved;
  state_.audioKind = kind;
  state_.audioKindsMet = kinds;
  return n;
}

bool Mpeg2Worker::handOver(int mode, bool& handedOne) {
  for (;;) {
    const int r = decoder_.receive(picture_);
    if (r == kErrEndOfData || r == kErrCodecFailed) return true;
    if (r != kNoErr) return false;
    // The pause toggle holds the hand-over; a stop lets it go.
    while (paused() && !stopRequested()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Mpeg2Frame frame;
    frame.picture = &picture_;
    frame.index = handedOver_;
    frame.fieldFlags = mpeg2FieldFlags(picture_);
    frame.bytesRead = bytesRead();
    frame.totalBytes = totalSize_;
    ++handedOver_;
    handedOne = true;
    if (consumer_ && !consumer_->takeFrame(frame)) {
      endCode_.store(stopRequested() ? kMpeg2UserStop : kMpeg2ConsumerEnded,
                     std::memory_order_relaxed);
      return false;
    }
    if (mode != kMpeg2Process) return false;  // a play run shows one picture
  }
}

void Mpeg2Worker::run(int mode) {
  endCode_.store(kMpeg2Running, std::memory_order_relaxed);
  state_.firstVideoPtsKnown = false;
  state_.restartRun();
  handedOver_ = 0;
  if (mode == kMpeg2Process) startPosition_ = 0;
  state_.processingActive = mode == kMpeg2Process && processingMode() != kMpeg2Idle;

  auto finish = [this](int code) {
    if (endCode() == kMpeg2Running) endCode_.store(code, std::memory_order_relaxed);
    if (consumer_) consumer_->endRun(endCode());
    running_.store(0, std::memory_order_relaxed);
  };

  if (!headerParsed_ && !setUp()) {
    finish(kMpeg2SetUpFailed);
    return;
  }
  if (pictureCount_ == 0) pictureCount_ = countPictures();
  const bool fromSlider = mode == kMpeg2PlayFromSlider || !sliderUsed_;
  if (!positionAt(fromSlider ? startPosition_ : 0)) {
    finish(kMpeg2EndOfData);
    return;
  }
  pictures_->restart();
  pictures_->setAudio(mode == kMpeg2Process ? audio_ : nullptr);
  decoder_.reset();
  if (consumer_ && !consumer_->beginRun(sequence_)) {
    finish(kMpeg2ConsumerEnded);
    return;
  }

  Mpeg2PictureUnit unit;
  auto nextUnit = [&]() -> bool {
    const Mpeg2ReadResult r = pictures_->next(unit);
    if (r == Mpeg2ReadResult::kTrackFailed)
      endCode_.store(kMpeg2TrackFileFailed, std::memory_order_relaxed);
    if (r != Mpeg2ReadResult::kPicture) return false;
    if (mode == kMpeg2Process && currentFileStart_ + unit.position > endPosition_) {
      endCode_.store(kMpeg2PastRange, std::memory_order_relaxed);
      return false;
    }
    return true;
  };

  // The run starts at an I-picture; the B-pictures right behind it are passed over.
  bool ok = true;
  do {
    ok = nextUnit();
  } while (ok && unit.type != 'I' && !stopRequested());
  state_.firstVideoPtsKnown = true;
  bool handedOne = false;
  bool going = ok && !stopRequested();
  if (going) {
    going = decoder_.decode(unit.data, unit.size) == kNoErr && handOver(mode, handedOne);
  }
  if (going) {
    do {
      going = nextUnit();
    } while (going && unit.type == 'B' && !stopRequested());
    if (going) going = decoder_.decode(unit.data, unit.size) == kNoErr && handOver(mode, handedOne);
  }
  while (going && !stopRequested()) {
    if (!nextUnit()) break;
    if (decoder_.decode(unit.data, unit.size) != kNoErr || !handOver(mode, handedOne)) {
      going = false;
      break;
    }
    if (mode != kMpeg2Process && handedOne) break;
  }
  if (stopRequested() && endCode() < kMpeg2EndOfData) {
    mpeg2Debug("User stop!\n");
    endCode_.store(kMpeg2UserStop, std::memory_order_relaxed);
  }
  // The frames the decoder still holds back: at the end of the data (or of the range) they are
  // the stream's last frames; a play run that has not shown one yet shows the first of them.
  const int code = endCode();
  if (code != kMpeg2UserStop && code != kMpeg2ConsumerEnded && code != kMpeg2TrackFileFailed &&
      (mode == kMpeg2Process || !handedOne)) {
    if (decoder_.flush() == kNoErr) handOver(mode, handedOne);
  }
  decoder_.reset();
  finish(kMpeg2EndOfData);
}

}  // namespace kelvo
