// The main frame's menu as a table: every item under its id, with its text and key.
#include "app/shell/main_frame.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDropEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QUrl>

#include "tests/app/shell/qt_test_app.h"

namespace kelvo {
namespace {

struct Expected {
  const char* menu;  // the title of the menu that holds it; "" for the menu bar
  int id;
  const char* text;
  const char* key;
};

TEST(MainFrameMenu, EveryItemIsFoundByItsIdWithItsTextAndKey) {
  test::qtApp();
  CMainFrame frame;
  const Expected items[] = {
      {"&File", 57601, "&Open...\tCtrl+O", "Ctrl+O"},
      {"&File", 57602, "&Close", ""},
      {"&File", 57604, "&Save As\tCtrl+S", "Ctrl+S"},
      {"&File", 32778, "&Export...\tCtrl+E", "Ctrl+E"},
      {"&File", 57665, "E&xit", ""},
      {"&Process", 32776, "View Options", ""},
      {"&Process", 32777, "Start Process", "F5; Ctrl+R"},
      {"&View", 32781, "&Actual Size\t1", "1"},
      {"&View", 32782, "&Fit\t0", "0"},
      {"", 32780, "Batch", "Ctrl+B"},
      {"&Help", 57664, "&About Quorvid Kelvo", ""},
      {"&Help", 32779, "Quick-Start Guide", ""},
  };
  for (const Expected& e : items) {
    SCOPED_TRACE(e.id);
    auto* action = frame.findChild<QAction*>(QString::number(e.id));
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action, frame.action(e.id));
    EXPECT_EQ(action->text().toStdString(), e.text);
    EXPECT_EQ(QKeySequence::listToString(action->shortcuts()).toStdString(), e.key);
    // The item sits in the menu of that title (or on the menu bar itself).
    bool placed = false;
    for (QAction* top : frame.menuBar()->actions()) {
      if (*e.menu == '\0') {
        placed = placed || top == action;
      } else if (top->menu() != nullptr && top->text() == e.menu) {
        placed = placed || top->menu()->actions().contains(action);
      }
    }
    EXPECT_TRUE(placed) << e.menu;
  }
  // The menus in their order.
  QStringList bar;
  for (QAction* top : frame.menuBar()->actions()) bar << top->text();
  EXPECT_EQ(bar, (QStringList{"&File", "&Process", "&View", "Batch", "&Help"}));

  auto* next = frame.findChild<QAction*>("nextPane");
  auto* previous = frame.findChild<QAction*>("previousPane");
  ASSERT_NE(next, nullptr);
  ASSERT_NE(previous, nullptr);
  EXPECT_EQ(next->shortcut(), QKeySequence(Qt::Key_F6));
  EXPECT_EQ(previous->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F6));
}

TEST(MainFrameMenu, CommandsRunAndTheProcessMenuGreysAsAWhole) {
  test::qtApp();
  CMainFrame frame;
  std::vector<int> ran;
  for (const MenuItem& item : kMenuItems) {
    frame.setCommand(item.id, [&ran, id = item.id] { ran.push_back(id); });
  }
  frame.action(kCmdStartProcess)->trigger();
  frame.action(kCmdBatch)->trigger();
  EXPECT_EQ(ran, (std::vector<int>{kCmdStartProcess, kCmdBatch}));

  frame.setProcessMenuEnabled(false);
  EXPECT_FALSE(frame.action(kCmdViewOptions)->isEnabled());
  EXPECT_FALSE(frame.action(kCmdStartProcess)->isEnabled());
  EXPECT_TRUE(frame.action(kCmdOpen)->isEnabled()) << "the File menu stays available";
  EXPECT_TRUE(frame.action(kCmdBatch)->isEnabled());
  frame.setProcessMenuEnabled(true);
  EXPECT_TRUE(frame.action(kCmdStartProcess)->isEnabled());
}

TEST(MainFrameMenu, FilesDroppedOnTheWindowAreHandedOnAsLocalPaths) {
  test::qtApp();
  CMainFrame frame;
  std::vector<std::string> got;
  frame.setFilesDropped([&](const std::vector<std::string>& paths) { got = paths; });
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile("/media/a.avi"), QUrl("https://example.com/b.avi"),
                QUrl::fromLocalFile("/media/c d.mov")});
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&frame, &enter);
  ASSERT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&frame, &drop);
  EXPECT_EQ(got, (std::vector<std::string>{"/media/a.avi", "/media/c d.mov"}));
}

}  // namespace
}  // namespace kelvo
