// The application: its windows, start-up with the options file, and the menu commands wired to
// the engine (a real one for opening AVI files, the stand-in engine for jobs).
#include "app/shell/kelvo_application.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QScreen>
#include <QTest>
#include <filesystem>
#include <tuple>

#include "app/driver_texts.h"
#include "app/job_control.h"
#include "app/job_texts.h"
#include "app/shell/batch_dialog.h"
#include "app/shell/job_timer.h"
#include "app/shell/main_frame.h"
#include "app/shell/movie_view.h"
#include "app/shell/movie_viewer.h"
#include "app/shell/progress_dialog.h"
#include "app/shell/wait_with_events.h"
#include "options/options_file.h"
#include "tests/app/fake_engine.h"
#include "tests/app/shell/qt_test_app.h"
#include "tests/app/shell/screenshot.h"
#include "tests/support/avi_bytes.h"
#include "viewer/control_bar.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;

template <typename Engine>
struct AppFixture : ::testing::Test {
  QApplication& qt = test::qtApp();
  test::TempDir dir;
  RecordingSink sink;
  Engine engine;
  std::vector<QString> chosen;  // what the file dialog will return, in order
  std::unique_ptr<CRozuziZiriMFCApp> app;
  std::function<void(AppSetup&)> customise;  // changes to the setup before the app is made

  void SetUp() override { installMessageSink(&sink); }
  void TearDown() override {
    app.reset();
    installMessageSink(nullptr);
  }
  void start(std::vector<std::string> args = {}, std::string optionsPath = "") {
    AppSetup setup;
    setup.optionsPath = optionsPath.empty() ? dir.file("config/Quorvid/Kelvo.cfg") : optionsPath;
    setup.showMessageBoxes = false;
    setup.timerIntervalMs = 10;
    setup.chooseMovie = [this](QWidget*) {
      if (chosen.empty()) return QString();
      QString next = chosen.front();
      chosen.erase(chosen.begin());
      return next;
    };
    if (customise) customise(setup);
    app = std::make_unique<CRozuziZiriMFCApp>(engine, setup);
    ASSERT_TRUE(app->initInstance(args));
  }
  void menu(int id) {
    QAction* a = app->mainFrame().action(id);
    ASSERT_NE(a, nullptr) << id;
    a->trigger();
  }
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const auto& e : sink.entries) out.push_back(e.text);
    return out;
  }
  std::string dvAvi(const std::string& name) {
    test::AviSpec desc;
    desc.frames = {test::patternBytes(desc.imageSize, 1), test::patternBytes(desc.imageSize, 2)};
    const std::string path = dir.file(name);
    test::writeFile(path, test::buildAvi(desc));
    return path;
  }
};

using RealEngineApp = AppFixture<CQuickTime>;
using FakeEngineApp = AppFixture<test::FakeEngine>;

TEST_F(RealEngineApp, EveryWindowIsBuiltHiddenAndTheMainFrameShown) {
  start();
  EXPECT_TRUE(app->mainFrame().isVisible());
  EXPECT_TRUE(app->appInitialised());
  EXPECT_FALSE(app->progressDialog().isVisible());
  EXPECT_FALSE(app->batchWindow().isVisible());
  EXPECT_FALSE(app->optionDialogs().options->isVisible());
  EXPECT_EQ(app->progressDialog().objectName(), "PROGRESS_DIALOG");
  EXPECT_EQ(app->batchWindow().objectName(), "BATCH_LIST");
  EXPECT_EQ(app->guideTopic(), 0);
  EXPECT_TRUE(texts().empty());
  EXPECT_TRUE(test::screenshot(app->mainFrame(), "main_window"));
}

TEST_F(RealEngineApp, OpenTakesAnAviThroughTheEngineAndShowsTheOptions) {
  start();
  const std::string clip = dvAvi("clip.avi");
  chosen = {QString::fromStdString(clip)};
  menu(kCmdOpen);
  EXPECT_EQ(engine.getMoviePath(), clip);
  EXPECT_TRUE(engine.movieOpen());
  EXPECT_EQ(app->mainFrame().windowTitle(), "Quorvid Kelvo - clip.avi");
  EXPECT_EQ(app->guideTopic(), 1);
  EXPECT_TRUE(app->optionDialogs().options->isVisible());
  EXPECT_TRUE(texts().empty());

  menu(kCmdClose);
  EXPECT_FALSE(engine.movieOpen());
  EXPECT_EQ(app->mainFrame().windowTitle(), "Untitled");
}

// The viewer follows the document: an AVI of full frames plays on our own thread when opened,
// and File > Close stops it, hides the player controls and leaves the view white.
TEST_F(RealEngineApp, AnOpenedAviPlaysInTheViewAndCloseTakesThePlayerAway) {
  start();
  test::AviSpec spec;
  spec.handler = "";
  spec.compression = "";
  spec.width = 16;
  spec.height = 8;
  spec.imageSize = spec.suggestedBufferSize = 16 * 8 * 3;
  spec.audioStream = false;
  spec.frames = {test::patternBytes(384, 1), test::patternBytes(384, 2), test::patternBytes(384, 3)};
  const std::string clip = dir.file("full.avi");
  test::writeFile(clip, test::buildAvi(spec));
  ASSERT_TRUE(app->openDocument(clip));
  MovieViewer& viewer = app->viewer();
  EXPECT_EQ(viewer.player().mode(), PlayerMode::OwnPlayback);
  viewer.player().waitForThread();
  EXPECT_EQ(viewer.frames().offered(), 3);
  waitWithEvents([&] { return !app->mainFrame().view().picture().isNull(); });
  EXPECT_EQ(app->mainFrame().view().picture().size(), QSize(16, 8));
  ASSERT_NE(viewer.controlBar(), nullptr);
  EXPECT_TRUE(viewer.controlBar()->isVisible());

  menu(kCmdClose);
  EXPECT_EQ(viewer.player().mode(), PlayerMode::None);
  EXPECT_FALSE(viewer.controlBar()->isVisible());
  EXPECT_TRUE(app->mainFrame().view().picture().isNull());
}

// An uncompressed AVI of one or more frames, played by our own thread.
std::string fullFrameAvi(test::TempDir& dir, const std::string& name, int width, int height,
                         int frames) {
  test::AviSpec spec;
  spec.handler = "";
  spec.compression = "";
  spec.width = width;
  spec.height = height;
  spec.imageSize = spec.suggestedBufferSize = static_cast<uint32_t>(width * height * 3);
  spec.audioStream = false;
  for (int k = 0; k < frames; ++k) spec.frames.push_back(test::patternBytes(spec.imageSize, k + 1));
  const std::string path = dir.file(name);
  test::writeFile(path, test::buildAvi(spec));
  return path;
}

// The keys of the main window on an opened five-frame AVI, pressed in the order of the table:
// the player keys move the frame shown as the player controls do, F5 and Ctrl+R reach Start
// Process (refused here, as the options dialog is up, so no job starts) and Ctrl+B shows the
// batch window. While a job runs the Process menu is grey and none of these keys does anything;
// pressed in another window, they are that window's.
TEST_F(RealEngineApp, TheKeysOfTheMainWindowDriveThePlayerAndTheMenuCommands) {
  start();
  const std::string clip = fullFrameAvi(dir, "five.avi", 16, 8, 5);
  ASSERT_TRUE(app->openDocument(clip));
  ASSERT_TRUE(app->optionDialogs().options->isVisible());
  MovieViewer& viewer = app->viewer();
  ASSERT_EQ(viewer.player().mode(), PlayerMode::OwnPlayback);
  viewer.player().waitForThread();
  CMainFrame& frame = app->mainFrame();

  struct Case {
    const char* what;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool jobRunning;
    int frame;                 // the player's current frame afterwards
    int shown;                 // pictures the key brought to the view
    std::string_view message;  // the message it raised, "" for none
    bool batchShown;
  };
  const std::string_view none;
  const std::string_view optionsUp = kTextOkOrCancelProcessOptions;
  const Case cases[] = {
      {"Home: the first frame", Qt::Key_Home, Qt::NoModifier, false, 0, 1, none, false},
      {"Right: a frame on", Qt::Key_Right, Qt::NoModifier, false, 1, 1, none, false},
      {"Right again", Qt::Key_Right, Qt::NoModifier, false, 2, 1, none, false},
      {"Left: a frame back", Qt::Key_Left, Qt::NoModifier, false, 1, 1, none, false},
      {"End: the last frame", Qt::Key_End, Qt::NoModifier, false, 4, 1, none, false},
      {"Right at the last frame stays", Qt::Key_Right, Qt::NoModifier, false, 4, 1, none, false},
      {"Space: plays from the start to the end", Qt::Key_Space, Qt::NoModifier, false, 5, 5, none,
       false},
      {"F5: Start Process", Qt::Key_F5, Qt::NoModifier, false, 5, 0, optionsUp, false},
      {"Ctrl+R: Start Process", Qt::Key_R, Qt::ControlModifier, false, 5, 0, optionsUp, false},
      {"Ctrl+B: the batch window", Qt::Key_B, Qt::ControlModifier, false, 5, 0, none, true},
      {"F5 during a job", Qt::Key_F5, Qt::NoModifier, true, 5, 0, none, true},
      {"Ctrl+R during a job", Qt::Key_R, Qt::ControlModifier, true, 5, 0, none, true},
      {"Home during a job", Qt::Key_Home, Qt::NoModifier, true, 5, 0, none, true},
      {"Left during a job", Qt::Key_Left, Qt::NoModifier, true, 5, 0, none, true},
      {"Space during a job", Qt::Key_Space, Qt::NoModifier, true, 5, 0, none, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // What the job timer does when a job starts and ends.
    frame.setProcessMenuEnabled(!c.jobRunning);
    // The window shown last (the options dialog, the batch window) has the keys until the main
    // window is active again.
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &frame; }));
    sink.entries.clear();
    const int64_t offered = viewer.frames().offered();
    QTest::keyClick(&frame, c.key, c.modifiers);
    viewer.player().waitForThread();
    EXPECT_EQ(viewer.player().state().currentFrame, c.frame);
    EXPECT_EQ(viewer.frames().offered() - offered, c.shown);
    EXPECT_EQ(texts(), c.message.empty() ? std::vector<std::string>{}
                                         : std::vector<std::string>{std::string(c.message)});
    EXPECT_EQ(app->batchWindow().batchWindowShown(), c.batchShown);
  }
  EXPECT_FALSE(engine.job().jobBusy) << "no key started a job";

  // In a window of its own the keys stay that window's: the batch window's buttons take Left,
  // Home and End, and the player is not asked.
  frame.setProcessMenuEnabled(true);
  CBatchDlg& batch = app->batchWindow();
  ASSERT_TRUE(batch.isVisible());
  batch.activateWindow();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &batch; }));
  auto* clearAll = batch.findChild<QAbstractButton*>("1028");
  ASSERT_NE(clearAll, nullptr);
  clearAll->setFocus();
  const int64_t offered = viewer.frames().offered();
  for (Qt::Key key : {Qt::Key_Left, Qt::Key_Home, Qt::Key_End}) {
    QTest::keyClick(clearAll, key);
    viewer.player().waitForThread();
  }
  EXPECT_EQ(viewer.player().state().currentFrame, 5);
  EXPECT_EQ(viewer.frames().offered(), offered);
}

// The player controls stay under the main window's lower left corner whatever size the movie
// gives the window: an HD movie fitted to the screen, then an SD one that shrinks it.
TEST_F(RealEngineApp, ThePlayerControlsFollowTheWindowFromAnHdMovieToAnSdOne) {
  start();
  MovieViewer& viewer = app->viewer();
  CMainFrame& frame = app->mainFrame();
  const QRect available = frame.screen()->availableGeometry();
  for (const auto& [name, w, h] : {std::tuple{"hd.avi", 1440, 1080}, std::tuple{"sd.avi", 720, 480}}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(app->openDocument(fullFrameAvi(dir, name, w, h, 1)));
    app->optionDialogs().options->findChild<QAbstractButton*>("2")->click();  // Cancel
    viewer.player().waitForThread();
    waitWithEvents([] { return true; });
    CControlDialog* bar = viewer.controlBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->isVisible());
    const QRect window = frame.frameGeometry();
    const QRect controls = bar->frameGeometry();
    EXPECT_TRUE(available.contains(window)) << "the window fits the screen";
    EXPECT_TRUE(available.contains(controls)) << "the bar is on the screen";
    EXPECT_EQ(controls.left(), window.left());
    EXPECT_GT(controls.top(), window.bottom());
    EXPECT_LE(controls.top(), window.bottom() + 8) << "the bar sits right under the window";
  }
}

TEST_F(RealEngineApp, ViewActualSizeAndFitSetTheViewsScaling) {
  start();
  ASSERT_TRUE(app->openDocument(fullFrameAvi(dir, "hd.avi", 1440, 1080, 1)));
  app->viewer().player().waitForThread();
  waitWithEvents([] { return true; });
  MovieView& view = app->mainFrame().view();
  menu(kCmdActualSize);
  EXPECT_EQ(view.zoom(), ViewZoom::ActualSize);
  EXPECT_EQ(view.size(), QSize(1440, 1080));
  menu(kCmdFit);
  EXPECT_EQ(view.zoom(), ViewZoom::Fit);
  EXPECT_LE(app->mainFrame().frameGeometry().height(),
            app->mainFrame().screen()->availableGeometry().height());
}

// A job that opens no result (here stopped: the compression dialog is cancelled) leaves its
// source open, and the player takes it up again: the controls come back and it plays.
TEST_F(RealEngineApp, AfterAStoppedJobTheSourcePlaysAgain) {
  customise = [](AppSetup& setup) {
    setup.chooseAviCompressor = [](QWidget*, UserCompressor&) { return false; };
    setup.chooseStandardCompression = [](QWidget*, StandardCompressionSettings&) { return false; };
  };
  start();
  engine.options().userSelectsCompression = 1;
  const std::string clip = fullFrameAvi(dir, "small.avi", 16, 8, 3);
  ASSERT_TRUE(app->openDocument(clip));
  app->optionDialogs().options->findChild<QAbstractButton*>("2")->click();  // Cancel
  MovieViewer& viewer = app->viewer();
  viewer.player().waitForThread();
  menu(kCmdStartProcess);
  waitWithEvents([&] { return !app->jobTimer().isActive(); });
  EXPECT_EQ(texts(), std::vector<std::string>{std::string(kTextUserAborted)});
  EXPECT_EQ(engine.getMoviePath(), clip);
  EXPECT_EQ(viewer.player().mode(), PlayerMode::OwnPlayback);
  ASSERT_NE(viewer.controlBar(), nullptr);
  EXPECT_TRUE(viewer.controlBar()->isVisible());
  viewer.player().waitForThread();
  const int64_t before = viewer.frames().offered();
  viewer.player().playPause();
  viewer.player().waitForThread();
  EXPECT_EQ(viewer.frames().offered() - before, 3);
}

TEST_F(RealEngineApp, WithTheBatchWindowShownOpenedFilesJoinTheListInstead) {
  start();
  menu(kCmdBatch);
  EXPECT_TRUE(app->batchWindow().isVisible());
  EXPECT_EQ(app->guideTopic(), 6);
  const std::string a = dvAvi("a.avi"), b = dvAvi("b.avi"), c = dvAvi("c.avi");
  chosen = {QString::fromStdString(a), QString::fromStdString(b), QString::fromStdString(c)};
  for (int i = 0; i < 3; ++i) menu(kCmdOpen);
  EXPECT_EQ(engine.batchList(), a + "\r\n" + b + "\r\n" + c + "\r\n");
  EXPECT_FALSE(engine.movieOpen());
  EXPECT_FALSE(app->optionDialogs().options->isVisible());

  menu(kCmdStartProcess);
  EXPECT_EQ(texts(), std::vector<std::string>{std::string(kTextPressStartBatch)});
}

TEST_F(RealEngineApp, AMovieNamedOnTheCommandLineIsOpenedWithTheOptionsDialog) {
  const std::string clip = dvAvi("named.avi");
  start({clip});
  EXPECT_EQ(engine.getMoviePath(), clip);
  EXPECT_EQ(app->guideTopic(), 1);
  EXPECT_TRUE(app->optionDialogs().options->isVisible());
}

TEST_F(RealEngineApp, AMovieOnTheCommandLineThatCannotBeOpenedEndsTheProgram) {
  AppSetup setup;
  setup.optionsPath = dir.file("Kelvo.cfg");
  setup.showMessageBoxes = false;
  CRozuziZiriMFCApp failing(engine, setup);
  EXPECT_FALSE(failing.initInstance({dir.file("missing.avi")}));
  ASSERT_EQ(sink.entries.size(), 1u);
  EXPECT_TRUE(sink.entries[0].isError);
}

TEST_F(RealEngineApp, ExportWithoutAMovieSaysSoAndAboutShowsTheVersion) {
  start();
  menu(kCmdExport);
  EXPECT_EQ(texts(), (std::vector<std::string>{std::string(kTextNothingToExport)}));
  test::BoxDismisser dismisser;
  menu(kCmdAbout);
  ASSERT_EQ(dismisser.seen.size(), 1u);
  EXPECT_EQ(dismisser.seen[0].text, "Quorvid Kelvo\nVersion 2.4.5");
}

TEST_F(RealEngineApp, TheOptionsFileIsLoadedAtStartAndWrittenWhenTheOptionsDialogCommits) {
  const std::string path = dir.file("Kelvo.cfg");
  ProcessingOptions saved;
  saved.grainAmount = 6;
  test::writeFile(path, formatOptionsText(saved) + "stale tail\n");
  start({}, path);
  EXPECT_EQ(engine.options().grainAmount, 6);
  ASSERT_TRUE(app->optionsFile().isOpen());

  engine.options().grainAmount = 9;
  menu(kCmdViewOptions);
  auto* close = app->optionDialogs().options->findChild<QAbstractButton*>("1");
  ASSERT_NE(close, nullptr);
  close->click();
  const std::string text = test::readFile(path);
  ProcessingOptions expected;
  expected.grainAmount = 9;
  EXPECT_EQ(text.substr(0, formatOptionsText(expected).size()), formatOptionsText(expected));
}

TEST_F(RealEngineApp, WithoutAFileTheCommitWritesNothingAndTheGuideSaveMakesItsFolders) {
  const std::string path = dir.file("xdg/deeper/Quorvid/Kelvo.cfg");
  start({}, path);
  EXPECT_FALSE(app->optionsFile().isOpen());
  menu(kCmdViewOptions);
  app->optionDialogs().options->findChild<QAbstractButton*>("1")->click();
  EXPECT_FALSE(fs::exists(path));

  ASSERT_TRUE(app->saveOptionsFromGuide());
  EXPECT_EQ(test::readFile(path), formatOptionsText(engine.options()));
}

TEST_F(FakeEngineApp, StartProcessGreysTheMenuRunsTheJobAndOpensItsResult) {
  const std::string a = dir.file("a.avi");
  test::writeFile(a, "source");
  engine.sources[a] = test::dvAvi();
  engine.sources[dir.file("newmovie.avi")] = test::dvAvi();  // the result, opened at the end
  start();
  ASSERT_TRUE(app->openDocument(a));
  app->optionDialogs().options->findChild<QAbstractButton*>("2")->click();  // Cancel
  engine.calls.clear();
  menu(kCmdStartProcess);
  EXPECT_FALSE(app->mainFrame().action(kCmdStartProcess)->isEnabled());
  EXPECT_FALSE(app->mainFrame().action(kCmdViewOptions)->isEnabled());
  waitWithEvents([&] { return !app->jobTimer().isActive(); });
  EXPECT_TRUE(app->mainFrame().action(kCmdStartProcess)->isEnabled());
  EXPECT_EQ(texts(), std::vector<std::string>{std::string(kTextProcessingCompletedOk)});
  // The result is open, and being a result it brings no options dialog.
  EXPECT_EQ(engine.getMoviePath(), dir.file("newmovie.avi"));
  EXPECT_EQ(engine.operations(), std::vector<std::string>{"convert"});
  EXPECT_FALSE(app->optionDialogs().options->isVisible());
  EXPECT_EQ(app->guideTopic(), 1) << "the job ends with 5, the opened result sets 1";
}

TEST_F(FakeEngineApp, StartInTheOptionsDialogCommitsAndStartsTheJob) {
  const std::string a = dir.file("a.avi");
  test::writeFile(a, "source");
  engine.sources[a] = test::dvAvi();
  engine.sources[dir.file("newmovie.avi")] = test::dvAvi();  // the result, opened at the end
  start();
  ASSERT_TRUE(app->openDocument(a));
  ASSERT_TRUE(app->optionDialogs().options->isVisible());
  app->optionDialogs().options->findChild<QAbstractButton*>("3")->click();  // Start
  EXPECT_FALSE(app->optionDialogs().options->isVisible());
  waitWithEvents([&] { return !app->jobTimer().isActive(); });
  EXPECT_EQ(engine.operations(), std::vector<std::string>{"convert"});
  EXPECT_EQ(engine.getMoviePath(), dir.file("newmovie.avi"));
}

// In a batch every message of an entry names its file, the closing message stays as it is, and
// the batch ends with the entries that made no output and why: one that could not be opened,
// one whose processing failed, one refused with a notice the batch drops, and an empty line.
TEST_F(FakeEngineApp, ABatchNamesTheFileInEveryMessageAndEndsWithTheEntriesNotProcessed) {
  for (const char* name : {"a.avi", "c.avi", "d.avi"}) {
    test::writeFile(dir.file(name), "source");
    engine.sources[dir.file(name)] = test::dvAvi();
  }
  engine.failing = {dir.file("c.avi")};
  engine.empty = {dir.file("d.avi")};
  start();
  engine.batchList() = dir.file("a.avi") + "\r\n" + dir.file("b.avi") + "\r\n" +
                       dir.file("c.avi") + "\r\n" + dir.file("d.avi") + "\r\n\r\n";
  app->batchWindow().showBatchWindow();
  app->batchWindow().findChild<QAbstractButton*>("1031")->click();  // Start Batch
  waitWithEvents([&] { return !app->jobTimer().isActive(); });

  const std::string couldNotOpen = formatText(kTextCouldNotOpenFormat, dir.file("b.avi"));
  const std::vector<std::string> expected = {
      "b.avi: " + couldNotOpen,
      "c.avi: conversion failed",
      "d.avi: Error: Zero-length Movie\nPress OK to continue.",
      "entry 5: " + std::string(kTextEmptyPath),
      std::string(kTextBatchWithErrors),
      "Not processed:\nb.avi: failed: " + couldNotOpen +
          "\nc.avi: failed: conversion failed\nd.avi: refused: Error: Zero-length Movie"
          "\nentry 5: failed: " + std::string(kTextEmptyPath),
  };
  EXPECT_EQ(texts(), expected);
  ASSERT_EQ(sink.entries.size(), expected.size());
  EXPECT_TRUE(sink.entries[2].dropped) << "the batch still drops its notices";
  EXPECT_TRUE(fs::exists(dir.file("NEWa.avi")));

  // A single job's messages name no file, and no list follows.
  sink.entries.clear();
  ASSERT_TRUE(app->openDocument(dir.file("c.avi")));
  app->optionDialogs().options->findChild<QAbstractButton*>("2")->click();  // Cancel
  app->batchWindow().hideBatchWindow();
  menu(kCmdStartProcess);
  waitWithEvents([&] { return !app->jobTimer().isActive(); });
  EXPECT_EQ(texts(), std::vector<std::string>{"conversion failed"});
}

TEST_F(FakeEngineApp, LeavingWhileAJobRunsStopsItAndWaits) {
  const std::string a = dir.file("a.avi");
  test::writeFile(a, "source");
  engine.sources[a] = test::dvAvi();
  engine.sources[dir.file("newmovie.avi")] = test::dvAvi();  // the result, opened at the end
  start();
  ASSERT_TRUE(app->openDocument(a));
  app->optionDialogs().options->hide();
  menu(kCmdStartProcess);
  app.reset();
  EXPECT_FALSE(engine.jobControl().workerStarted());
  EXPECT_EQ(engine.job().jobBusy, 0);
}

}  // namespace
}  // namespace kelvo
