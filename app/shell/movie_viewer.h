// The viewer of the main window: picks how the open movie is played from its source kind, runs
// the player, and brings the playback thread's pictures, slider positions and sound to the
// view, the control bar and the audio output on the user-interface thread.
//
//   AVI other than DV, MXF   own playback thread, playing from frame 0 when opened
//   movies, stills, DV       the movie-controller stand-in: frame 0 shown, play/pause, steps,
//   streams, DV-AVI          slider, sound
//   MPEG-2                   the decoding worker's runs (viewer/mpeg2_playback.h), the view
//                            fitted to the coded picture
#pragma once

#include <QPointer>
#include <atomic>
#include <memory>
#include <string>

#include "app/shell/frame_handoff.h"
#include "app/shell/ui_mailbox.h"
#include "viewer/control_bar.h"
#include "viewer/mpeg2_playback.h"
#include "viewer/playback_clock.h"
#include "viewer/player.h"

namespace kelvo {

class MovieView;
class SoundOutput;
struct SourceKind;

// Messages of the viewer's preparation.
inline constexpr const char* kTextAviPlaybackMemory = "Could not allocate memory for AVI playback";
inline constexpr const char* kTextCodecMissingFormat =
    "Could not find codec \"%s\" installed for this AVI";

// The playback source for a movie of this kind, opened, and the player mode it plays in; null
// when the kind is not played here or the file cannot be read (message then holds the text to
// show, when there is one).
std::unique_ptr<PlaybackSource> openPlaybackSource(const std::string& path, const SourceKind& kind,
                                                   PlayerMode& mode, std::string& message);

class MovieViewer : public PlaybackDisplay {
 public:
  // view shows the pictures; barParent is the control bar's parent window.
  MovieViewer(MovieView& view, QWidget* barParent);
  ~MovieViewer() override;

  // Plays path as its source kind says. batchRunning: no control bar is made during a batch.
  // False when nothing plays (a kind not played here, or a failure already reported).
  bool open(const std::string& path, const SourceKind& kind, bool batchRunning);
  // Stops playback and waits for the thread; hides the control bar. Any thread.
  void close();

  Player& player() { return player_; }
  Mpeg2Playback& mpeg2() { return mpeg2_; }
  CControlDialog* controlBar() { return bar_; }
  FrameHandoff& frames() { return frames_; }

  // PlaybackDisplay, called on the playback thread.
  void paint(const PlaybackPicture& picture) override;
  void setSlider(int position) override;
  void resizeView(int width, int height, PixelAspect aspect) override;
  void playSound(const PlaybackSound& sound) override;

 private:
  void showBar(bool batchRunning);
  // Puts the control bar under the main window's lower left corner, on the screen.
  void placeBar();

  MovieView& view_;
  QWidget* barParent_;
  UiMailbox mailbox_;
  FrameHandoff frames_;
  std::unique_ptr<SoundOutput> sound_;
  SteadyPlaybackClock mpeg2Clock_;
  Mpeg2Playback mpeg2_;  // before player_, which stops it when it closes
  Player player_;
  QPointer<CControlDialog> bar_;
  std::atomic<int> slider_{0};
  std::atomic<bool> sliderPending_{false};
};

}  // namespace kelvo
