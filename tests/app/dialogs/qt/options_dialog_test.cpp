// The Qt option dialogs: built with every control under its id, and wired to the model. The
// rules themselves are tested on the model alone.
#include "app/dialogs/options_dialog.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QSignalSpy>
#include <QTest>
#include <cstdlib>
#include <string>

#include "core/messages.h"

namespace kelvo {
namespace {

using D = OptionDialog;

QApplication& app() {
  static int argc = 1;
  static char name[] = "dialogs_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* instance = new QApplication(argc, argv);
  return *instance;
}

QString id(int controlId) { return QString::number(controlId); }

class OptionsDialogWidgets : public ::testing::Test {
 protected:
  void SetUp() override { installMessageSink(&sink); }
  void TearDown() override { installMessageSink(nullptr); }

  COptionsDlg& dialog(D which) {
    return which == D::Options ? *set.options : which == D::Advanced ? *set.advanced : *set.edit24p;
  }
  QAbstractButton* button(D which, int controlId) {
    return dialog(which).findChild<QAbstractButton*>(id(controlId));
  }
  QLineEdit* edit(D which, int controlId) {
    return dialog(which).findChild<QLineEdit*>(id(controlId));
  }
  void click(D which, int controlId) {
    QAbstractButton* b = button(which, controlId);
    ASSERT_NE(b, nullptr) << controlId;
    QTest::mouseClick(b, Qt::LeftButton);
  }
  void typeInto(D which, int controlId, const QString& text) {
    QLineEdit* e = edit(which, controlId);
    ASSERT_NE(e, nullptr) << controlId;
    e->selectAll();
    QTest::keyClicks(e, text);
  }

  QApplication& application = app();  // before any widget
  ProcessingOptions committed;
  JobState job;
  RecordingSink sink;
  OptionDialogsModel model{committed, job};
  OptionDialogSet set = makeOptionDialogs(model);
};

TEST_F(OptionsDialogWidgets, EachDialogHasEveryControlUnderItsId) {
  for (D which : {D::Options, D::Advanced, D::Edit24p}) {
    SCOPED_TRACE(std::string(dialogTitle(which)));
    EXPECT_EQ(dialog(which).windowTitle().toStdString(), dialogTitle(which));
    EXPECT_FALSE(dialog(which).isVisible()) << "created hidden";
    for (const OptionField& field : kOptionFields) {
      if (field.dialog != which) continue;
      if (field.rule == OptionRule::Flag) {
        QAbstractButton* b = button(which, field.controlId);
        ASSERT_NE(b, nullptr) << field.name;
        EXPECT_EQ(b->text().toStdString(), field.label);
      } else {
        EXPECT_NE(edit(which, field.controlId), nullptr) << field.name;
      }
    }
    EXPECT_EQ(button(which, kCommitButtonId)->text(), which == D::Options ? "Close" : "OK");
    EXPECT_EQ(button(which, kCancelButtonId)->text(), "Cancel");
    EXPECT_EQ(button(which, kStartButtonId) != nullptr, which == D::Options);
  }
  EXPECT_EQ(button(D::Options, kNoLetterboxId)->text(), "No Letterbox");
  EXPECT_NE(button(D::Options, kShowAdvancedButtonId), nullptr);
  EXPECT_NE(button(D::Options, kShow24pButtonId), nullptr);
  EXPECT_NE(edit(D::Advanced, kOutputFolderEditId), nullptr);
  EXPECT_EQ(button(D::Advanced, kBrowseButtonId)->text(), "Browse");
}

TEST_F(OptionsDialogWidgets, ClicksReachTheModelAndEveryDialogFollows) {
  committed.remove32 = 1;
  set.options->showOptionsDialog();
  set.edit24p->showOptionsDialog();
  EXPECT_TRUE(button(D::Edit24p, 1028)->isChecked());
  QSignalSpy topics(set.options.get(), &COptionsDlg::guideTopic);

  click(D::Options, 1015);  // "Add Grain" with 3:2 removal set in the open 24P dialog
  EXPECT_FALSE(button(D::Options, 1015)->isChecked());
  ASSERT_EQ(sink.entries.size(), 1u);
  EXPECT_EQ(sink.entries[0].text.rfind(kNotWith24pText, 0), 0u);
  ASSERT_EQ(topics.count(), 1);
  EXPECT_EQ(topics.at(0).at(0).toInt(), 11);

  click(D::Options, 1039);  // film motion: DeInterlace follows, the 24P boxes are cleared
  EXPECT_TRUE(button(D::Options, 1005)->isChecked());
  EXPECT_FALSE(button(D::Edit24p, 1028)->isChecked());
  EXPECT_FALSE(button(D::Edit24p, 1038)->isChecked());
  EXPECT_EQ(committed.remove32, 0);

  click(D::Options, 1003);  // the letterbox radios stay one group
  EXPECT_TRUE(button(D::Options, 1003)->isChecked());
  EXPECT_FALSE(button(D::Options, kNoLetterboxId)->isChecked());
  EXPECT_EQ(model.copy(D::Options).values.letterboxCrop, 1);
}

TEST_F(OptionsDialogWidgets, TypedNumbersAreCommittedByOk) {
  set.options->showOptionsDialog();
  click(D::Options, kShowAdvancedButtonId);
  ASSERT_TRUE(set.advanced->isVisible());
  QSignalSpy commits(set.advanced.get(), &COptionsDlg::optionsCommitted);

  typeInto(D::Advanced, 1014, "5000");
  typeInto(D::Advanced, 1037, "0");
  click(D::Advanced, kCommitButtonId);  // refused: blur amount
  EXPECT_TRUE(set.advanced->isVisible());
  EXPECT_EQ(edit(D::Advanced, 1037)->text(), "1");
  EXPECT_EQ(committed.motionSensitivity, 1000);
  EXPECT_EQ(commits.count(), 0);

  click(D::Options, kCommitButtonId);  // Close while Advanced is open: refused
  EXPECT_TRUE(set.options->isVisible());
  EXPECT_EQ(sink.entries.back().text.rfind(kCloseAdvancedFirstText, 0), 0u);

  click(D::Advanced, kCommitButtonId);
  EXPECT_FALSE(set.advanced->isVisible());
  ASSERT_EQ(commits.count(), 1);
  EXPECT_FALSE(commits.at(0).at(0).toBool()) << "only the options dialog's commit saves";
}

TEST_F(OptionsDialogWidgets, StartCommitsThenAsksToStart) {
  set.options->showOptionsDialog();
  QSignalSpy commits(set.options.get(), &COptionsDlg::optionsCommitted);
  QSignalSpy starts(set.options.get(), &COptionsDlg::startRequested);
  QSignalSpy topics(set.options.get(), &COptionsDlg::guideTopic);
  click(D::Options, 1016);
  click(D::Options, kStartButtonId);
  EXPECT_FALSE(set.options->isVisible());
  EXPECT_EQ(committed.redBoost, 1);
  ASSERT_EQ(commits.count(), 1);
  EXPECT_TRUE(commits.at(0).at(0).toBool());
  EXPECT_EQ(starts.count(), 1);
  EXPECT_EQ(topics.last().at(0).toInt(), kOptionsCommittedTopic);

  job.jobBusy = 1;  // a refused Start does not ask to start
  set.options->showOptionsDialog();
  click(D::Options, kStartButtonId);
  EXPECT_TRUE(set.options->isVisible());
  EXPECT_EQ(starts.count(), 1);
}

TEST_F(OptionsDialogWidgets, CancelAndEscapeHideWithoutCommitting) {
  set.edit24p->showOptionsDialog();
  click(D::Edit24p, 1029);
  click(D::Edit24p, kCancelButtonId);
  EXPECT_FALSE(set.edit24p->isVisible());
  EXPECT_FALSE(model.isShown(D::Edit24p));
  EXPECT_EQ(committed.convert60iTo24p, 0);

  set.edit24p->showOptionsDialog();
  EXPECT_FALSE(button(D::Edit24p, 1029)->isChecked());
  QTest::keyClick(set.edit24p.get(), Qt::Key_Escape);
  EXPECT_FALSE(set.edit24p->isVisible());
  EXPECT_FALSE(model.isShown(D::Edit24p));
}

TEST_F(OptionsDialogWidgets, FocusShowsTheFieldTopic) {
  set.edit24p->showOptionsDialog();
  QSignalSpy topics(set.edit24p.get(), &COptionsDlg::guideTopic);
  QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
  QApplication::sendEvent(edit(D::Edit24p, 1027), &focusIn);
  ASSERT_EQ(topics.count(), 1);
  EXPECT_EQ(topics.at(0).at(0).toInt(), 36);
}

TEST_F(OptionsDialogWidgets, BrowseWritesTheFolderIntoEditAndRecord) {
  set.advanced->setFolderChooser([](QWidget*) { return QStringLiteral("/srv/video/out/"); });
  set.advanced->showOptionsDialog();
  click(D::Advanced, kBrowseButtonId);
  EXPECT_EQ(edit(D::Advanced, kOutputFolderEditId)->text(), "/srv/video/out");
  EXPECT_EQ(committed.outputFolderText(), "/srv/video/out");

  set.advanced->setFolderChooser([](QWidget*) { return QString(); });  // cancelled
  click(D::Advanced, kBrowseButtonId);
  EXPECT_EQ(committed.outputFolderText(), "/srv/video/out");
}

// Every label and button is as wide as its text needs. With KELVO_SCREENSHOT_DIR set, each
// dialog is also saved there as a picture.
TEST_F(OptionsDialogWidgets, NothingIsClipped) {
  const char* shots = std::getenv("KELVO_SCREENSHOT_DIR");
  for (D which : {D::Options, D::Advanced, D::Edit24p}) {
    COptionsDlg& d = dialog(which);
    d.showOptionsDialog();
    d.adjustSize();
    QApplication::processEvents();
    for (QAbstractButton* b : d.findChildren<QAbstractButton*>()) {
      EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
    }
    for (QLabel* l : d.findChildren<QLabel*>()) {
      EXPECT_GE(l->width(), l->sizeHint().width()) << l->text().toStdString();
    }
    const QPixmap picture = d.grab();
    EXPECT_FALSE(picture.isNull());
    if (shots) {
      const QString name = QStringLiteral("dialog_%1.png")
                               .arg(which == D::Options    ? "options"
                                    : which == D::Advanced ? "advanced"
                                                           : "24p");
      EXPECT_TRUE(picture.save(QDir(QString::fromLocal8Bit(shots)).filePath(name)));
    }
  }
}

}  // namespace
}  // namespace kelvo
