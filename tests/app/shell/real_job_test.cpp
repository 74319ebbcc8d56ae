// One whole job through the desktop program with the real engine: a short DV-AVI made by the
// ffmpeg CLI is opened, processed from "Start Process" with the progress dialog following it,
// and its result opened, with every message a real box on the user-interface thread.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QEvent>
#include <filesystem>

#include "app/engine.h"
#include "app/job_texts.h"
#include "app/shell/job_timer.h"
#include "app/shell/kelvo_application.h"
#include "app/shell/main_frame.h"
#include "app/shell/progress_dialog.h"
#include "app/shell/wait_with_events.h"
#include "tests/app/shell/qt_test_app.h"
#include "tests/modes/modes_fixtures.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

// Counts the times the watched window is shown.
struct ShowCounter : QObject {
  int count = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Show) ++count;
    return false;
  }
};

TEST(RealJob, StartProcessConvertsADvAviAndOpensTheResult) {
  if (!test::haveFfmpeg()) GTEST_SKIP() << "ffmpeg/ffprobe not installed";
  test::qtApp();
  test::TempDir dir;
  const std::string source = dir.file("clip.avi");
  ASSERT_TRUE(test::makeDvAvi(source, 0.3));

  CQuickTime engine;
  AppSetup setup;
  setup.optionsPath = dir.file("Kelvo.cfg");
  setup.timerIntervalMs = 20;
  CRozuziZiriMFCApp app(engine, setup);
  test::BoxDismisser dismisser;
  ShowCounter shows;
  app.progressDialog().installEventFilter(&shows);
  ASSERT_TRUE(app.initInstance({source}));
  app.optionDialogs().options->findChild<QAbstractButton*>("2")->click();  // Cancel
  engine.options().addGrain = 1;

  app.mainFrame().action(kCmdStartProcess)->trigger();
  EXPECT_FALSE(app.mainFrame().action(kCmdStartProcess)->isEnabled());
  waitWithEvents([&] { return !app.jobTimer().isActive(); });

  std::vector<std::string> texts;
  for (const auto& box : dismisser.seen) {
    texts.push_back(box.text);
    EXPECT_TRUE(box.onUiThread);
  }
  EXPECT_EQ(texts, std::vector<std::string>{std::string(kTextProcessingCompletedOk)});
  EXPECT_TRUE(std::filesystem::exists(dir.file("newmovie.avi")));
  EXPECT_EQ(engine.getMoviePath(), dir.file("newmovie.avi"));
  EXPECT_TRUE(app.mainFrame().action(kCmdStartProcess)->isEnabled());
  EXPECT_GE(shows.count, 1) << "the progress dialog came up while the job ran";
  EXPECT_FALSE(app.progressDialog().isVisible()) << "and went at its end";
}

}  // namespace
}  // namespace kelvo
