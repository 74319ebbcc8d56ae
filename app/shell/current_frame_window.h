// The "Current Frame" window: a plain window over the main window that shows each frame a job
// finishes while it runs on a source opened through the movie toolbox. It opens at 720 x 576
// and takes the size of the pictures that come (a 720 x 480 job leaves no band under them). The
// mode loops hand their frames over on their own threads (ModeHooks::showFrame); they are copied
// there and the latest one is painted here, on the user-interface thread.
#pragma once

#include <QImage>
#include <QWidget>
#include <functional>

#include "app/shell/frame_handoff.h"
#include "filters/frame_store.h"

namespace kelvo {

class CCurrentFrameWnd : public QWidget {
 public:
  // shouldShow tells, on the user-interface thread, whether a frame that arrives should bring
  // the window up (a job runs on a toolbox source).
  CCurrentFrameWnd(QWidget* parent, std::function<bool()> shouldShow);

  // The mode loops' preview call: bottom-up B, G, R rows; any thread.
  ShowFrameFn previewHook();
  const QImage& picture() const { return picture_; }
  FrameHandoff& frames() { return frames_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // Sizes the window to the picture when its size is new (fitted to the screen when larger).
  void fitToPicture();

  FrameHandoff frames_;
  QImage picture_;
  QSize shownFor_;  // the picture size the window was last sized for
  std::function<bool()> shouldShow_;
};

}  // namespace kelvo
