// The player's sound: PCM handed over by the playback thread is queued and played through the
// system's default audio output (Qt Multimedia). Without an output device, or in a build
// without Qt Multimedia, the sound is dropped and the player plays silently.
//
// push may be called from any thread; the audio output itself is made and driven on the thread
// that owns this object (the user-interface thread), which pulls the queued bytes.
#pragma once

#include <QObject>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "viewer/playback_source.h"

namespace kelvo {

class SoundOutput : public QObject {
  Q_OBJECT

 public:
  explicit SoundOutput(QObject* parent = nullptr);
  ~SoundOutput() override;

  // Queues one frame's sound. A change of rate or channel count restarts the output.
  void push(const PlaybackSound& sound);
  // Drops what is queued (playback stopped or moved).
  void flush();
  // True when this build and this system can play sound at all.
  static bool available();

  // Reads up to max queued bytes into data (the output's pull); returns the count.
  size_t pull(char* data, size_t max);

 private slots:
  void restart();

 private:
  struct Output;
  std::unique_ptr<Output> output_;  // lives on the owning thread
  std::mutex mutex_;
  std::deque<uint8_t> queue_;  // guarded by mutex_
  int rateHz_ = 0;             // format of what is queued, guarded by mutex_
  int channels_ = 0;
  bool restartPending_ = false;
};

}  // namespace kelvo
