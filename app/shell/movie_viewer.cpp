#include "app/shell/movie_viewer.h"

#include "app/job_texts.h"
#include "app/shell/movie_view.h"
#include "core/job_state.h"
#include "core/messages.h"
#include "viewer/avi_playback_source.h"
#include "viewer/control_bar.h"
#include "viewer/control_bar_sound.h"
#include "viewer/movie_playback_source.h"

namespace kelvo {

MovieViewer::MovieViewer(MovieView& view, QWidget* barParent)
    : view_(view),
      barParent_(barParent),
      sound_(std::make_unique<SoundOutput>()),
      player_(*this) {
  QObject::connect(&frames_, &FrameHandoff::frameReady, &view_,
                   [this] { view_.setPicture(frames_.take()); }, Qt::QueuedConnection);
}

MovieViewer::~MovieViewer() { player_.close(); }

std::unique_ptr<PlaybackSource> openPlaybackSource(const std::string& path, const SourceKind& kind,
                                                   PlayerMode& mode, std::string& message) {
  message.clear();
  mode = PlayerMode::None;
  if (kind.sourceExternalDecode && !kind.sourceIsMxf) {
    auto source = std::make_unique<AviPlaybackSource>(path);
    switch (source->open()) {
      case AviPlaybackOpen::Ok:
        mode = PlayerMode::OwnPlayback;
        return source;
      case AviPlaybackOpen::CannotRead:
        return nullptr;
      case AviPlaybackOpen::NoMemory:
        message = kTextAviPlaybackMemory;
        return nullptr;
      case AviPlaybackOpen::NoCodec:
        message = formatText(kTextCodecMissingFormat, source->handlerText());
        return nullptr;
    }
    return nullptr;
  }
  if (kind.sourceViaQuickTime) {
    mode = PlayerMode::Controller;
    if (kind.sourceIsAvi) {
      auto avi = std::make_unique<AviPlaybackSource>(path);
      if (avi->open() == AviPlaybackOpen::Ok) return avi;
    } else {
      auto movie = std::make_unique<MoviePlaybackSource>(path);
      if (movie->open()) return movie;
    }
    mode = PlayerMode::None;
  }
  return nullptr;
}

bool MovieViewer::open(const std::string& path, const SourceKind& kind, bool batchRunning) {
  player_.close();
  PlayerMode mode = PlayerMode::None;
  std::string message;
  std::unique_ptr<PlaybackSource> source = openPlaybackSource(path, kind, mode, message);
  if (!source) {
    if (!message.empty()) showMessage(message);
    return false;
  }
  PlaybackRules rules;
  rules.playSound = mode == PlayerMode::Controller;
  showBar(batchRunning);
  return player_.open(std::move(source), mode, rules);
}

void MovieViewer::showBar(bool batchRunning) {
  // Made on the first open, and only outside a batch.
  if (bar_ == nullptr && !batchRunning) bar_ = new CControlDialog(player_, barParent_);
  if (bar_ != nullptr) {
    bar_->setSliderPosition(0);
    bar_->show();
  }
}

void MovieViewer::close() {
  player_.close();
  sound_->flush();
  mailbox_.post([this] {
    if (bar_ != nullptr) bar_->hide();
  });
}

void MovieViewer::paint(const PlaybackPicture& picture) { frames_.offer(picture); }

void MovieViewer::setSlider(int position) {
  slider_.store(position);
  if (sliderPending_.exchange(true)) return;
  mailbox_.post([this] {
    sliderPending_.store(false);
    if (bar_ != nullptr) bar_->setSliderPosition(slider_.load());
  });
}

void MovieViewer::resizeView(int width, int height) {
  mailbox_.post([this, width, height] {
    view_.setFrameSize(width, height);
    if (QWidget* top = view_.window()) top->adjustSize();
  });
}

void MovieViewer::playSound(const PlaybackSound& sound) { sound_->push(sound); }

}  // namespace kelvo
