// Leaving the program: File > Exit, or closing the main window, ends the event loop whatever else
// is on the screen. While a job runs, leaving stops it first: its messages are shown and what it
// wrote is kept, closed, as after the progress dialog's Stop.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <filesystem>
#include <memory>

#include "app/engine.h"
#include "app/job_control.h"
#include "app/job_texts.h"
#include "app/shell/current_frame_window.h"
#include "app/shell/kelvo_application.h"
#include "app/shell/main_frame.h"
#include "app/shell/progress_dialog.h"
#include "app/shell/wait_with_events.h"
#include "containers/avi/avi_reader.h"
#include "tests/app/shell/qt_test_app.h"
#include "tests/modes/modes_fixtures.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

// How the user leaves.
enum class Leave { ExitMenu, CloseMainWindow };

struct LeaveCase {
  const char* name;
  Leave how;
  bool jobRuns;  // a job is paused in its frame loop when the user leaves
};

void PrintTo(const LeaveCase& c, std::ostream* os) { *os << c.name; }
std::string caseName(const ::testing::TestParamInfo<LeaveCase>& info) { return info.param.name; }

// Ends the event loop with 1 when it keeps running although there is nothing left to wait for:
// the job has ended, no box is up and the main window has gone. Two polls in a row must see
// that, so a poll that happens to run between the program's own exit and the loop's end counts
// for nothing.
class StuckLoopGuard {
 public:
  StuckLoopGuard(CQuickTime& engine, QWidget& mainWindow) {
    QObject::connect(&poll_, &QTimer::timeout, [this, &engine, &mainWindow] {
      const bool nothingLeft = engine.jobControl().waitForWorkerEnd(0) &&
                               QApplication::activeModalWidget() == nullptr &&
                               !mainWindow.isVisible();
      if (nothingLeft && suspect_) {
        stuck = true;
        QCoreApplication::exit(1);
      }
      suspect_ = nothingLeft;
    });
    poll_.start(50);
  }
  bool stuck = false;

 private:
  QTimer poll_;
  bool suspect_ = false;
};

class LeavingTest : public ::testing::TestWithParam<LeaveCase> {};

TEST_P(LeavingTest, EndsTheEventLoopAfterStoppingTheJob) {
  if (!test::haveFfmpeg()) GTEST_SKIP() << "ffmpeg/ffprobe not installed";
  const LeaveCase& c = GetParam();
  QApplication& qt = test::qtApp();
  test::TempDir dir;
  const std::string source = dir.file("clip.avi");
  ASSERT_TRUE(test::makeDvAvi(source, 0.5));
  const std::string sourceBytes = test::readFile(source);
  const std::string output = dir.file("newmovie.avi");

  CQuickTime engine;
  AppSetup setup;
  setup.optionsPath = dir.file("Kelvo.cfg");
  setup.timerIntervalMs = 20;
  auto app = std::make_unique<CRozuziZiriMFCApp>(engine, setup);
  ASSERT_TRUE(app->initInstance({source}));
  CMainFrame& frame = app->mainFrame();
  if (c.jobRuns) {
    app->optionDialogs().options->findChild<QAbstractButton*>("2")->click();  // Cancel
    engine.options().deinterlace = 1;  // frames are decoded, so the "Current Frame" window shows
    // Once the first frame is written ("Processing frame 0...") the job pauses, as after the user's
    // Pause/Resume; it then stays in its frame loop until it is stopped.
    ModeHooks& modes = engine.hooks().modes;
    modes.progressChanged = [&engine, report = modes.progressChanged] {
      if (engine.job().progress().text.rfind("Processing frame ", 0) == 0)
        engine.job().pauseRequest = 1;
      report();
    };
    frame.action(kCmdStartProcess)->trigger();
    waitWithEvents([&] {
      return engine.job().pauseRequest && app->progressDialog().isVisible() &&
             app->currentFrameWindow().isVisible();
    });
  } else {
    // Nothing runs, but a window of its own is still up.
    ASSERT_TRUE(app->optionDialogs().options->isVisible());
  }

  test::BoxDismisser dismisser;
  StuckLoopGuard guard(engine, frame);
  bool jobEndedAtQuit = false;
  QObject connections;  // ends the connection with the test
  QObject::connect(&qt, &QCoreApplication::aboutToQuit, &connections,
                   [&] { jobEndedAtQuit = engine.jobControl().waitForWorkerEnd(0); });
  QTimer::singleShot(0, [&] {
    if (c.how == Leave::ExitMenu) {
      frame.action(kCmdExit)->trigger();
    } else {
      frame.close();
    }
  });
  EXPECT_EQ(qt.exec(), 0);
  EXPECT_FALSE(guard.stuck) << "the event loop went on with nothing left to wait for";
  EXPECT_TRUE(jobEndedAtQuit) << "the job ends before the program does";
  EXPECT_EQ(engine.job().jobBusy, 0);
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* box = qobject_cast<QMessageBox*>(w); box != nullptr && box->isVisible())
      ADD_FAILURE() << "a box is left waiting: " << box->text().toStdString();
  }

  std::vector<std::string> texts;
  for (const auto& box : dismisser.seen) texts.push_back(box.text);
  EXPECT_EQ(test::readFile(source), sourceBytes) << "the source is untouched";
  if (!c.jobRuns) {
    EXPECT_TRUE(texts.empty());
    EXPECT_FALSE(std::filesystem::exists(output));
    return;
  }
  // The stop's own messages, then the program ends; the output stays, closed, with the frames
  // written before the stop.
  EXPECT_EQ(texts, (std::vector<std::string>{formatText(kTextStoppedOutputKeptFormat, output),
                                             std::string(kTextProcessingAborted)}));
  AviSource written;
  uint32_t frames = 0;
  int continuation = 0;
  EXPECT_EQ(written.openAviSource(output, frames, continuation), kAviOpenOk);
  written.closeAviSource();
  EXPECT_GE(frames, 1u);
  app.reset();
}

INSTANTIATE_TEST_SUITE_P(
    ExitOrClose, LeavingTest,
    ::testing::Values(LeaveCase{"ExitDuringAJob", Leave::ExitMenu, true},
                      LeaveCase{"CloseTheMainWindowDuringAJob", Leave::CloseMainWindow, true},
                      LeaveCase{"ExitWithTheOptionsDialogUp", Leave::ExitMenu, false}),
    caseName);

}  // namespace
}  // namespace kelvo
