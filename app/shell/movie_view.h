// The view: the main window's client area, which shows the open movie's current picture on
// white at the picture's display shape (its stored width stretched by the pixel shape).
//
// Fit (the default) scales the picture smoothly into the view, keeping its shape, and a movie
// that opens sizes the main window to show it whole: at its display size when that fits the
// screen's available area, else as large as fits. Actual Size shows the picture unscaled at its
// display size from (0, 0) and sizes the window for that.
#pragma once

#include <QImage>
#include <QSize>
#include <QWidget>

#include "viewer/playback_source.h"

namespace kelvo {

// How the view scales the picture.
enum class ViewZoom { Fit, ActualSize };

// The size the picture of display size `picture` is shown at when the window around the view
// adds `chrome` (menu bar, frame) and the screen offers `available`: the picture itself when
// it fits, else the largest size of its shape that does. Never below 1x1.
QSize fittedViewSize(QSize picture, QSize chrome, QSize available);

// The display size of a width x height picture with pixels of this shape: the height kept (the
// fields stay apart), the width stretched or narrowed, rounded.
QSize displaySize(int width, int height, PixelAspect aspect);

class MovieView : public QWidget {
 public:
  explicit MovieView(QWidget* parent = nullptr);

  // The picture to show (copied by reference count; the caller may keep its own).
  void setPicture(const QImage& picture);
  // Forgets the picture: the area is white.
  void clear();
  // Fits the view, and the window it sits in, to a movie of width x height pixels of this
  // shape.
  void setFrameSize(int width, int height, PixelAspect aspect = {});
  // Room a fitted window leaves under itself on the screen (the player controls sit there).
  void setRoomBelow(int pixels) { roomBelow_ = pixels > 0 ? pixels : 0; }
  // Chooses the scaling and sizes the window again for the current movie.
  void setZoom(ViewZoom zoom);
  ViewZoom zoom() const { return zoom_; }
  const QImage& picture() const { return picture_; }
  // The current movie's display size (empty before the first).
  QSize pictureDisplaySize() const { return display_; }
  // Where the picture is drawn in the view.
  QRect pictureRect() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // Sizes the view and the window around it for the current movie and zoom.
  void fitWindow();

  QImage picture_;
  PixelAspect aspect_;  // of the current movie's pixels
  QSize display_;       // of the current movie
  QSize wanted_{720, 480};
  ViewZoom zoom_ = ViewZoom::Fit;
  int roomBelow_ = 0;
};

}  // namespace kelvo
