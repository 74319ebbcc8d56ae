// The progress dialog follows JobState from worker calls, and its buttons set the requests.
#include "app/shell/progress_dialog.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTest>
#include <thread>

#include "app/shell/wait_with_events.h"
#include "core/job_state.h"
#include "tests/app/shell/qt_test_app.h"
#include "tests/app/shell/screenshot.h"

namespace kelvo {
namespace {

struct ProgressDialogTest : ::testing::Test {
  QApplication& app = test::qtApp();
  JobState job;
  CProgressDlg dialog{job};
  ModeHooks hooks;

  QPlainTextEdit* text() { return dialog.findChild<QPlainTextEdit*>("1007"); }
  QProgressBar* bar() { return dialog.findChild<QProgressBar*>("1006"); }
  QAbstractButton* button(const char* id) { return dialog.findChild<QAbstractButton*>(id); }
};

TEST_F(ProgressDialogTest, HasItsControlsUnderTheirIdsAndStartsHidden) {
  EXPECT_EQ(dialog.objectName(), "PROGRESS_DIALOG");
  ASSERT_NE(text(), nullptr);
  EXPECT_TRUE(text()->isReadOnly());
  ASSERT_NE(bar(), nullptr);
  ASSERT_NE(button("1008"), nullptr);
  EXPECT_EQ(button("1008")->text(), "Pause/Resume");
  ASSERT_NE(button("1009"), nullptr);
  EXPECT_EQ(button("1009")->text(), "Stop");
  EXPECT_FALSE(dialog.isVisible());
}

TEST_F(ProgressDialogTest, WorkerCallsShowAndRefreshItOnTheUiThread) {
  dialog.connectModeHooks(hooks);
  std::thread worker([&] {
    job.setProgress("Processing frame 5 of 10", 50);
    hooks.showProgressDialog();
    hooks.progressChanged();
    hooks.progressChanged();  // a second report while the first waits: one refresh suffices
  });
  worker.join();
  waitWithEvents([&] { return dialog.isVisible() && bar()->value() == 50; });
  EXPECT_EQ(text()->toPlainText(), "Processing frame 5 of 10");
  EXPECT_TRUE(test::screenshot(dialog, "progress_dialog"));

  std::thread closer([&] { hooks.closeProgressDialog(); });
  closer.join();
  waitWithEvents([&] { return !dialog.isVisible(); });
  EXPECT_EQ(job.stopRequest, 0) << "closing at the end of a job is no stop";
}

TEST_F(ProgressDialogTest, PauseTogglesAndStopClearsThePauseAndHides) {
  dialog.showProgress();
  QTest::mouseClick(button("1008"), Qt::LeftButton);
  EXPECT_EQ(job.pauseRequest, 1);
  QTest::mouseClick(button("1008"), Qt::LeftButton);
  EXPECT_EQ(job.pauseRequest, 0);
  QTest::mouseClick(button("1008"), Qt::LeftButton);
  bool mpeg2Stopped = false;
  dialog.setMpeg2Player([&] { mpeg2Stopped = true; }, {});
  QTest::mouseClick(button("1009"), Qt::LeftButton);
  EXPECT_EQ(job.stopRequest, 1);
  EXPECT_EQ(job.pauseRequest, 0);
  EXPECT_TRUE(mpeg2Stopped);
  EXPECT_FALSE(dialog.isVisible());
}

TEST_F(ProgressDialogTest, TheCloseBoxStopsTheJobAndOnlyHides) {
  dialog.showProgress();
  dialog.close();
  EXPECT_EQ(job.stopRequest, 1);
  EXPECT_FALSE(dialog.isVisible());
  dialog.showProgress();
  EXPECT_TRUE(dialog.isVisible()) << "the same dialog shows again";
}

}  // namespace
}  // namespace kelvo
