// The view's size and shape: a movie is shown at its display shape (the stored width stretched
// by the pixel shape), the main window fitted to the screen's available area when the movie is
// larger, and View > Actual Size / Fit switching between unscaled and fitted.
#include "app/shell/movie_view.h"

#include <gtest/gtest.h>

#include <QScreen>

#include "app/shell/main_frame.h"
#include "app/shell/wait_with_events.h"
#include "tests/app/shell/qt_test_app.h"
#include "viewer/mpeg2_playback.h"

namespace kelvo {
namespace {

TEST(MovieViewSize, TheDisplaySizeKeepsTheHeightAndStretchesTheWidth) {
  struct Case {
    int w, h;
    PixelAspect aspect;
    QSize expected;
  };
  const Case cases[] = {
      {1440, 1080, {4, 3}, {1920, 1080}},  // HDV
      {720, 480, {8, 9}, {640, 480}},      // SD 4:3
      {720, 480, {32, 27}, {853, 480}},    // SD 16:9
      {720, 480, {1, 1}, {720, 480}},
      {720, 480, {0, 0}, {720, 480}},  // unstated
      {0, 480, {1, 1}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " " << c.aspect.h << ":" << c.aspect.v);
    EXPECT_EQ(displaySize(c.w, c.h, c.aspect), c.expected);
  }
}

TEST(MovieViewSize, APictureTooLargeForTheScreenShrinksKeepingItsShape) {
  const QSize chrome(0, 20);
  // Fits: unchanged.
  EXPECT_EQ(fittedViewSize({720, 480}, chrome, {1600, 1000}), QSize(720, 480));
  EXPECT_EQ(fittedViewSize({1920, 1080}, chrome, {1920, 1100}), QSize(1920, 1080));
  // Too tall, too wide.
  EXPECT_EQ(fittedViewSize({1920, 1080}, chrome, {1920, 1000}), QSize(1742, 980));
  EXPECT_EQ(fittedViewSize({1920, 1080}, chrome, {1600, 1200}), QSize(1600, 900));
  // No room at all still leaves a picture.
  EXPECT_FALSE(fittedViewSize({1920, 1080}, chrome, {0, 0}).isEmpty());
}

TEST(MovieViewSize, TheSequenceAspectOfAnMpeg2StreamGivesItsPixelShape) {
  struct Case {
    int w, h, code;
    QSize shown;
  };
  const Case cases[] = {
      {1440, 1080, 3, {1920, 1080}}, {720, 480, 2, {640, 480}}, {720, 480, 3, {853, 480}},
      {320, 200, 1, {320, 200}},     {720, 576, 9, {720, 576}},  // reserved: square
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    Mpeg2SequenceInfo s;
    s.width = c.w;
    s.height = c.h;
    s.aspectCode = c.code;
    EXPECT_EQ(displaySize(c.w, c.h, mpeg2PixelAspect(s)), c.shown);
  }
}

// The main window around a movie larger than the screen fits the screen's available area and
// shows the whole picture at its display shape; a small SD movie keeps its own size.
TEST(MovieViewSize, TheMainWindowFitsAnHdMovieToTheScreenAndShowsSdAsItIs) {
  test::qtApp();
  CMainFrame frame;
  frame.show();
  MovieView& view = frame.view();
  const QRect available = frame.screen()->availableGeometry();

  view.setFrameSize(1440, 1080, {4, 3});
  waitWithEvents([] { return true; });
  EXPECT_LE(frame.frameGeometry().width(), available.width());
  EXPECT_LE(frame.frameGeometry().height(), available.height());
  // 16:9, not 4:3: the shape of 1920x1080 within a pixel of rounding.
  EXPECT_NEAR(view.width() * 1080.0 / view.height(), 1920.0, 4.0);
  QImage hd(1440, 1080, QImage::Format_RGB888);
  hd.fill(Qt::red);
  view.setPicture(hd);
  // The whole view, give or take the rounding of the shape.
  EXPECT_EQ(view.pictureRect().height(), view.height());
  EXPECT_NEAR(view.pictureRect().width(), view.width(), 2);

  // Actual Size: the display size, unscaled; Fit again: back on the screen.
  view.setZoom(ViewZoom::ActualSize);
  EXPECT_EQ(view.pictureRect().size(), QSize(1920, 1080));
  view.setZoom(ViewZoom::Fit);
  waitWithEvents([] { return true; });
  EXPECT_LE(frame.frameGeometry().height(), available.height());
  EXPECT_LE(view.pictureRect().width(), view.width());

  // An SD movie after it: the window shrinks to it, at its own size (square pixels here).
  if (available.width() < 720 || available.height() < 520) GTEST_SKIP() << "screen too small";
  view.setFrameSize(720, 480, {});
  waitWithEvents([] { return true; });
  EXPECT_EQ(view.size(), QSize(720, 480));
  QImage sd(720, 480, QImage::Format_RGB888);
  view.setPicture(sd);
  EXPECT_EQ(view.pictureRect(), QRect(0, 0, 720, 480));
  // A 16:9 SD picture shows 853 wide, or in that shape where the screen is narrower.
  view.setFrameSize(720, 480, {32, 27});
  if (available.width() > 860) EXPECT_EQ(view.size(), QSize(853, 480));
  EXPECT_NEAR(view.width() * 480.0 / view.height(), 853.0, 3.0);
}

}  // namespace
}  // namespace kelvo
