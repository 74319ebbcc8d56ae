// CRozuziZiriMFCApp: the desktop application. It builds the main frame and the modeless windows
// once, connects the engine's window calls to them, runs the start-up steps and carries out the
// menu commands.
//
// The engine is the caller's (the program's main, or a test with a stand-in engine) and must
// outlive the application. Leaving the program (File > Exit, or closing the main window) stops
// a running job and waits for its worker with the event loop running, so the boxes its stop
// raises still show, then ends the event loop, whatever other windows are up. Destroying the
// application does the same stop and wait.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/dialogs/options_dialog.h"
#include "app/dialogs/options_dialog_model.h"
#include "app/shell/ui_mailbox.h"
#include "modes/mode_context.h"
#include "platform/movie/standard_compression.h"
#include "options/options_file.h"

class QWidget;

namespace kelvo {

class CQuickTime;
class CMainFrame;
class CProgressDlg;
class CBatchDlg;
class CJobTimer;
class GuiMessageSink;
class MovieViewer;
class CGuideDlg;
class CCurrentFrameWnd;
class EntryMessageSink;
class MessageSink;

// Export's messages: the question before an extended DV-AVI is exported, and two of ours.
inline constexpr std::string_view kTextExportExtendedAvi =
    "Exporting an Extended AVI\nWarning: only first 5 minutes can be exported\nUse "
    "File->SaveAs to save a full-length Extended AVI\nClick OK to proceed";
inline constexpr std::string_view kTextNothingToExport = "Open a movie first, then export it";
inline constexpr std::string_view kTextCannotExport = "Export cannot read this movie";
// The about box.
inline constexpr std::string_view kAboutText = "Quorvid Kelvo\nVersion 2.4.5";

struct AppSetup {
  std::string optionsPath;    // the options file; empty: the per-user "Quorvid/Kelvo.cfg"
  std::string programFolder;  // where "welcome.jpg" is looked for; empty: none
  bool showMessageBoxes = true;  // install the modal message boxes as the message sink
  int timerIntervalMs = 1000;    // the job timer's tick
  // The file dialogs: each returns the chosen path, or an empty text when cancelled. The
  // defaults are the platform's dialogs.
  std::function<QString(QWidget*)> chooseMovie;
  std::function<QString(QWidget*, bool aviSource)> chooseSaveName;
  // The compression dialogs: true with the choice written back on OK. The defaults are the
  // Qt dialogs of compression_dialogs.h.
  std::function<bool(QWidget*, StandardCompressionSettings&)> chooseStandardCompression;
  std::function<bool(QWidget*, UserCompressor&)> chooseAviCompressor;
  // The question before an extended DV-AVI is exported: true for OK. The default is a modal
  // box with OK and Cancel.
  std::function<bool(QWidget*, const QString& text)> askOkCancel;
};

class CRozuziZiriMFCApp {
 public:
  CRozuziZiriMFCApp(CQuickTime& engine, AppSetup setup);
  ~CRozuziZiriMFCApp();
  CRozuziZiriMFCApp(const CRozuziZiriMFCApp&) = delete;
  CRozuziZiriMFCApp& operator=(const CRozuziZiriMFCApp&) = delete;

  // Start-up with the program's arguments (without the program name): at most one movie to
  // open. Shows the main window. False when the named movie could not be opened; the program
  // then ends.
  bool initInstance(const std::vector<std::string>& args);

  // Opening a document: the engine's open, then the guide topic and, once initialised, the
  // process options dialog. False when the open failed.
  bool openDocument(const std::string& path);
  // "Close Guide" with " Don't show guide on startup" checked: creates the options file (and
  // its folder) when it is not open yet and writes the options. False when it could not.
  bool saveOptionsFromGuide();

  CMainFrame& mainFrame() { return *frame_; }
  CProgressDlg& progressDialog() { return *progress_; }
  CBatchDlg& batchWindow() { return *batch_; }
  OptionDialogSet& optionDialogs() { return dialogs_; }
  OptionsFile& optionsFile() { return optionsFile_; }
  CJobTimer& jobTimer() { return *timer_; }
  MovieViewer& viewer() { return *viewer_; }
  CGuideDlg& guide() { return *guide_; }
  CCurrentFrameWnd& currentFrameWindow() { return *currentFrame_; }
  const std::string& optionsPath() const { return optionsPath_; }
  bool appInitialised() const { return appInitialised_; }
  int guideTopic() const { return guideTopic_; }

 private:
  void connectEngine();
  void connectMenu();
  void connectDialogs();
  void setGuideTopic(int topic);
  void onOpen();
  void onSaveAs();
  void onStartProcess();
  void onAbout();
  void onExport();
  // The main window is closing: stops a running job, then ends the event loop.
  void onMainWindowClosing();
  // Stops a running job as the progress dialog's Stop does and waits until its worker has ended.
  void stopJobAndWait();
  // Start-up step 6's last window: the guide loads the options file, or shows itself.
  void initGuide();

  CQuickTime& engine_;
  AppSetup setup_;
  UiMailbox mailbox_;  // the engine's window calls made on the worker
  std::string optionsPath_;
  OptionsFile optionsFile_;
  OptionDialogsModel model_;
  std::unique_ptr<GuiMessageSink> sink_;
  // Names the batch entry in its messages and keeps the entries that made no output; it wraps
  // sink_, or without one the sink that was installed before the application.
  std::unique_ptr<EntryMessageSink> entrySink_;
  MessageSink* previousSink_ = nullptr;
  std::unique_ptr<CMainFrame> frame_;
  std::unique_ptr<MovieViewer> viewer_;
  OptionDialogSet dialogs_;
  std::unique_ptr<CProgressDlg> progress_;
  std::unique_ptr<CBatchDlg> batch_;
  std::unique_ptr<CJobTimer> timer_;
  std::unique_ptr<CGuideDlg> guide_;
  std::unique_ptr<CCurrentFrameWnd> currentFrame_;
  bool appInitialised_ = false;
  int guideTopic_ = 0;
};

}  // namespace kelvo
