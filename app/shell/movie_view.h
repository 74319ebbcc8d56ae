// The view: the main window's client area, which shows the open movie's current picture at
// (0, 0) at full size, on white.
#pragma once

#include <QImage>
#include <QWidget>

namespace kelvo {

class MovieView : public QWidget {
 public:
  explicit MovieView(QWidget* parent = nullptr);

  // The picture to show (copied by reference count; the caller may keep its own).
  void setPicture(const QImage& picture);
  // Forgets the picture: the area is white.
  void clear();
  // Fits the view to a movie of width x height pixels.
  void setFrameSize(int width, int height);
  const QImage& picture() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage picture_;
};

}  // namespace kelvo
