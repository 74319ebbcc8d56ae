#include "app/shell/movie_viewer.h"

#include <QScreen>
#include <algorithm>

#include "app/job_texts.h"
#include "app/mpeg2_movie.h"
#include "app/shell/wait_with_events.h"
#include "app/shell/movie_view.h"
#include "core/job_state.h"
#include "core/messages.h"
#include "viewer/avi_playback_source.h"
#include "viewer/control_bar.h"
#include "viewer/control_bar_sound.h"
#include "viewer/movie_playback_source.h"
#include "viewer/mxf_playback_source.h"

namespace kelvo {

MovieViewer::MovieViewer(MovieView& view, QWidget* barParent)
    : view_(view),
      barParent_(barParent),
      sound_(std::make_unique<SoundOutput>()),
      // The user-interface thread keeps its events going while it waits for the decoding
      // worker, which may be waiting for it to show a message.
      mpeg2_(mpeg2Worker(), *this, mpeg2Clock_, &waitKeepingEvents),
      player_(*this) {
  // Queued to the hand-off itself, which lives as long as this viewer: a wake-up still waiting
  // when the viewer goes is dropped with it.
  QObject::connect(&frames_, &FrameHandoff::frameReady, &frames_,
                   [this] { view_.setPicture(frames_.take()); }, Qt::QueuedConnection);
}

MovieViewer::~MovieViewer() { player_.close(); }

std::unique_ptr<PlaybackSource> openPlaybackSource(const std::string& path, const SourceKind& kind,
                                                   PlayerMode& mode, std::string& message) {
  message.clear();
  mode = PlayerMode::None;
  if (kind.sourceIsMxf) {
    auto source = std::make_unique<MxfPlaybackSource>(path);
    if (!source->open()) {
      if (source->decoderFailed()) message = kTextMxfPlaybackMemory;
      return nullptr;
    }
    mode = PlayerMode::OwnPlayback;
    return source;
  }
  if (kind.sourceExternalDecode) {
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
  if (kind.sourceIsMpeg2) {
    // The engine has opened the stream; its worker shows the first picture.
    if (mpeg2Worker().fileCount() == 0) return false;
    showBar(batchRunning);
    player_.openMpeg2(mpeg2_);
    return mpeg2_.open();
  }
  PlayerMode mode = PlayerMode::None;
  std::string message;
  std::unique_ptr<PlaybackSource> source = openPlaybackSource(path, kind, mode, message);
  if (!source) {
    if (!message.empty()) showMessage(message);
    return false;
  }
  PlaybackRules rules;
  rules.playSound = mode == PlayerMode::Controller;
  rules.redrawStillOnPause = kind.sourceIsMxf != 0;  // the MXF decoder is told it shows a still
  showBar(batchRunning);
  return player_.open(std::move(source), mode, rules);
}

void MovieViewer::showBar(bool batchRunning) {
  // Made on the first open, and only outside a batch.
  if (bar_ == nullptr && !batchRunning) bar_ = new CControlDialog(player_, barParent_);
  if (bar_ != nullptr) {
    bar_->setSliderPosition(0);
    placeBar();
    bar_->show();
  }
}

void MovieViewer::placeBar() {
  QWidget* top = view_.window();
  if (bar_ == nullptr || top == nullptr) return;
  // The window is fitted leaving the bar's height free below it, so the two stay together
  // whatever size the movie gives the window.
  constexpr int kGap = 4;
  const QSize barSize = bar_->isVisible() ? bar_->frameGeometry().size() : bar_->sizeHint();
  view_.setRoomBelow(barSize.height() + kGap);
  const QRect outer = top->frameGeometry();
  QPoint at(outer.left(), outer.bottom() + 1 + kGap);
  if (const QScreen* screen = top->screen()) {
    const QRect available = screen->availableGeometry();
    at.setX(std::clamp(at.x(), available.left(),
                       std::max(available.left(), available.right() + 1 - barSize.width())));
    at.setY(std::clamp(at.y(), available.top(),
                       std::max(available.top(), available.bottom() + 1 - barSize.height())));
  }
  bar_->move(at);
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

void MovieViewer::resizeView(int width, int height, PixelAspect aspect) {
  mailbox_.post([this, width, height, aspect] {
    view_.setFrameSize(width, height, aspect);
    placeBar();
  });
}

void MovieViewer::playSound(const PlaybackSound& sound) { sound_->push(sound); }

}  // namespace kelvo
