// File > Export from the application: an AVI opened through the engine exported through the
// dialog (progress on a thread of its own, the result read back by ffprobe), Cancel before and
// during an export, and the question before an extended DV-AVI is exported.
#include "app/shell/export_dialog.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <filesystem>

#include "app/engine.h"
#include "app/shell/guide_dialog.h"
#include "app/shell/kelvo_application.h"
#include "app/shell/main_frame.h"
#include "app/shell/wait_with_events.h"
#include "core/messages.h"
#include "tests/app/shell/qt_test_app.h"
#include "tests/support/avi_bytes.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;

struct ExportFixture : ::testing::Test {
  QApplication& qt = test::qtApp();
  test::TempDir dir;
  RecordingSink sink;
  CQuickTime engine;
  std::vector<std::string> questions;
  bool answer = false;
  std::unique_ptr<CRozuziZiriMFCApp> app;

  void SetUp() override {
    installMessageSink(&sink);
    test::writeFile(dir.file("Kelvo.cfg"), formatOptionsText(ProcessingOptions{}));
    AppSetup setup;
    setup.optionsPath = dir.file("Kelvo.cfg");
    setup.showMessageBoxes = false;
    setup.askOkCancel = [this](QWidget*, const QString& text) {
      questions.push_back(text.toStdString());
      return answer;
    };
    app = std::make_unique<CRozuziZiriMFCApp>(engine, setup);
    ASSERT_TRUE(app->initInstance({}));
  }
  void TearDown() override {
    app.reset();
    installMessageSink(nullptr);
  }
  // When the export dialog is up: picks the format, names the file and presses Export (or
  // Cancel, at once or once the export has begun).
  enum class Press { Export, Cancel, CancelWhileRunning };
  void whenExportDialog(const std::string& format, const std::string& file, Press press) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [=] {
      auto* d = dynamic_cast<CExportDlg*>(QApplication::activeModalWidget());
      if (d == nullptr) return;
      poll->stop();
      poll->deleteLater();
      auto* combo = d->findChild<QComboBox*>("exportFormat");
      for (int i = 0; i < combo->count(); ++i)
        if (combo->itemData(i).toStringList().value(0) == QString::fromStdString(format))
          combo->setCurrentIndex(i);
      d->findChild<QLineEdit*>("exportFile")->setText(QString::fromStdString(file));
      if (press == Press::Cancel) {
        d->findChild<QPushButton*>("exportCancel")->click();
        return;
      }
      d->findChild<QPushButton*>("exportStart")->click();
      if (press == Press::CancelWhileRunning) d->findChild<QPushButton*>("exportCancel")->click();
    });
    poll->start(5);
  }
  std::string makeAvi(int seconds) {
    const std::string path = dir.file("clip.avi");
    auto r = test::runProgram({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                               "testsrc=s=64x48:r=25:d=" + std::to_string(seconds), "-f", "lavfi",
                               "-i", "sine=r=48000:d=" + std::to_string(seconds), "-c:v",
                               "rawvideo", "-pix_fmt", "bgr24", "-c:a", "pcm_s16le", path});
    return r && r->exitCode == 0 ? path : "";
  }
};

TEST_F(ExportFixture, AnOpenAviIsExportedWithItsSoundAndTheGuideFollows) {
  if (!test::programOnPath("ffmpeg") || !test::programOnPath("ffprobe"))
    GTEST_SKIP() << "ffmpeg and ffprobe are needed";
  const std::string avi = makeAvi(1);
  ASSERT_FALSE(avi.empty());
  ASSERT_TRUE(app->openDocument(avi));
  const std::string out = dir.file("exported.mkv");
  whenExportDialog("ffv1-mkv", out, Press::Export);
  app->mainFrame().action(kCmdExport)->trigger();
  EXPECT_TRUE(sink.entries.empty()) << sink.entries.front().text;
  EXPECT_EQ(app->guide().topic(), 5);
  ASSERT_TRUE(fs::exists(out));
  EXPECT_FALSE(fs::exists(out + ".part"));
  auto r = test::runProgram({"ffprobe", "-v", "error", "-count_frames", "-show_entries",
                             "stream=codec_name,nb_read_frames", "-of", "csv=p=0", out});
  ASSERT_TRUE(r);
  EXPECT_NE(r->output.find("ffv1,25"), std::string::npos) << r->output;
  EXPECT_NE(r->output.find("pcm_s16le"), std::string::npos) << r->output;
}

TEST_F(ExportFixture, CancelBeforeOrDuringTheExportLeavesNoFile) {
  if (!test::programOnPath("ffmpeg")) GTEST_SKIP() << "ffmpeg is needed";
  const std::string avi = makeAvi(40);  // long enough that Cancel comes first
  ASSERT_FALSE(avi.empty());
  ASSERT_TRUE(app->openDocument(avi));
  for (Press press : {Press::Cancel, Press::CancelWhileRunning}) {
    const std::string out = dir.file("cancelled.mkv");
    whenExportDialog("ffv1-mkv", out, press);
    app->mainFrame().action(kCmdExport)->trigger();
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(fs::exists(out + ".part"));
  }
  EXPECT_TRUE(sink.entries.empty());
}

TEST_F(ExportFixture, AnExtendedDvAviAsksFirstAndCancelExportsNothing) {
  test::AviSpec spec;
  spec.frames = {test::patternBytes(120000, 1), test::patternBytes(120000, 2)};
  spec.framesPerPiece = 1;
  spec.withSuperIndex = true;
  spec.withOdml = true;
  const std::string path = dir.file("long.avi");
  test::writeFile(path, test::buildAvi(spec));
  ASSERT_TRUE(app->openDocument(path));
  ASSERT_TRUE(engine.source().sourceViaQuickTime);
  app->guide().setTopic(1);
  answer = false;
  app->mainFrame().action(kCmdExport)->trigger();
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0], kTextExportExtendedAvi);
  EXPECT_EQ(app->guide().topic(), 1);  // nothing began
}

}  // namespace
}  // namespace kelvo
