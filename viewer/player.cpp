#include "viewer/player.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "core/messages.h"

namespace kelvo {

Player::Player(PlaybackDisplay& display, std::unique_ptr<PlaybackClock> clock)
    : display_(display), clock_(clock ? std::move(clock) : std::make_unique<SteadyPlaybackClock>()) {}

Player::~Player() { close(); }

bool Player::open(std::unique_ptr<PlaybackSource> source, PlayerMode mode, PlaybackRules rules) {
  std::lock_guard<std::recursive_mutex> lock(calls_);
  stopThread();
  source_ = std::move(source);
  rules_ = rules;
  state_.mode = source_ ? mode : PlayerMode::None;
  if (!source_) return false;
  state_.frameCount = source_->frameCount();
  state_.frameWidth = source_->width();
  state_.frameHeight = source_->height();
  display_.resizeView(source_->width(), source_->height(), source_->pixelAspect());
  state_.paused = 0;
  state_.stop = 1;
  state_.step = 0;
  state_.seekRequested = 0;
  state_.currentFrame = 0;
  if (mode == PlayerMode::Controller) {
    // Shown, not played: a seek to the start shows frame 0 and ends the thread.
    state_.sliderPosition = 0;
    state_.stop = 0;
    state_.seekRequested = 1;
  } else {
    state_.stop = 0;
  }
  return startThread();
}

void Player::openMpeg2(Mpeg2Requests& requests) {
  close();
  std::lock_guard<std::recursive_mutex> lock(calls_);
  mpeg2_ = &requests;
  state_.mode = PlayerMode::Mpeg2;
}

void Player::close() {
  Mpeg2Requests* mpeg2 = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(calls_);
    stopThread();
    source_.reset();
    mpeg2 = std::exchange(mpeg2_, nullptr);
    state_.mode = PlayerMode::None;
  }
  // Outside the lock: the stop shows its message and waits for the decoding worker, and the
  // user-interface thread must stay free to take requests (ignored now) meanwhile.
  if (mpeg2) mpeg2->stop();
}

void Player::stopThread() {
  state_.stop = 1;
  state_.paused = 0;
  if (thread_.joinable()) thread_.join();
}

void Player::waitForThread() {
  std::lock_guard<std::recursive_mutex> lock(calls_);
  if (thread_.joinable()) thread_.join();
}

bool Player::startThread() {
  if (thread_.joinable()) thread_.join();  // a thread that has ended by itself
  state_.running = 1;
  try {
    thread_ = std::thread([this] { runPlayback(state_, *source_, *clock_, display_, rules_); });
  } catch (const std::system_error&) {
    state_.running = 0;
    if (MessageSink* sink = currentMessageSink()) sink->showNotice(kTextPlaybackThreadFailed, false);
    return false;
  }
  return true;
}

void Player::playPause() {
  std::lock_guard<std::recursive_mutex> lock(calls_);
  if (mpeg2_) {
    mpeg2_->playPause();
    return;
  }
  if (!source_ || state_.mode == PlayerMode::None) return;
  if (state_.running) {
    state_.paused = state_.paused ? 0 : 1;
    return;
  }
  state_.paused = 0;
  state_.stop = 0;
  state_.seekRequested = 0;
  if (state_.mode == PlayerMode::Controller) {
    // A controller plays on from the frame it shows, from the start once at the end.
    if (state_.currentFrame >= state_.frameCount - 1) state_.currentFrame = 0;
  } else {
    state_.currentFrame = 0;
  }
  startThread();
}

void Player::step(int direction) {
  std::lock_guard<std::recursive_mutex> lock(calls_);
  if (mpeg2_) {
    if (direction > 0) mpeg2_->stepForward();  // the MPEG-2 path has no step back
    return;
  }
  if (!source_) return;
  state_.step = direction;
  seekRequest();
}

void Player::stepToLastFrame() {
  std::lock_guard<std::recursive_mutex> lock(calls_);
  if (mpeg2_) {
    mpeg2_->sliderMoved(100);
    return;
  }
  step(std::max<int>(state_.frameCount, 1));
}

void Player::sliderMoved(int position) {
  std::lock_guard<std::recursive_mutex> lock(calls_);
  if (mpeg2_) {
    mpeg2_->sliderMoved(position < 0 ? 0 : (position > 100 ? 100 : position));
    return;
  }
  if (!source_) return;
  state_.sliderPosition = position < 0 ? 0 : (position > 100 ? 100 : position);
  seekRequest();
}

void Player::seekRequest() {
  if (state_.seekRequested) return;  // the previous request is still being handled
  if (state_.running && state_.paused) {
    // Only ends the paused thread; the next request moves the position.
    state_.paused = 0;
    state_.stop = 1;
    return;
  }
  state_.paused = 0;
  state_.stop = 0;
  state_.seekRequested = 1;
  if (!state_.running) startThread();
}

}  // namespace kelvo
