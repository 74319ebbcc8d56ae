// The application: its windows, start-up with the options file, and the menu commands wired to
// the engine (a real one for opening AVI files, the stand-in engine for jobs).
#include "app/shell/kelvo_application.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <filesystem>

#include "app/job_control.h"
#include "app/shell/batch_dialog.h"
#include "app/shell/job_timer.h"
#include "app/shell/main_frame.h"
#include "app/shell/progress_dialog.h"
#include "app/shell/wait_with_events.h"
#include "options/options_file.h"
#include "tests/app/fake_engine.h"
#include "tests/app/shell/qt_test_app.h"
#include "tests/app/shell/screenshot.h"
#include "tests/support/avi_bytes.h"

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
