// The batch window: files dropped from a file manager, the placeholder, and Start Batch running
// the batch through the job control.
#include "app/shell/batch_dialog.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>
#include <QUrl>
#include <filesystem>

#include "app/job_control.h"
#include "app/shell/gui_message_sink.h"
#include "app/shell/job_timer.h"
#include "app/shell/wait_with_events.h"
#include "tests/app/fake_engine.h"
#include "tests/app/shell/qt_test_app.h"
#include "tests/app/shell/screenshot.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;

struct BatchDialogTest : ::testing::Test {
  QApplication& app = test::qtApp();
  test::TempDir dir;
  GuiMessageSink sink;
  ScopedMessageSink installed{&sink};
  test::FakeEngine engine;
  CBatchDlg dialog{engine};
  CJobTimer timer{engine, 20};

  void SetUp() override {
    engine.hooks().hideOptionsAndBatch = [this] { dialog.hideBatchWindow(); };
    dialog.setOnJobStarted([this] { timer.startIfJobStarted(); });
  }
  std::string addSource(const std::string& name) {
    const std::string path = dir.file(name);
    test::writeFile(path, "source");
    engine.sources[path] = test::dvAvi();
    return path;
  }
  QPlainTextEdit* edit() { return dialog.findChild<QPlainTextEdit*>("1030"); }
  void click(const char* id) {
    auto* b = dialog.findChild<QAbstractButton*>(id);
    ASSERT_NE(b, nullptr) << id;
    QTest::mouseClick(b, Qt::LeftButton);
  }
  // Drops files on the window as a file manager does: a drag of file URLs.
  bool drop(const QList<QUrl>& urls) {
    QMimeData mime;
    mime.setUrls(urls);
    const QPointF at(20, 20);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent dropped(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &dropped);
    return dropped.isAccepted();
  }
};

TEST_F(BatchDialogTest, HasItsControlsAndShowsThePlaceholderWhenEmpty) {
  EXPECT_EQ(dialog.objectName(), "BATCH_LIST");
  EXPECT_EQ(dialog.windowTitle(), "Batch Processing");
  const std::vector<std::pair<const char*, const char*>> buttons = {
      {"1029", "Add Current File to Batch"}, {"1031", "Start Batch"},
      {"1028", "Clear All"}, {"2", "Close Window"}};
  for (const auto& [id, text] : buttons) {
    auto* b = dialog.findChild<QAbstractButton*>(id);
    ASSERT_NE(b, nullptr) << id;
    EXPECT_EQ(b->text(), text);
  }
  ASSERT_NE(edit(), nullptr);
  EXPECT_EQ(edit()->toPlainText(), QString(8, '\n') + QString(35, ' ') +
                                       "Drag Files Here to Create Batch");
  EXPECT_FALSE(dialog.batchWindowShown());
  dialog.showBatchWindow();
  EXPECT_TRUE(dialog.batchWindowShown());
  click("2");
  EXPECT_FALSE(dialog.batchWindowShown());
  EXPECT_FALSE(dialog.isVisible());
}

TEST_F(BatchDialogTest, TwoDroppedFilesBecomeTwoLinesAndClearAllBringsThePlaceholderBack) {
  const std::string a = addSource("a.avi");
  const std::string b = addSource("b clip.avi");
  dialog.showBatchWindow();
  ASSERT_TRUE(drop({QUrl::fromLocalFile(QString::fromStdString(a)),
                    QUrl::fromLocalFile(QString::fromStdString(b))}));
  EXPECT_EQ(engine.batchList(), a + "\r\n" + b + "\r\n");
  EXPECT_EQ(edit()->toPlainText().toStdString(), a + "\n" + b + "\n");
  EXPECT_TRUE(test::screenshot(dialog, "batch_window"));

  EXPECT_FALSE(drop({QUrl("https://example.com/clip.avi")})) << "only local files are taken";
  EXPECT_EQ(engine.batchList(), a + "\r\n" + b + "\r\n");

  click("1028");
  EXPECT_TRUE(engine.batchList().empty());
  EXPECT_TRUE(edit()->toPlainText().endsWith("Drag Files Here to Create Batch"));
}

TEST_F(BatchDialogTest, AddCurrentFileAppendsTheOpenMovie) {
  const std::string a = addSource("a.avi");
  ASSERT_EQ(engine.openMovie(a), 1);
  click("1029");
  click("1029");
  EXPECT_EQ(engine.batchList(), a + "\r\n" + a + "\r\n");
}

TEST_F(BatchDialogTest, AListThatWouldPassItsCapacityTakesNoMore) {
  engine.batchList() = std::string(kBatchListCapacity - 10, 'x');
  EXPECT_FALSE(dialog.appendPath("/a/long/path.avi"));
  EXPECT_EQ(engine.batchList().size(), kBatchListCapacity - 10);
  EXPECT_TRUE(dialog.appendPath("/b.avi"));
}

TEST_F(BatchDialogTest, StartBatchRunsTheDroppedFilesAndRenamesEachOutput) {
  test::BoxDismisser dismisser;
  const std::string a = addSource("a.avi");
  const std::string b = addSource("b.avi");
  dialog.showBatchWindow();
  ASSERT_TRUE(drop({QUrl::fromLocalFile(QString::fromStdString(a)),
                    QUrl::fromLocalFile(QString::fromStdString(b))}));
  click("1031");
  EXPECT_FALSE(dialog.isVisible()) << "the job's start hides the window";
  EXPECT_TRUE(timer.isActive());
  waitWithEvents([&] { return !timer.isActive(); });
  EXPECT_TRUE(fs::exists(dir.file("NEWa.avi")));
  EXPECT_TRUE(fs::exists(dir.file("NEWb.avi")));
  ASSERT_FALSE(dismisser.seen.empty());
  EXPECT_EQ(dismisser.seen.back().text, kTextBatchOk);
}

TEST_F(BatchDialogTest, TextTypedOverThePlaceholderIsNotABatch) {
  test::BoxDismisser dismisser;
  addSource("a.avi");
  dialog.showBatchWindow();
  edit()->setPlainText(QString::fromStdString(dir.file("a.avi")));
  click("1031");
  waitWithEvents([&] { return !timer.isActive(); });
  ASSERT_EQ(dismisser.seen.size(), 1u);
  EXPECT_EQ(dismisser.seen[0].text, kTextBatchEmpty);
  EXPECT_TRUE(engine.operations().empty());
}

TEST_F(BatchDialogTest, TextEditedOverAListIsTakenAtStart) {
  test::BoxDismisser dismisser;
  const std::string a = addSource("a.avi");
  const std::string b = addSource("b.avi");
  ASSERT_TRUE(dialog.appendPath(a));
  dialog.showBatchWindow();
  edit()->setPlainText(QString::fromStdString(b + "\n"));
  click("1031");
  waitWithEvents([&] { return !timer.isActive(); });
  EXPECT_FALSE(fs::exists(dir.file("NEWa.avi")));
  EXPECT_TRUE(fs::exists(dir.file("NEWb.avi")));
}

TEST_F(BatchDialogTest, AStartRefusedForAnOpenDialogKeepsTheListAsItWas) {
  test::BoxDismisser dismisser;
  const std::string a = addSource("a.avi");
  ASSERT_TRUE(dialog.appendPath(a));
  engine.hooks().advancedDialogOpen = [] { return true; };
  dialog.showBatchWindow();
  edit()->setPlainText("typed over");
  click("1031");
  ASSERT_EQ(dismisser.seen.size(), 1u);
  EXPECT_EQ(dismisser.seen[0].text, kTextOkOrCancelAdvanced);
  EXPECT_EQ(engine.batchList(), a + "\r\n");
  EXPECT_FALSE(timer.isActive());
  EXPECT_TRUE(engine.operations().empty());
}

}  // namespace
}  // namespace kelvo
