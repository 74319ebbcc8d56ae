// The quick-start guide and the options file at start-up, the guide's topics, and the Current
// Frame window fed from a job's thread.
#include "app/shell/guide_dialog.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <filesystem>
#include <thread>

#include "app/engine.h"
#include "app/job_texts.h"
#include "app/shell/current_frame_window.h"
#include "app/shell/guide_texts.h"
#include "app/shell/kelvo_application.h"
#include "app/shell/main_frame.h"
#include "app/shell/wait_with_events.h"
#include "core/messages.h"
#include "options/options_file.h"
#include "tests/app/shell/qt_test_app.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;

// Runs the event loop until done(), for at most ten seconds.
void waitFor(const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  waitWithEvents([&] { return done() || std::chrono::steady_clock::now() > until; });
}

struct GuideFixture : ::testing::Test {
  QApplication& qt = test::qtApp();
  test::TempDir dir;
  RecordingSink sink;
  CQuickTime engine;
  std::unique_ptr<CRozuziZiriMFCApp> app;

  void SetUp() override { installMessageSink(&sink); }
  void TearDown() override {
    app.reset();
    installMessageSink(nullptr);
  }
  void start(const std::string& optionsPath, const std::string& programFolder = "") {
    app.reset();
    AppSetup setup;
    setup.optionsPath = optionsPath;
    setup.programFolder = programFolder;
    setup.showMessageBoxes = false;
    app = std::make_unique<CRozuziZiriMFCApp>(engine, setup);
    ASSERT_TRUE(app->initInstance({}));
  }
  CGuideDlg& guide() { return app->guide(); }
  void checkDontShow(bool on) {
    guide().findChild<QCheckBox*>(QString::number(kIdGuideDontShow))->setChecked(on);
  }
  void closeGuide() {
    guide().findChild<QAbstractButton*>(QString::number(kIdGuideClose))->click();
  }
};

TEST_F(GuideFixture, AFirstStartShowsTheGuideAndItsSaveKeepsItClosedNextTime) {
  // A fresh machine: neither the configuration folder nor "Quorvid" exists yet.
  const std::string path = dir.file("config/Quorvid/Kelvo.cfg");
  start(path);
  ASSERT_TRUE(guide().isVisible());
  EXPECT_EQ(guide().windowTitle(), "Quick-Start Guide - Quorvid Kelvo");
  EXPECT_TRUE(guide().text().startsWith(
      "Drop a Movie File into the Window. Or from the File menu, select File->Open."));
  EXPECT_TRUE(guide().findChild<QPlainTextEdit*>(QString::number(kIdGuideText))->isReadOnly());
  EXPECT_EQ(guide().findChild<QCheckBox*>(QString::number(kIdGuideDontShow))->text(),
            " Don't show guide on startup");

  engine.options().grainAmount = 8;
  checkDontShow(true);
  closeGuide();
  EXPECT_FALSE(guide().isVisible());
  ASSERT_TRUE(fs::exists(path));
  EXPECT_EQ(test::readFile(path), formatOptionsText(engine.options()));
  EXPECT_TRUE(sink.entries.empty());

  engine.options() = ProcessingOptions{};
  start(path);
  EXPECT_FALSE(guide().isVisible());
  EXPECT_EQ(engine.options().grainAmount, 8);  // loaded when the guide was made
  // Help > Quick-Start Guide still shows it.
  app->mainFrame().action(kCmdGuide)->trigger();
  EXPECT_TRUE(guide().isVisible());
}

TEST_F(GuideFixture, CloseGuideUncheckedOnlyHidesAndAFailedCreateSaysSo) {
  const std::string path = dir.file("Quorvid/Kelvo.cfg");
  start(path);
  closeGuide();
  EXPECT_FALSE(guide().isVisible());
  EXPECT_FALSE(fs::exists(path));

  // The folder cannot be made where a file of that name stands.
  test::writeFile(dir.file("blocked"), "a file");
  start(dir.file("blocked/Quorvid/Kelvo.cfg"));
  checkDontShow(true);
  closeGuide();
  EXPECT_FALSE(guide().isVisible());
  ASSERT_EQ(sink.entries.size(), 1u);
  EXPECT_EQ(sink.entries[0].text, kOptionsCreateFailedText);
}

TEST_F(GuideFixture, WithoutAWelcomePictureBesideTheProgramTheOpenSaysWhatIsMissing) {
  fs::create_directories(dir.file("bin"));
  start(dir.file("Kelvo.cfg"), dir.file("bin"));
  ASSERT_FALSE(sink.entries.empty());
  EXPECT_EQ(sink.entries[0].text, kTextWelcomeMissing);
  EXPECT_TRUE(app->mainFrame().isVisible());  // the program goes on
  EXPECT_TRUE(guide().isVisible());           // and, without an options file, shows the guide
}

// Every topic's opening words, in topic order: a topic out of place would show the wrong help.
TEST(GuideTexts, EveryTopicOpensWithItsWords) {
  const char* openings[kGuideTopicCount] = {
      "Drop a Movie File into the Window.",
      "Player controls will open to show you the movie.",
      "To process one movie, click on Process->Start Process.",
      "After processing is complete, the player controls will allow you to view",
      "The Export Movie popup will allow you to export to other file types.",
      "For more assistance including troubleshooting tips and frequently asked questions, go to",
      "Batch Processing -  To process more than one file at a time, drag files into the batch",
      "Crop 4:3 to 16:9 Letterbox - Use this option",
      "No Lettterbox - Use this option",
      "Squeeze 16:9 to Letterbox - Use this option",
      "Red Boost - Use this option",
      "Add Grain - Use this option",
      "DeInterlace - Use this option",
      "Use 24 fps Motion - Use this option",
      "Show Motion Detector Mask  - Use this",
      "Show Line Detector Mask - Use this",
      "Line Detector On - Use this option",
      "Blur Horizontal Lines - Use this option",
      "Use YUV Processing - Use this option",
      "Resize to - Use this option",
      "Always Make Quicktime - Use this option",
      "User Selects Output Folder - Use this option",
      "User Selects Compression - Use this option",
      "Convert 60i to 24P - Use this option",
      "Remove 3:2 Pulldown to make 24P - Use this option",
      "Remove 2:3:3:2 pulldown to make 24P - Use this option",
      "Output 23.976 Exact -  Use this option",
      "Convert 24P to 60i with 3:2 pulldown - Use this option",
      "Convert 24P to 60i with 2:3:3:2 pulldown - Use this option",
      "2-Pass Removal - Use this option",
      "Motion Detector Sensitivity - range 1-1000, default value = 50",
      "Grain Amount - range 0-10, default value = 4.",
      "Red Boost Amount, range 0-10 default value = 7.",
      "Blur Amount, range 0-3, default value = 2.",
      "Output Folder - enter the drive and folder you wish to use for output movies, or click Browse.",
      "Delay Audio - enter the number of 24P frames you wish to delay the audio.",
      "Flicker Removal, range 0-4 default = 0.",
  };
  for (int t = 0; t < kGuideTopicCount; ++t) {
    SCOPED_TRACE(t);
    EXPECT_EQ(std::string(guideText(t)).rfind(openings[t], 0), 0u);
  }
  EXPECT_EQ(std::string(guideText(kGuideTopicCount)), "");
  const std::string mov = guideText(3), avi = guideText(3, true);
  EXPECT_NE(mov.find("newmovie.mov"), std::string::npos);
  EXPECT_NE(avi.find("newmovie.avi"), std::string::npos);
  EXPECT_NE(avi.find("If you need an Quicktime file, choose File->Export instead."),
            std::string::npos);
}

TEST_F(GuideFixture, TheEngineSetsTopicsAndTheAviOutputWording) {
  test::writeFile(dir.file("Kelvo.cfg"), formatOptionsText(ProcessingOptions{}));
  start(dir.file("Kelvo.cfg"));
  engine.hooks().modes.showAviGuide();
  EXPECT_EQ(guide().topic(), 3);
  EXPECT_TRUE(guide().text().contains("newmovie.avi"));
  // Set from a worker thread, the topic arrives on the user-interface thread.
  std::thread worker([&] { engine.hooks().setGuideTopic(3); });
  worker.join();
  waitFor([&] { return !guide().text().contains("newmovie.avi"); });
  EXPECT_TRUE(guide().text().contains("newmovie.mov"));
  EXPECT_FALSE(guide().isVisible());  // a topic replaces the text; it does not show the guide
}

TEST_F(GuideFixture, TheCurrentFrameWindowShowsAJobsFramesFromItsThread) {
  test::writeFile(dir.file("Kelvo.cfg"), formatOptionsText(ProcessingOptions{}));
  start(dir.file("Kelvo.cfg"));
  CCurrentFrameWnd& window = app->currentFrameWindow();
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(window.windowTitle(), "Current Frame");
  EXPECT_EQ(window.geometry(), QRect(360, 360, 720, 576));

  // Two rows of 2 pixels, bottom-up: the bottom row blue, the top row red.
  const uint8_t bgr[] = {255, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 255};
  auto sendFromWorker = [&] {
    std::thread worker([&] { engine.hooks().modes.showFrame(2, 2, bgr); });
    worker.join();
  };
  engine.source().sourceIsAvi = 1;
  engine.source().sourceExternalDecode = 1;
  engine.job().jobBusy = 1;
  sendFromWorker();
  waitFor([&] { return !window.picture().isNull(); });
  EXPECT_FALSE(window.isVisible());  // not a source opened through the movie toolbox

  engine.source().clear();
  engine.source().sourceViaQuickTime = 1;
  sendFromWorker();
  const int64_t sent = window.frames().offered();
  waitFor([&] { return window.isVisible(); });
  EXPECT_EQ(sent, 2);
  EXPECT_EQ(window.picture().pixelColor(0, 0), QColor(Qt::red));
  EXPECT_EQ(window.picture().pixelColor(1, 1), QColor(Qt::blue));

  // The end of the job takes it away.
  engine.job().jobBusy = 0;
  engine.hooks().enableProcessMenu(true);
  EXPECT_FALSE(window.isVisible());
}

// The window takes the size of the job's pictures: no black band under a 720 x 480 frame.
TEST_F(GuideFixture, TheCurrentFrameWindowTakesThePicturesSize) {
  test::writeFile(dir.file("Kelvo.cfg"), formatOptionsText(ProcessingOptions{}));
  start(dir.file("Kelvo.cfg"));
  CCurrentFrameWnd& window = app->currentFrameWindow();
  engine.source().sourceViaQuickTime = 1;
  engine.job().jobBusy = 1;
  const QSize available = window.screen()->availableGeometry().size();
  for (const QSize size : {QSize(720, 480), QSize(720, 576), QSize(320, 240)}) {
    SCOPED_TRACE(size.height());
    const std::vector<uint8_t> bgr(static_cast<size_t>(size.width()) * size.height() * 3, 90);
    const int64_t before = window.frames().offered();
    std::thread worker([&] { engine.hooks().modes.showFrame(size.width(), size.height(), bgr.data()); });
    worker.join();
    ASSERT_EQ(window.frames().offered(), before + 1);
    waitFor([&] { return window.picture().size() == size && window.isVisible(); });
    if (size.width() > available.width() || size.height() > available.height()) continue;
    EXPECT_EQ(window.size(), size);
  }
  engine.job().jobBusy = 0;
  engine.hooks().enableProcessMenu(true);
}

}  // namespace
}  // namespace kelvo
