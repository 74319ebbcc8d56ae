#include "viewer/control_bar_sound.h"

#include <QMetaObject>
#include <algorithm>

#ifdef KELVO_HAVE_QT_MULTIMEDIA
#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#endif

namespace kelvo {
namespace {

// At most this much sound waits (two seconds of 48 kHz stereo); older bytes are dropped.
constexpr size_t kMaxQueuedBytes = 2 * 48000 * 4;

}  // namespace

#ifdef KELVO_HAVE_QT_MULTIMEDIA
// The device the audio sink pulls from: the queue of the SoundOutput.
class PullDevice : public QIODevice {
 public:
  explicit PullDevice(SoundOutput& owner) : owner_(owner) {}
  bool isSequential() const override { return true; }
  qint64 bytesAvailable() const override { return 4096 + QIODevice::bytesAvailable(); }

 protected:
  qint64 readData(char* data, qint64 max) override {
    const size_t got = owner_.pull(data, static_cast<size_t>(max));
    // Silence rather than a stall when the player is behind.
    if (got < static_cast<size_t>(max)) std::fill(data + got, data + max, 0);
    return max;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  SoundOutput& owner_;
};

struct SoundOutput::Output {
  std::unique_ptr<QAudioSink> sink;
  std::unique_ptr<PullDevice> device;
};
#else
struct SoundOutput::Output {};
#endif

SoundOutput::SoundOutput(QObject* parent) : QObject(parent) {}

SoundOutput::~SoundOutput() {
#ifdef KELVO_HAVE_QT_MULTIMEDIA
  if (output_ && output_->sink) output_->sink->stop();
#endif
}

bool SoundOutput::available() {
#ifdef KELVO_HAVE_QT_MULTIMEDIA
  return !QMediaDevices::defaultAudioOutput().isNull();
#else
  return false;
#endif
}

void SoundOutput::push(const PlaybackSound& sound) {
  if (sound.data == nullptr || sound.bytes == 0 || sound.channels <= 0 || sound.rateHz <= 0) return;
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (sound.rateHz != rateHz_ || sound.channels != channels_) {
      rateHz_ = sound.rateHz;
      channels_ = sound.channels;
      queue_.clear();
      wake = !restartPending_;
      restartPending_ = true;
    }
    queue_.insert(queue_.end(), sound.data, sound.data + sound.bytes);
    if (queue_.size() > kMaxQueuedBytes) {
      size_t drop = queue_.size() - kMaxQueuedBytes;
      drop -= drop % static_cast<size_t>(2 * channels_);
      queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(drop));
    }
  }
  if (wake) QMetaObject::invokeMethod(this, &SoundOutput::restart, Qt::QueuedConnection);
}

void SoundOutput::flush() {
  std::lock_guard<std::mutex> lock(mutex_);
  queue_.clear();
}

size_t SoundOutput::pull(char* data, size_t max) {
  std::lock_guard<std::mutex> lock(mutex_);
  const size_t n = std::min(max, queue_.size());
  std::copy(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(n), data);
  queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(n));
  return n;
}

void SoundOutput::restart() {
  int rate = 0, channels = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    restartPending_ = false;
    rate = rateHz_;
    channels = channels_;
  }
#ifdef KELVO_HAVE_QT_MULTIMEDIA
  if (output_ && output_->sink) output_->sink->stop();
  output_.reset();
  const QAudioDevice device = QMediaDevices::defaultAudioOutput();
  if (device.isNull() || rate <= 0 || channels <= 0) return;
  QAudioFormat format;
  format.setSampleRate(rate);
  format.setChannelCount(channels);
  format.setSampleFormat(QAudioFormat::Int16);
  if (!device.isFormatSupported(format)) return;
  output_ = std::make_unique<Output>();
  output_->device = std::make_unique<PullDevice>(*this);
  output_->device->open(QIODevice::ReadOnly);
  output_->sink = std::make_unique<QAudioSink>(device, format);
  output_->sink->start(output_->device.get());
#else
  (void)rate;
  (void)channels;
#endif
}

}  // namespace kelvo
