// kelvo-e2e-screenshots OUTDIR: one whole session of the desktop program under a real X server
// (scripts/gui-screenshots.sh runs it through xvfb-run): a DV-AVI made by ffmpeg is opened,
// a deinterlace job is started from the Process Options dialog, the result is waited for, and
// every window is saved as OUTDIR/<name>.png on the way. It prints the time to the first
// painted movie frame and how regularly the user-interface thread's timers ran during the job.
// Exit status 0 when the session went through, 1 when a step failed.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QMessageBox>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "app/engine.h"
#include "app/shell/batch_dialog.h"
#include "app/shell/export_dialog.h"
#include "app/shell/guide_dialog.h"
#include "app/shell/job_timer.h"
#include "app/shell/kelvo_application.h"
#include "app/shell/main_frame.h"
#include "app/shell/movie_view.h"
#include "app/shell/movie_viewer.h"
#include "app/shell/progress_dialog.h"
#include "app/shell/wait_with_events.h"
#include "app/shell/compression_dialogs.h"
#include "app/shell/current_frame_window.h"
#include "tests/modes/modes_fixtures.h"
#include "tests/support/temp_dir.h"
#include "viewer/control_bar.h"

namespace kelvo {
namespace {

QString g_out;
QElapsedTimer g_clock;
int g_failures = 0;

void shot(QWidget& w, const char* name) {
  QApplication::processEvents();
  const QString file = g_out + "/" + name + ".png";
  if (!w.grab().save(file)) {
    std::fprintf(stderr, "could not save %s\n", qPrintable(file));
    ++g_failures;
  } else {
    std::printf("screenshot %s.png (%dx%d)\n", name, w.width(), w.height());
  }
}

void check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "FAILED: %s\n", what);
  ++g_failures;
}

bool waitUpTo(int seconds, const std::function<bool()>& done) {
  const qint64 until = g_clock.elapsed() + seconds * 1000;
  waitWithEvents([&] { return done() || g_clock.elapsed() > until; });
  return done();
}

// The first paint of the view that shows a picture.
struct FirstFrame : QObject {
  MovieView* view = nullptr;
  qint64 at = -1;
  bool eventFilter(QObject*, QEvent* e) override {
    if (at < 0 && e->type() == QEvent::Paint && !view->picture().isNull()) at = g_clock.elapsed();
    return false;
  }
};

// Presses OK on every message box, keeping its text; the first of each kind is saved.
struct Boxes {
  QTimer poll;
  std::vector<std::string> seen;
  const char* saveNextAs = nullptr;  // saves the next box under this name
  Boxes() {
    QObject::connect(&poll, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr || !box->isVisible()) return;
      seen.push_back(box->text().toStdString());
      if (saveNextAs != nullptr) {
        shot(*box, saveNextAs);
        saveNextAs = nullptr;
      } else if (seen.size() == 1) {
        shot(*box, "message_box");
      }
      box->button(box->buttons().contains(box->button(QMessageBox::Ok)) ? QMessageBox::Ok
                                                                        : QMessageBox::Cancel)
          ->click();
    });
    poll.start(20);
  }
};

// Saves the next modal dialog as name, then runs close on it.
void whenModal(const char* name, std::function<void(QWidget&)> close) {
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [=] {
    QWidget* w = QApplication::activeModalWidget();
    if (w == nullptr || qobject_cast<QMessageBox*>(w) != nullptr) return;
    poll->stop();
    poll->deleteLater();
    shot(*w, name);
    close(*w);
  });
  poll->start(20);
}

int run(const std::string& outDir) {
  g_out = QString::fromStdString(outDir);
  QDir().mkpath(g_out);
  test::TempDir dir;
  const std::string source = dir.file("interlaced.avi");
  if (!test::makeDvAvi(source, 30.0)) {
    std::fprintf(stderr, "ffmpeg could not make the DV-AVI\n");
    return 1;
  }

  // Making the fixture is not the program's start-up.
  const qint64 fixtureMs = g_clock.elapsed();
  CQuickTime engine;
  AppSetup setup;
  setup.optionsPath = dir.file("config/Quorvid/Kelvo.cfg");
  setup.programFolder = QCoreApplication::applicationDirPath().toStdString();
  CRozuziZiriMFCApp app(engine, setup);
  Boxes boxes;
  FirstFrame first;
  first.view = &app.mainFrame().view();
  first.view->installEventFilter(&first);
  check(app.initInstance({source}), "the DV-AVI opens");
  waitUpTo(10, [&] { return first.at >= 0; });
  std::printf("first painted frame %lld ms after the program started (the fixture's %lld ms left out)\n",
              static_cast<long long>(first.at - fixtureMs), static_cast<long long>(fixtureMs));
  check(first.at >= 0, "a frame is painted");

  COptionsDlg& options = *app.optionDialogs().options;
  check(options.isVisible(), "the options dialog is shown");
  shot(app.mainFrame(), "main_window");
  shot(options, "options_dialog");
  if (app.guide().isVisible()) shot(app.guide(), "guide");
  if (CControlDialog* bar = app.viewer().controlBar()) shot(*bar, "player_controls");

  // Advanced and 24P: opened from the options dialog, saved, cancelled.
  options.findChild<QAbstractButton*>(QString::number(kShowAdvancedButtonId))->click();
  waitUpTo(2, [&] { return app.optionDialogs().advanced->isVisible(); });
  shot(*app.optionDialogs().advanced, "advanced_dialog");
  app.optionDialogs().advanced->findChild<QAbstractButton*>(QString::number(kCancelButtonId))->click();
  options.findChild<QAbstractButton*>(QString::number(kShow24pButtonId))->click();
  waitUpTo(2, [&] { return app.optionDialogs().edit24p->isVisible(); });
  shot(*app.optionDialogs().edit24p, "24p_dialog");
  app.optionDialogs().edit24p->findChild<QAbstractButton*>(QString::number(kCancelButtonId))->click();

  // A deinterlace job from the options dialog's Start.
  options.findChild<QAbstractButton*>("1005")->click();
  QElapsedTimer probe;
  qint64 longestGap = 0, last = 0;
  std::vector<qint64> seconds;
  QTimer fast, slow;
  QObject::connect(&fast, &QTimer::timeout, [&] {
    const qint64 now = probe.elapsed();
    longestGap = std::max(longestGap, now - last);
    last = now;
  });
  QObject::connect(&slow, &QTimer::timeout, [&] { seconds.push_back(probe.elapsed()); });
  options.findChild<QAbstractButton*>(QString::number(kStartButtonId))->click();
  probe.start();
  fast.start(20);
  slow.start(1000);
  waitUpTo(10, [&] { return app.progressDialog().isVisible(); });
  waitUpTo(5, [&] { return engine.job().progress().percent > 5; });
  if (app.progressDialog().isVisible()) shot(app.progressDialog(), "progress_dialog");
  // A DV-AVI is a source of the movie toolbox: the job's frames show in Current Frame.
  waitUpTo(5, [&] { return app.currentFrameWindow().isVisible(); });
  check(app.currentFrameWindow().isVisible(), "Current Frame shows the job's frames");
  if (app.currentFrameWindow().isVisible()) shot(app.currentFrameWindow(), "current_frame");
  const bool ended = waitUpTo(300, [&] { return !app.jobTimer().isActive(); });
  fast.stop();
  slow.stop();
  check(ended, "the job ends");
  std::printf("job ran %lld ms; a 20 ms UI timer's longest gap: %lld ms; 1 s UI timer ticks at:",
              static_cast<long long>(probe.elapsed()), static_cast<long long>(longestGap));
  for (qint64 t : seconds) std::printf(" %lld", static_cast<long long>(t));
  std::printf("\n");
  for (const std::string& text : boxes.seen) std::printf("message: %s\n", text.c_str());
  check(engine.getMovieFileName() == "newmovie.avi", "the result is open");
  waitUpTo(5, [&] { return app.viewer().player().state().running == 0; });
  shot(app.mainFrame(), "main_window_result");

  // The other windows.
  app.mainFrame().action(kCmdBatch)->trigger();
  shot(app.batchWindow(), "batch_window");
  app.batchWindow().hideBatchWindow();
  app.mainFrame().action(kCmdGuide)->trigger();
  shot(app.guide(), "guide_after_job");
  app.guide().hide();
  boxes.saveNextAs = "about_box";
  app.mainFrame().action(kCmdAbout)->trigger();
  whenModal("export_dialog", [](QWidget& w) { static_cast<QDialog&>(w).reject(); });
  app.mainFrame().action(kCmdExport)->trigger();
  whenModal("compression_settings", [](QWidget& w) { static_cast<QDialog&>(w).reject(); });
  StandardCompressionSettings settings;
  CStandardCompressionDlg::choose(&app.mainFrame(), settings);
  whenModal("avi_compressor", [](QWidget& w) { static_cast<QDialog&>(w).reject(); });
  UserCompressor compressor;
  CAviCompressorDlg::choose(&app.mainFrame(), compressor);
  return g_failures == 0 ? 0 : 1;
}

}  // namespace
}  // namespace kelvo

int main(int argc, char** argv) {
  kelvo::g_clock.start();  // the first painted frame is timed from here
  QApplication qt(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: kelvo-e2e-screenshots OUTDIR\n");
    return 2;
  }
  return kelvo::run(argv[1]);
}
