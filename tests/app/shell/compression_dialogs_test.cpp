// The compression dialogs: their choices, OK and Cancel, and the engine's window call made from
// a worker thread, which shows the dialog on the user-interface thread and waits for it.
#include "app/shell/compression_dialogs.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QSpinBox>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <thread>

#include "app/engine.h"
#include "app/shell/kelvo_application.h"
#include "app/shell/wait_with_events.h"
#include "core/messages.h"
#include "platform/movie/compression_choices.h"
#include "platform/vfw/vfw_codec.h"
#include "tests/app/shell/qt_test_app.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

// Once the next modal dialog is up: runs act on it (on the user-interface thread), then presses
// OK or Cancel.
void whenModal(std::function<void(QDialog&)> act, bool ok) {
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, act, ok] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    poll->stop();
    poll->deleteLater();
    act(*dialog);
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    buttons->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
  });
  poll->start(5);
}

TEST(CompressionDialogs, TheStandardSettingsOfferTheStandInsCodecsAndKeepTheChoiceOnOkOnly) {
  test::qtApp();
  StandardCompressionSettings settings;
  settings.codecType = kCodecDvPal;
  settings.quality = 700;  // nearest step: High

  std::vector<std::string> offered;
  whenModal([&](QDialog& d) {
    auto* codec = d.findChild<QComboBox*>("codecType");
    auto* quality = d.findChild<QComboBox*>("quality");
    ASSERT_TRUE(codec && quality);
    for (int i = 0; i < codec->count(); ++i) offered.push_back(codec->itemText(i).toStdString());
    EXPECT_EQ(codec->currentText(), "DV - PAL");
    EXPECT_EQ(quality->currentText(), "High");
    codec->setCurrentIndex(codec->findText("DVCPRO50"));
    quality->setCurrentIndex(quality->findText("Best"));
  }, /*ok=*/false);
  EXPECT_FALSE(CStandardCompressionDlg::choose(nullptr, settings));
  EXPECT_EQ(settings.codecType, kCodecDvPal);  // Cancel keeps what was there
  EXPECT_EQ(settings.quality, 700);
  EXPECT_EQ(offered.size(), listCompressionChoices().size());
  EXPECT_EQ(offered.front(), "DV - NTSC");

  whenModal([](QDialog& d) {
    auto* codec = d.findChild<QComboBox*>("codecType");
    codec->setCurrentIndex(codec->findText("DVCPRO50"));
  }, /*ok=*/true);
  ASSERT_TRUE(CStandardCompressionDlg::choose(nullptr, settings));
  EXPECT_EQ(settings.codecType, kCodecDv50);
  EXPECT_EQ(settings.quality, 768);
}

TEST(CompressionDialogs, TheAviChooserListsTheAviEncodersAndFullFrames) {
  test::qtApp();
  const std::vector<VfwEncoderInfo> encoders = listAviEncoders();
  ASSERT_FALSE(encoders.empty());
  UserCompressor compressor;  // full frames
  whenModal([&](QDialog& d) {
    auto* encoder = d.findChild<QComboBox*>("encoder");
    auto* quality = d.findChild<QSpinBox*>("quality");
    ASSERT_TRUE(encoder && quality);
    EXPECT_EQ(encoder->count(), static_cast<int>(encoders.size()));
    EXPECT_EQ(quality->text(), "Default");
    encoder->setCurrentIndex(0);
    quality->setValue(7500);
  }, /*ok=*/true);
  ASSERT_TRUE(CAviCompressorDlg::choose(nullptr, compressor));
  EXPECT_EQ(compressor.handler, encoders.front().handler);
  EXPECT_EQ(compressor.quality, 7500);
}

TEST(CompressionDialogs, TheEnginesCallFromAWorkerShowsTheDialogOnTheUiThreadAndWaits) {
  test::qtApp();
  test::TempDir dir;
  RecordingSink sink;
  installMessageSink(&sink);
  CQuickTime engine;
  AppSetup setup;
  setup.optionsPath = dir.file("Kelvo.cfg");
  setup.showMessageBoxes = false;
  std::atomic<bool> onUiThread{false};
  setup.chooseAviCompressor = [&](QWidget* parent, UserCompressor& c) {
    onUiThread = QThread::currentThread() == QApplication::instance()->thread();
    whenModal([](QDialog&) {}, /*ok=*/false);
    return CAviCompressorDlg::choose(parent, c);
  };
  {
    CRozuziZiriMFCApp app(engine, setup);
    ASSERT_TRUE(app.initInstance({}));
    std::atomic<int> result{-1};
    std::thread worker([&] {
      UserCompressor c;
      result = engine.hooks().chooseAviCompressor(c) ? 1 : 0;
    });
    waitWithEvents([&] { return result >= 0; });
    worker.join();
    EXPECT_EQ(result, 0);  // cancelled
    EXPECT_TRUE(onUiThread);
  }
  installMessageSink(nullptr);
}

}  // namespace
}  // namespace kelvo
