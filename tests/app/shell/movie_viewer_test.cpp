// The viewer on real files, offscreen: AVI files played by our own playback thread (full
// frames and a compressed stream) and a QuickTime movie through the movie-controller stand-in,
// each for a few frames, with the pictures reaching the view on the user-interface thread the
// right way up and in the right colours.
#include "app/shell/movie_viewer.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QSlider>

#include "app/shell/movie_view.h"
#include "app/shell/wait_with_events.h"
#include "core/job_state.h"
#include "tests/app/shell/qt_test_app.h"
#include "tests/support/run_program.h"
#include "tests/support/samples.h"
#include "tests/support/temp_dir.h"
#include "viewer/control_bar.h"

namespace kelvo {
namespace {

// Waits with the event loop running until done(), for at most ten seconds.
bool waitFor(const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  waitWithEvents([&] { return done() || std::chrono::steady_clock::now() > until; });
  return done();
}

struct ViewerFixture : ::testing::Test {
  QApplication& qt = test::qtApp();
  test::TempDir dir;
  QWidget window;
  MovieView* view = new MovieView(&window);
  MovieViewer viewer{*view, &window};

  // A five-frame AVI whose upper half is red and lower half blue, made by ffmpeg.
  std::string twoColourAvi(const std::string& name, const std::vector<std::string>& codec) {
    if (!test::programOnPath("ffmpeg")) return {};
    const std::string path = dir.file(name);
    std::vector<std::string> argv = {
        "ffmpeg", "-v", "error", "-y", "-filter_complex",
        "color=c=red:s=64x24:r=25:d=0.2[a];color=c=blue:s=64x24:r=25:d=0.2[b];[a][b]vstack"};
    argv.insert(argv.end(), codec.begin(), codec.end());
    argv.push_back(path);
    auto r = test::runProgram(argv);
    return r && r->exitCode == 0 ? path : std::string();
  }
};

void expectRedOverBlue(const QImage& picture) {
  ASSERT_FALSE(picture.isNull());
  EXPECT_EQ(picture.size(), QSize(64, 48));
  const QColor top = picture.pixelColor(32, 4);
  const QColor bottom = picture.pixelColor(32, 44);
  EXPECT_GT(top.red(), 200);
  EXPECT_LT(top.blue(), 60);
  EXPECT_GT(bottom.blue(), 200);
  EXPECT_LT(bottom.red(), 60);
}

TEST_F(ViewerFixture, AnAviOfEitherKindPlaysToItsEndTheRightWayUp) {
  struct Case {
    const char* name;
    std::vector<std::string> codec;
  };
  const Case cases[] = {
      {"full.avi", {"-c:v", "rawvideo", "-pix_fmt", "bgr24"}},
      {"mjpeg.avi", {"-c:v", "mjpeg", "-q:v", "2", "-pix_fmt", "yuvj444p"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = twoColourAvi(c.name, c.codec);
    if (path.empty()) GTEST_SKIP() << "ffmpeg is needed to make the AVI files";
    SourceKind kind;
    kind.sourceIsAvi = 1;
    kind.sourceExternalDecode = 1;
    const int64_t before = viewer.frames().offered();
    ASSERT_TRUE(viewer.open(path, kind, false));
    EXPECT_EQ(viewer.player().mode(), PlayerMode::OwnPlayback);
    ASSERT_NE(viewer.controlBar(), nullptr);
    EXPECT_TRUE(viewer.controlBar()->isVisible());
    viewer.player().waitForThread();
    EXPECT_EQ(viewer.frames().offered() - before, 5);
    ASSERT_TRUE(waitFor([&] { return !view->picture().isNull(); }));
    expectRedOverBlue(view->picture());
    // The slider followed the thread to the end.
    ASSERT_TRUE(waitFor([&] { return viewer.controlBar()->sliderPosition() == 100; }));
    viewer.close();
    view->clear();
  }
}

// The sample movie has two DV frames: shown, stepped, then played from the start again since
// the step reached its last frame.
TEST_F(ViewerFixture, AMovieShowsItsFirstFrameAndTheControlBarStepsAndPlaysIt) {
  const char* sample = "filescraper_video_quicktime_valid__dv_lpcm8.mov";
  KELVO_SKIP_WITHOUT_SAMPLE(sample);
  SourceKind kind;
  kind.sourceViaQuickTime = 1;
  ASSERT_TRUE(viewer.open(test::samplePath(sample), kind, false));
  EXPECT_EQ(viewer.player().mode(), PlayerMode::Controller);
  viewer.player().waitForThread();
  EXPECT_EQ(viewer.frames().offered(), 1);  // shown, not played
  ASSERT_TRUE(waitFor([&] { return !view->picture().isNull(); }));
  EXPECT_EQ(view->picture().width(), 720);

  CControlDialog* bar = viewer.controlBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->windowTitle(), "Player Controls");
  auto* play = bar->findChild<QPushButton*>(QString::number(kIdPlayerPlay));
  auto* forward = bar->findChild<QPushButton*>(QString::number(kIdPlayerStepForward));
  auto* back = bar->findChild<QPushButton*>(QString::number(kIdPlayerStepBack));
  auto* slider = bar->findChild<QSlider*>(QString::number(kIdPlayerSlider));
  ASSERT_TRUE(play && forward && back && slider);
  EXPECT_EQ(play->text(), "|>");
  EXPECT_EQ(back->text(), "<");
  EXPECT_EQ(forward->text(), ">");
  EXPECT_EQ(slider->maximum(), 100);

  forward->click();
  viewer.player().waitForThread();
  EXPECT_EQ(int(viewer.player().state().currentFrame), 1);
  play->click();
  viewer.player().waitForThread();
  EXPECT_EQ(viewer.frames().offered(), 4);
  viewer.close();
  ASSERT_TRUE(waitFor([&] { return !bar->isVisible(); }));
}

TEST_F(ViewerFixture, AMovieMadeByAnotherProgramPlaysPausesAndCloses) {
  if (!test::programOnPath("ffmpeg")) GTEST_SKIP() << "ffmpeg is needed to make the movie";
  const std::string path = dir.file("clip.mov");
  auto made = test::runProgram({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                "testsrc=s=720x480:r=30000/1001:d=2", "-f", "lavfi", "-i",
                                "sine=r=48000:d=2", "-c:v", "dvvideo", "-pix_fmt", "yuv411p",
                                "-c:a", "pcm_s16be", path});
  ASSERT_TRUE(made && made->exitCode == 0);
  SourceKind kind;
  kind.sourceViaQuickTime = 1;
  ASSERT_TRUE(viewer.open(path, kind, false));
  viewer.player().waitForThread();
  viewer.player().playPause();
  ASSERT_TRUE(waitFor([&] { return viewer.frames().offered() >= 5; }));
  viewer.player().playPause();
  EXPECT_EQ(int(viewer.player().state().paused), 1);
  EXPECT_EQ(int(viewer.player().state().running), 1);
  ASSERT_TRUE(waitFor([&] { return view->picture().width() == 720; }));
  viewer.close();
  EXPECT_EQ(int(viewer.player().state().running), 0);
}

TEST_F(ViewerFixture, KindsPlayedElsewhereAndUnreadableFilesOpenNoPlayer) {
  SourceKind mpeg2;
  mpeg2.sourceIsMpeg2 = 1;
  EXPECT_FALSE(viewer.open(dir.file("x.mpg"), mpeg2, false));
  SourceKind avi;
  avi.sourceIsAvi = 1;
  avi.sourceExternalDecode = 1;
  test::writeFile(dir.file("bad.avi"), "RIFF....AVI garbage");
  EXPECT_FALSE(viewer.open(dir.file("bad.avi"), avi, false));
  EXPECT_EQ(viewer.player().mode(), PlayerMode::None);
  EXPECT_EQ(viewer.controlBar(), nullptr);
}

}  // namespace
}  // namespace kelvo

namespace kelvo {
namespace {

TEST_F(ViewerFixture, TheBuildsWelcomePictureShowsAsAStill) {
  SourceKind kind;
  kind.sourceViaQuickTime = 1;
  ASSERT_TRUE(viewer.open(KELVO_WELCOME_PICTURE, kind, false));
  viewer.player().waitForThread();
  ASSERT_TRUE(waitFor([&] { return !view->picture().isNull(); }));
  EXPECT_EQ(view->picture().size(), QSize(720, 480));
  // Play on a still shows it again and ends: it has no frame period.
  viewer.player().playPause();
  viewer.player().waitForThread();
  EXPECT_EQ(viewer.frames().offered(), 2);
}

}  // namespace
}  // namespace kelvo
