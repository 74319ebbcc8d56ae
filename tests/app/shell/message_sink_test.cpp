// Messages raised on a worker are shown on the user-interface thread, and the worker waits for
// the user's OK.
#include "app/shell/gui_message_sink.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "app/shell/wait_with_events.h"
#include "core/job_state.h"
#include "tests/app/shell/qt_test_app.h"

namespace kelvo {
namespace {

using test::BoxDismisser;

struct GuiSinkTest : ::testing::Test {
  QApplication& app = test::qtApp();
  GuiMessageSink sink;
  ScopedMessageSink installed{&sink};
  JobState job;
  void SetUp() override { bindMessageJobState(&job); }
  void TearDown() override { bindMessageJobState(nullptr); }

  // Runs raise on a worker and waits for it with the event loop running.
  void onWorker(const std::function<void()>& raise) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
      raise();
      done = true;
    });
    waitWithEvents([&] { return done.load(); });
    worker.join();
  }
};

TEST_F(GuiSinkTest, WorkerMessagesAreModalBoxesOnTheUiThreadAndTheWorkerWaitsForOk) {
  BoxDismisser dismisser;
  std::atomic<bool> returned{false};
  onWorker([&] {
    errorBox("Could not open or read /tmp/x.avi");
    returned = true;
  });
  ASSERT_EQ(dismisser.seen.size(), 1u);
  const BoxDismisser::Seen& box = dismisser.seen[0];
  EXPECT_EQ(box.text, "Could not open or read /tmp/x.avi");
  EXPECT_EQ(box.icon, QMessageBox::Warning);
  EXPECT_TRUE(box.onUiThread);
  EXPECT_TRUE(box.applicationModal);
  EXPECT_EQ(job.jobFailed, 1);
  EXPECT_TRUE(returned);
}

TEST_F(GuiSinkTest, TheWorkerIsHeldUntilTheBoxIsDismissed) {
  std::atomic<bool> returned{false};
  std::vector<bool> returnedWhileShown;
  sink.setPresenter([&](QMessageBox::Icon, const QString&) {
    // Still on the box: the worker has not gone on. Let events run a while, then dismiss.
    int spins = 0;
    waitWithEvents([&] { return ++spins > 5; });
    returnedWhileShown.push_back(returned.load());
  });
  onWorker([&] {
    noticeBox("first");
    noticeBox("second");
    returned = true;
  });
  EXPECT_EQ(returnedWhileShown, (std::vector<bool>{false, false}));
  EXPECT_TRUE(returned);
}

// The user-interface thread waiting for a worker that raises a box meanwhile: waitKeepingEvents
// shows the box and the wait ends; off that thread it only polls. A blocking wait would hang.
TEST_F(GuiSinkTest, AWaitKeepingEventsShowsTheWorkersBoxAndEnds) {
  BoxDismisser dismisser;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    errorBox("Not enough memory to decode Mpeg-2");
    done = true;
  });
  waitKeepingEvents([&] { return done.load(); });
  worker.join();
  ASSERT_EQ(dismisser.seen.size(), 1u);
  EXPECT_TRUE(dismisser.seen[0].onUiThread);

  std::atomic<bool> polled{false};
  std::thread other([&] {
    std::atomic<int> spins{0};
    waitKeepingEvents([&] { return ++spins > 3; });
    polled = true;
  });
  other.join();
  EXPECT_TRUE(polled);
}

TEST_F(GuiSinkTest, NoticesAreDroppedDuringABatchButErrorsAreNot) {
  BoxDismisser dismisser;
  int hidden = 0;
  sink.setHideProgress([&] { ++hidden; });
  job.batchMode = 1;
  onWorker([] {
    noticeBox("Choose 2:3:3:2 pulldown removal");
    errorBox("disk full");
  });
  ASSERT_EQ(dismisser.seen.size(), 1u);
  EXPECT_EQ(dismisser.seen[0].text, "disk full");
  EXPECT_EQ(hidden, 1) << "an error hides the progress dialog first";
  job.batchMode = 0;
  onWorker([] { noticeBox("Type 1 AVI detected."); });
  ASSERT_EQ(dismisser.seen.size(), 2u);
  EXPECT_EQ(dismisser.seen[1].text, "Type 1 AVI detected.\nPress OK to continue.");
  EXPECT_EQ(dismisser.seen[1].icon, QMessageBox::Information);
}

TEST_F(GuiSinkTest, AMessageOnTheUiThreadItselfIsShownDirectly) {
  BoxDismisser dismisser;
  QTimer::singleShot(0, [] { errorBox("Empty pathname: Could not open Movie"); });
  waitWithEvents([&] { return !dismisser.seen.empty(); });
  ASSERT_EQ(dismisser.seen.size(), 1u);
  EXPECT_TRUE(dismisser.seen[0].onUiThread);
}

}  // namespace
}  // namespace kelvo
