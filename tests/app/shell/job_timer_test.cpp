// A job started from the desktop: the worker's messages come up as boxes on the user-interface
// thread while the one-second timer waits for the job's end, then the timer enables the menu
// again and opens the result.
#include "app/shell/job_timer.h"

#include <gtest/gtest.h>

#include "app/job_control.h"
#include "app/shell/gui_message_sink.h"
#include "app/shell/wait_with_events.h"
#include "tests/app/fake_engine.h"
#include "tests/app/shell/qt_test_app.h"

namespace kelvo {
namespace {

struct JobTimerTest : ::testing::Test {
  QApplication& app = test::qtApp();
  test::TempDir dir;
  GuiMessageSink sink;
  ScopedMessageSink installed{&sink};
  test::FakeEngine engine;
  CJobTimer timer{engine, 20};
  std::vector<std::string> events;

  void SetUp() override {
    ShellHooks& h = engine.hooks();
    h.enableProcessMenu = [&](bool on) { events.push_back(on ? "menu on" : "menu off"); };
    h.openDocument = [&](const std::string& p) { events.push_back("open " + p); };
  }
  std::string addSource(const std::string& name) {
    const std::string path = dir.file(name);
    test::writeFile(path, "source");
    engine.sources[path] = test::dvAvi();
    return path;
  }
};

TEST_F(JobTimerTest, TheTimerReenablesTheMenuAndOpensTheResultAfterTheWorkersBox) {
  test::BoxDismisser dismisser;
  ASSERT_EQ(engine.openMovie(addSource("a.avi")), 1);
  ASSERT_EQ(startJob(engine), 1);
  timer.startIfJobStarted();
  EXPECT_TRUE(timer.isActive());
  waitWithEvents([&] { return !timer.isActive(); });
  ASSERT_EQ(dismisser.seen.size(), 1u);
  EXPECT_EQ(dismisser.seen[0].text, kTextProcessingCompletedOk);
  EXPECT_TRUE(dismisser.seen[0].onUiThread);
  EXPECT_EQ(events, (std::vector<std::string>{"menu off", "open " + dir.file("newmovie.avi"),
                                              "menu on"}));
  EXPECT_EQ(engine.job().jobBusy, 0);
}

TEST_F(JobTimerTest, ABatchWithAFailingEntryShowsEveryErrorAndStillEnds) {
  test::BoxDismisser dismisser;
  const std::string a = addSource("a.avi");
  const std::string b = addSource("b.avi");
  engine.failing.insert(a);
  engine.batchList() = a + "\r\n" + b + "\r\n";
  ASSERT_EQ(startBatchCommand(engine), 1);
  timer.startIfJobStarted();
  waitWithEvents([&] { return !timer.isActive(); });
  std::vector<std::string> texts;
  for (const auto& s : dismisser.seen) texts.push_back(s.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"conversion failed",
                                             std::string(kTextBatchWithErrors)}));
  EXPECT_EQ(events, (std::vector<std::string>{"menu off", "menu on"}));
  EXPECT_EQ(engine.job().batchMode, 0);
}

TEST_F(JobTimerTest, NoTimerWhenNoJobStarted) {
  timer.startIfJobStarted();
  EXPECT_FALSE(timer.isActive());
}

TEST_F(JobTimerTest, WaitingForTheWorkerWithEventsLetsItsBoxesThrough) {
  test::BoxDismisser dismisser;
  ASSERT_EQ(engine.openMovie(addSource("a.avi")), 1);
  ASSERT_EQ(startJob(engine), 1);
  // Blocking here without the event loop would hold the worker inside its box forever.
  waitForWorkerWithEvents(engine.jobControl());
  EXPECT_EQ(dismisser.seen.size(), 1u);
  EXPECT_EQ(engine.job().jobBusy, 0);
}

}  // namespace
}  // namespace kelvo
