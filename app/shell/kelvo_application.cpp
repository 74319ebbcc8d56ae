#include "app/shell/kelvo_application.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QThread>
#include <filesystem>
#include <system_error>

#include "app/engine.h"
#include "app/entry_messages.h"
#include "app/job_control.h"
#include "app/job_texts.h"
#include "app/mpeg2_movie.h"
#include "app/shell/batch_dialog.h"
#include "app/shell/compression_dialogs.h"
#include "app/shell/current_frame_window.h"
#include "app/shell/export_dialog.h"
#include "app/shell/guide_dialog.h"
#include "app/shell/gui_message_sink.h"
#include "app/shell/job_timer.h"
#include "app/shell/main_frame.h"
#include "app/shell/movie_view.h"
#include "app/shell/movie_viewer.h"
#include "app/shell/progress_dialog.h"
#include "app/shell/wait_with_events.h"
#include "containers/avi/avi_reader.h"
#include "core/messages.h"

namespace kelvo {
namespace {

QString defaultChooseMovie(QWidget* parent) {
  const QString filters = QStringLiteral(
      "Movie File (*.mov, *.avi, *.mxf) (*.mov *.avi *.mxf);;"
      "MPEG-2 Transport Stream (*.m2t, *.ts, *.trp) (*.m2t *.ts *.trp);;"
      "MPEG-2 (DVD) Stream (*.vob, *.m2p, *.m2v, *.mpv, *.mpg) (*.vob *.m2p *.m2v *.mpv *.mpg);;"
      "All Files (*.*) (*)");
  QFileDialog dialog(parent, QString(), QString(), filters);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setOption(QFileDialog::ReadOnly, false);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().front();
}

QString defaultChooseSaveName(QWidget* parent, bool aviSource) {
  const QString filter = aviSource ? QStringLiteral("AVI Files (*.avi)")
                                   : QStringLiteral("Quicktime Files (*.mov)");
  // The overwrite prompt is the dialog's own.
  return QFileDialog::getSaveFileName(parent, QString(), QString(), filter);
}

}  // namespace

CRozuziZiriMFCApp::CRozuziZiriMFCApp(CQuickTime& engine, AppSetup setup)
    : engine_(engine), setup_(std::move(setup)), model_(engine.options(), engine.job()) {
  if (!setup_.chooseMovie) setup_.chooseMovie = defaultChooseMovie;
  if (!setup_.chooseSaveName) setup_.chooseSaveName = defaultChooseSaveName;
  if (!setup_.chooseStandardCompression)
    setup_.chooseStandardCompression = &CStandardCompressionDlg::choose;
  if (!setup_.chooseAviCompressor) setup_.chooseAviCompressor = &CAviCompressorDlg::choose;
  if (!setup_.askOkCancel) {
    setup_.askOkCancel = [](QWidget* parent, const QString& text) {
      QMessageBox box(QMessageBox::Question, GuiMessageSink::title(), text,
                      QMessageBox::Ok | QMessageBox::Cancel, parent);
      box.setTextFormat(Qt::PlainText);
      return box.exec() == QMessageBox::Ok;
    };
  }
  optionsPath_ = setup_.optionsPath.empty() ? optionsFilePath() : setup_.optionsPath;

  frame_ = std::make_unique<CMainFrame>();
  viewer_ = std::make_unique<MovieViewer>(frame_->view(), frame_.get());
  // Opening an MPEG-2 stream waits for its worker's first pass over the whole stream.
  setMpeg2OpenWait(&waitKeepingEvents);
  previousSink_ = currentMessageSink();
  if (setup_.showMessageBoxes) {
    sink_ = std::make_unique<GuiMessageSink>();
    sink_->setParentWindow(frame_.get());
  }
  entrySink_ = std::make_unique<EntryMessageSink>(sink_ ? sink_.get() : previousSink_);
  installMessageSink(entrySink_.get());
  // The modeless windows, created hidden, in their start-up order.
  dialogs_ = makeOptionDialogs(model_);
  progress_ = std::make_unique<CProgressDlg>(engine_.job(), frame_.get());
  batch_ = std::make_unique<CBatchDlg>(engine_, frame_.get());
  timer_ = std::make_unique<CJobTimer>(engine_, setup_.timerIntervalMs);
  guide_ = std::make_unique<CGuideDlg>(frame_.get());
  currentFrame_ = std::make_unique<CCurrentFrameWnd>(frame_.get(), [this] {
    return engine_.job().jobBusy && engine_.source().sourceViaQuickTime;
  });
  if (sink_) sink_->setHideProgress([this] { progress_->hideProgress(); });

  connectEngine();
  connectMenu();
  connectDialogs();
}

CRozuziZiriMFCApp::~CRozuziZiriMFCApp() {
  stopJobAndWait();
  engine_.hooks() = ShellHooks{};
  setMpeg2OpenWait(nullptr);
  viewer_->close();
  if (currentMessageSink() == entrySink_.get())
    installMessageSink(sink_ ? nullptr : previousSink_);
}

void CRozuziZiriMFCApp::stopJobAndWait() {
  if (!engine_.jobControl().workerStarted()) return;
  engine_.job().stopRequest = 1;
  engine_.job().pauseRequest = 0;
  waitForWorkerWithEvents(engine_.jobControl());
}

void CRozuziZiriMFCApp::onMainWindowClosing() {
  // The stopped job's messages are shown over the main window, which is still up here.
  stopJobAndWait();
  // Ended directly rather than through quit(): a quit closes every window first and is refused
  // when one of them stays up (the modeless dialogs only hide on a close, and "Current Frame"
  // comes back with a running job's next frame), which left the program running with no window.
  // Outside the event loop (a caller without one) there is nothing to end, and an exit there
  // would make the next loop return at once.
  if (QThread::currentThread()->loopLevel() > 0) QCoreApplication::exit(0);
}

void CRozuziZiriMFCApp::connectEngine() {
  ShellHooks& h = engine_.hooks();
  UiMailbox* ui = &mailbox_;
  h.optionsDialogOpen = [this] { return model_.isShown(OptionDialog::Options); };
  h.advancedDialogOpen = [this] { return model_.isShown(OptionDialog::Advanced); };
  h.editing24pDialogOpen = [this] { return model_.isShown(OptionDialog::Edit24p); };
  h.batchWindowShown = [this] { return batch_->batchWindowShown(); };
  h.batchListChanged = [this, ui] { ui->post([this] { batch_->refresh(); }); };
  h.enableProcessMenu = [this](bool on) {
    frame_->setProcessMenuEnabled(on);
    if (!on) return;
    // The job has ended. Processing closed the player; a job that opened no result (stopped,
    // failed) leaves its source open, and the player takes it up again with its controls.
    currentFrame_->hide();
    if (viewer_->player().mode() == PlayerMode::None && engine_.movieOpen())
      viewer_->open(engine_.getMoviePath(), engine_.source(), false);
    // A batch ends with the entries that made no output, and why.
    const std::string notProcessed = formatEntryProblems(entrySink_->takeProblems());
    if (!notProcessed.empty()) showMessage(notProcessed);
  };
  h.entryStarted = [this](const EntryOutcome& outcome) {
    if (engine_.job().batchMode) entrySink_->entryStarted(outcome);
  };
  h.entryEnded = [this](const EntryOutcome& outcome) { entrySink_->entryEnded(outcome); };
  h.hideOptionsAndBatch = [this] {
    dialogs_.options->hide();
    batch_->hideBatchWindow();
  };
  h.openDocument = [this](const std::string& path) { openDocument(path); };
  h.setGuideTopic = [this, ui](int topic) {
    ui->post([this, topic] {
      if (topic == 3) guide_->setAviWording(false);  // the movie-output wording
      setGuideTopic(topic);
    });
  };
  h.clearWindowToWhite = [this, ui] { ui->post([this] { frame_->clearToWhite(); }); };
  h.setWindowTitle = [this, ui](const std::string& title) {
    ui->post([this, title] { frame_->setWindowTitle(QString::fromStdString(title)); });
  };
  // The driver asks on the worker; the dialog runs on this thread while the worker waits.
  h.chooseStandardCompression = [this, ui](StandardCompressionSettings& settings) {
    bool chosen = false;
    ui->call([&] { chosen = setup_.chooseStandardCompression(frame_.get(), settings); });
    return chosen;
  };
  h.chooseAviCompressor = [this, ui](UserCompressor& compressor) {
    bool chosen = false;
    ui->call([&] { chosen = setup_.chooseAviCompressor(frame_.get(), compressor); });
    return chosen;
  };
  // Any thread: the job's worker closes the movie before it opens an entry.
  h.stopPlayback = [this] { viewer_->close(); };
  h.turnOff24pInDialog = [this, ui] {
    ui->post([this] { dialogs_.edit24p->refreshFromModel(); });
  };
  progress_->connectModeHooks(h.modes);
  h.modes.showAviGuide = [this, ui] {
    ui->post([this] {
      guide_->setAviWording(true);
      setGuideTopic(3);
    });
  };
  h.modes.showFrame = currentFrame_->previewHook();
}

void CRozuziZiriMFCApp::connectMenu() {
  CMainFrame& f = *frame_;
  f.setCommand(kCmdOpen, [this] { onOpen(); });
  f.setCommand(kCmdClose, [this] {
    engine_.closeMovie();
    frame_->clearToWhite();  // the closed movie's last picture goes with it
    frame_->setWindowTitle(QStringLiteral("Untitled"));
  });
  f.setCommand(kCmdSaveAs, [this] { onSaveAs(); });
  f.setCommand(kCmdExport, [this] { onExport(); });
  f.setCommand(kCmdExit, [this] { frame_->close(); });
  f.setOnClose([this] { onMainWindowClosing(); });
  f.setCommand(kCmdViewOptions, [this] { dialogs_.options->showOptionsDialog(); });
  f.setCommand(kCmdStartProcess, [this] { onStartProcess(); });
  f.setCommand(kCmdBatch, [this] {
    batch_->showBatchWindow();
    setGuideTopic(6);
  });
  f.setCommand(kCmdActualSize, [this] { frame_->view().setZoom(ViewZoom::ActualSize); });
  f.setCommand(kCmdFit, [this] { frame_->view().setZoom(ViewZoom::Fit); });
  f.setCommand(kCmdAbout, [this] { onAbout(); });
  f.setCommand(kCmdGuide, [this] { guide_->show(); });
  // The player keys ask the player what the player controls ask; the first frame is the
  // slider's start, shown on the bar as a move of its own would be.
  f.setPlayerCommand(PlayerKey::PlayPause, [this] { viewer_->player().playPause(); });
  f.setPlayerCommand(PlayerKey::StepBack, [this] { viewer_->player().stepBack(); });
  f.setPlayerCommand(PlayerKey::StepForward, [this] { viewer_->player().stepForward(); });
  f.setPlayerCommand(PlayerKey::FirstFrame, [this] {
    if (viewer_->player().mode() == PlayerMode::None) return;
    if (CControlDialog* bar = viewer_->controlBar()) bar->setSliderPosition(0);
    viewer_->player().sliderMoved(0);
  });
  f.setPlayerCommand(PlayerKey::LastFrame, [this] { viewer_->player().stepToLastFrame(); });
  guide_->setOnCloseGuide([this] {
    if (guide_->dontShow()) saveOptionsFromGuide();
  });
  f.setFilesDropped([this](const std::vector<std::string>& paths) {
    for (const std::string& path : paths) openDocument(path);
  });
  batch_->setOnJobStarted([this] { timer_->startIfJobStarted(); });
}

void CRozuziZiriMFCApp::connectDialogs() {
  for (COptionsDlg* dialog : {dialogs_.options.get(), dialogs_.advanced.get(),
                              dialogs_.edit24p.get()}) {
    QObject::connect(dialog, &COptionsDlg::guideTopic, frame_.get(),
                     [this](int topic) { setGuideTopic(topic); });
    QObject::connect(dialog, &COptionsDlg::optionsCommitted, frame_.get(), [this](bool save) {
      // Only a file that already exists is written; the guide creates it.
      if (save && optionsFile_.isOpen()) optionsFile_.save(engine_.options());
    });
  }
  QObject::connect(dialogs_.options.get(), &COptionsDlg::startRequested, frame_.get(), [this] {
    if (startFromOptionsDialog(engine_)) timer_->startIfJobStarted();
  });
}

bool CRozuziZiriMFCApp::initInstance(const std::vector<std::string>& args) {
  // The movie toolbox stand-in needs no start-up call and has no version to check; the codec
  // libraries are linked into the program, so they are there when it runs at all.
  const bool fileNamed = !args.empty();
  if (fileNamed) {
    if (!openDocument(args.front())) return false;
  } else if (!setup_.programFolder.empty()) {
    // The welcome picture beside the program, opened like any still; a missing one gives the
    // open's own message.
    const std::string welcome =
        (std::filesystem::path(setup_.programFolder) / "welcome.jpg").string();
    if (engine_.openMovie(welcome)) {
      engine_.controllerAction();
      viewer_->open(engine_.getMoviePath(), engine_.source(), false);
    }
  }
  initGuide();
  appInitialised_ = true;
  frame_->show();
  if (fileNamed) {
    setGuideTopic(1);
    dialogs_.options->showOptionsDialog();
  }
  return true;
}

void CRozuziZiriMFCApp::initGuide() {
  if (!optionsFile_.load(optionsPath_, engine_.options())) {
    guide_->setTopic(guideTopic_);
    guide_->show();
  }
}

bool CRozuziZiriMFCApp::openDocument(const std::string& path) {
  const bool opened = engine_.openMovie(path) != 0;
  if (opened) {
    if (engine_.source().sourceViaQuickTime) engine_.controllerAction();
    const JobState& job = engine_.job();
    viewer_->open(engine_.getMoviePath(), engine_.source(), job.jobBusy && job.batchMode);
    if (appInitialised_) {
      setGuideTopic(1);
      if (!batch_->batchWindowShown() && !engine_.job().openingResult) {
        dialogs_.options->showOptionsDialog();
      }
    }
  }
  engine_.job().openingResult = 0;
  return opened;
}

bool CRozuziZiriMFCApp::saveOptionsFromGuide() {
  // The per-user configuration folder and its "Quorvid" folder may not exist yet on a fresh
  // system; they are made before the file is created in them.
  if (!optionsFile_.isOpen()) {
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::path(optionsPath_).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
  }
  if (optionsFile_.saveFromGuide(optionsPath_, engine_.options())) return true;
  showMessage(kOptionsCreateFailedText);
  return false;
}

void CRozuziZiriMFCApp::setGuideTopic(int topic) {
  if (topic < 0 || topic > 36) return;
  guideTopic_ = topic;
  guide_->setTopic(topic);
}

void CRozuziZiriMFCApp::onOpen() {
  const QString path = setup_.chooseMovie(frame_.get());
  if (path.isEmpty()) return;
  openDocument(path.toStdString());
  setGuideTopic(1);
}

void CRozuziZiriMFCApp::onSaveAs() {
  const QString name = setup_.chooseSaveName(frame_.get(), engine_.source().sourceIsAvi != 0);
  if (name.isEmpty()) return;
  engine_.saveMovieAs(name.toStdString());
}

void CRozuziZiriMFCApp::onStartProcess() {
  if (batch_->batchWindowShown()) {
    showMessage(kTextPressStartBatch);
    return;
  }
  engine_.job().batchMode = 0;
  engine_.startProcessCommand();
  timer_->startIfJobStarted();
}

void CRozuziZiriMFCApp::onExport() {
  if (!engine_.movieOpen()) {
    showMessage(kTextNothingToExport);
    return;
  }
  const std::string path = engine_.getMoviePath();
  const SourceKind kind = engine_.source();
  if (kind.sourceIsAvi && kind.sourceViaQuickTime) {
    // The question stays for an extended DV-AVI, although this export has no length limit.
    AviSource probe;
    uint32_t frames = 0;
    int continuation = 0;
    const bool extended =
        probe.openAviSource(path, frames, continuation) == kAviOpenOk && continuation != 0;
    probe.closeAviSource();
    if (extended &&
        !setup_.askOkCancel(frame_.get(), QString::fromUtf8(kTextExportExtendedAvi.data(),
                                                            kTextExportExtendedAvi.size())))
      return;
  }
  setGuideTopic(4);
  PlayerMode mode = PlayerMode::None;
  std::string message;
  std::unique_ptr<PlaybackSource> source = openPlaybackSource(path, kind, mode, message);
  if (!source) {
    showMessage(message.empty() ? kTextCannotExport : std::string_view(message));
    return;
  }
  // Offered beside the movie, named after it; the format chosen gives the extension.
  const std::filesystem::path movie(path);
  const std::string suggested = (movie.parent_path() / (movie.stem().string() + " export.mp4")).string();
  CExportDlg dialog(std::move(source), suggested, frame_.get());
  dialog.exec();
  setGuideTopic(5);
}

void CRozuziZiriMFCApp::onAbout() {
  QMessageBox box(QMessageBox::Information, QStringLiteral("About Quorvid Kelvo"),
                  QString::fromUtf8(kAboutText.data(), kAboutText.size()), QMessageBox::Ok,
                  frame_.get());
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

}  // namespace kelvo
