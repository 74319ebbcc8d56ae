// The engine object: one per process, owned by the document (or by kelvo-cli). It owns every
// big record the job code works on (options, job state, source kind, frame store, the AVI
// source and the AVI output) and hands them by reference to the functions that use them. Its
// virtual operations are the document commands and the processing modes, in slot order; the
// ones that need a window do only what can be done without one, and tell the window through
// ShellHooks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "containers/avi/avi_reader.h"
#include "containers/avi/avi_writer.h"
#include "core/job_state.h"
#include "filters/cadence.h"
#include "filters/frame_store.h"
#include "modes/avi_movie_reader.h"
#include "modes/avi_movie_writer.h"
#include "modes/mxf_movie_reader.h"
#include "modes/mode_context.h"
#include "modes/mov_movie_reader.h"
#include "modes/mov_movie_writer.h"
#include "options/processing_options.h"
#include "platform/movie/movie_file.h"

namespace kelvo {

class JobControl;

// How a batch entry ended.
enum class EntryStatus {
  Pending,  // not ended yet (or never reached)
  Done,     // its output was made and renamed
  Refused,  // skipped without an error (a refusal notice, a path too long, no frames)
  Failed,   // an error was shown for it
  Aborted,  // the stop request ended it
};

// How one batch entry ended, for front ends that report per file (kelvo-cli).
struct EntryOutcome {
  size_t index = 0;                           // position in the job's entry list, from 0
  std::string sourcePath;                     // the entry as given
  std::string targetPath;                     // the renamed output; empty when none was produced
  bool produced = false;                      // the output was made and renamed to targetPath
  // The naming rule's name when it was taken and targetPath is another; else empty.
  std::string takenName;
  EntryStatus status = EntryStatus::Pending;  // set when the entry ends
  uint32_t framesWritten = 0;  // frames of the output it left (done or aborted), else 0
};

// What the engine asks of the window around it. Every member may be left empty (kelvo-cli).
struct ShellHooks {
  std::function<bool()> optionsDialogOpen;      // the Process Options dialog is shown
  std::function<bool()> advancedDialogOpen;     // Advanced Options is shown
  std::function<bool()> editing24pDialogOpen;   // 24P Editing Options is shown
  std::function<bool()> batchWindowShown;       // the batch window is shown
  std::function<void()> batchListChanged;       // the batch list text changed; refresh the window
  std::function<void(bool)> enableProcessMenu;  // grey (false) or enable (true) the Process menu
  std::function<void()> hideOptionsAndBatch;    // hide the options dialog and the batch window
  std::function<void(const std::string&)> openDocument;  // open a job's result as the document
  std::function<void(int)> setGuideTopic;                // show guide topic 0..36
  std::function<void()> clearWindowToWhite;  // paint the main window's client area white
  std::function<void(const std::string&)> setWindowTitle;  // the main window's title
  std::function<void()> stopPlayback;        // stop any playback (viewer and MPEG-2 player)
  std::function<void()> turnOff24pInDialog;  // the 24P dialog's copy of the 24P edit options
  // The standard image-compression settings dialog (movie output): settings holds the choice the
  // driver proposes and receives the user's. False when the user cancelled. Any thread; the call
  // returns once the dialog has closed. Empty: the settings are taken as proposed (kelvo-cli,
  // which names them with --compressor).
  std::function<bool(StandardCompressionSettings& settings)> chooseStandardCompression;
  // The compressor chooser of AVI output ("User selects compression"), the same way.
  std::function<bool(UserCompressor& compressor)> chooseAviCompressor;
  // A batch entry begins (status Pending) and ends (status set), on the worker thread; every
  // message of the entry comes between the two.
  std::function<void(const EntryOutcome&)> entryStarted;
  std::function<void(const EntryOutcome&)> entryEnded;
  ModeHooks modes;                           // progress and preview calls of the mode loops
};

// A rectangle in screen pixels.
struct ScreenRect {
  int left = 0, top = 0, right = 0, bottom = 0;  // edges
};

// The records the engine owns; one instance each per process.
struct EngineRecords {
  ProcessingOptions options;  // committed processing options
  JobState job;               // the running job's flags and values
  SourceKind source;          // kind of the open movie
  FrameStore frames;          // frame store and side buffers
  AviSource avi;              // the one AVI source
  AviWriter writer;           // the one AVI output
  AviMovieReader aviReader{avi};     // the AVI source as the modes read it
  AviMovieWriter aviWriter{writer};  // the AVI output as the modes write it
  MxfMovieReader mxfReader;          // the one MXF clip, with its audio files
  MovMovieReader movReader;   // QuickTime movies and DV streams as the modes read them
  MovMovieWriter movWriter;   // the QuickTime output as the modes write it
  UserCompressor compressor;  // the compressor chosen for AVI output
  // The compression chosen for QuickTime output ("User selects compression"), and whether the
  // user named it (kelvo-cli --compressor); without a name the output's own codec type is used.
  StandardCompressionSettings movieCompression;
  bool movieCompressionNamed = false;
  bool compressionNoticeShown = false;  // the notice about the codec used was shown this run
  CadenceState cadence;       // the pulldown detector's statistics, cleared for every entry
};

// Text of the engine's window title.
inline constexpr const char* kEngineTitleText = "Quorvid Kelvo";

class CQuickTime {
 public:
  CQuickTime();
  virtual ~CQuickTime();
  CQuickTime(const CQuickTime&) = delete;
  CQuickTime& operator=(const CQuickTime&) = delete;

  // Slot 0: opens a source of any kind and sets the source-kind flags. 1 on success.
  virtual int openMovie(const std::string& path);
  // Slot 1: movie-controller action for sources opened through the movie toolbox.
  virtual void controllerAction();
  // Slot 2: stops playback, closes the readers, clears the path, updates the title.
  virtual void closeMovie();
  // Slot 3: an empty movie titled "Untitled".
  virtual void newMovie();
  // Slot 4: puts the open movie under newName, adding ".avi" or ".mov" when missing, then opens
  // it there. A job's unsaved result ("newmovie.*") is moved; any other movie is copied, so the
  // user's file stays where it was. The file dialog is the window's; this is what follows it.
  // 1 on success.
  virtual int saveMovieAs(const std::string& newName);
  // Slot 5: export through the platform's movie export (not available without a window).
  virtual void exportMovie();
  // Slot 6: passes a window message to the movie controller; 1 when it took it.
  virtual int isControllerEvent(const void* message);
  // Slot 7: binds the movie to its window.
  virtual void attachWindow();
  // Slot 8: gives the movie controller idle time.
  virtual void controllerIdle();
  // Slot 9: creates the movie controller for the open movie.
  virtual void createController();
  // Slot 10: the "Start Process" menu command.
  virtual void startProcessCommand();
  // Slot 11: the per-file processing driver (QuickTime output and the 24P modes).
  // Returns 1 when the output was made, 0 when it was not (a failure, a refusal, no frames).
  virtual int processMovie();
  // Slot 12: AVI source to AVI output without 24P options. Returns 1 when the output was made.
  virtual int convertAviToAvi();
  // Slot 13: output track set-up and mode choice.
  virtual int makeVideoTrack();
  // Slot 14: frame loop of convertAviToAvi.
  virtual int processAviFrames(int height, int width);
  // Slot 15: progressive conversion loop.
  virtual int processFrames();
  // Slot 16: copies the sound track unchanged.
  virtual int copySoundTrack();
  // Slot 17: creates the output sound track.
  virtual int beginSoundTrack();
  // Slot 18: finishes the output sound track.
  virtual int endSoundTrack();
  // Slot 19: pulldown removal and insertion, 60i to 24P.
  virtual int processPulldown();
  // Slot 20: kept so the later slots keep their places; nothing calls it.
  virtual void unusedSlot20();
  // Slot 21: 24P film motion.
  virtual int processFilmMotion();
  // Slot 22: window title from the title text and the movie name, joined by " - ".
  virtual void updateTitle();
  // Slot 23: the movie path after its last "\" or "/".
  virtual std::string getMovieFileName() const;
  // Slot 24: the title text (empty when there is none).
  virtual std::string getTitleText() const;
  // Slot 25: a zero-terminated string, in place, to a length-prefixed one (at most 255 bytes).
  virtual void cToPascal(char* text) const;
  // Slot 26: the reverse of slot 25.
  virtual void pascalToC(char* text) const;
  // Slot 27: window width minus client width (0 without a window).
  virtual int frameWidthExtra() const;
  // Slot 28: window height minus client height minus the caption height (0 without a window).
  virtual int frameHeightExtra() const;
  // Slot 29: caption height when the window has a caption, else 0.
  virtual int captionHeight() const;
  // Slot 30: the desktop rectangle moved to the origin (empty without a display).
  virtual ScreenRect getScreenRect() const;
  // Slot 31: the open movie (the engine's view of it; null when the open source was not opened
  // through the movie toolbox).
  virtual const void* getMovie() const;
  // Slot 32: the movie path.
  virtual std::string getMoviePath() const;

  // The records, passed by reference to everything that works on them.
  EngineRecords& records() { return *records_; }
  ProcessingOptions& options() { return records_->options; }
  JobState& job() { return records_->job; }
  SourceKind& source() { return records_->source; }

  // Window calls; set by the front end before any job starts.
  ShellHooks& hooks() { return hooks_; }

  // The batch window's text: source paths separated by CR LF (at most kBatchListCapacity bytes).
  std::string& batchList() { return batchList_; }
  // Sources that later batches of the same run will take (a front end that splits a long list
  // into batches of kMaxBatchEntries); no output of this batch may replace one of them.
  std::vector<std::string>& laterSources() { return laterSources_; }
  // Outputs that earlier batches of the same run made; no entry of this batch is given one of
  // their names again (app/output_name.h).
  std::vector<std::string>& earlierOutputs() { return earlierOutputs_; }
  // The source directory: the movie path up to and including its last separator.
  const std::string& sourceDirectory() const { return sourceDirectory_; }
  // A movie is open.
  bool movieOpen() const { return movieOpen_; }
  // The base path of the current entry's outputs (folder and name without extension).
  const std::string& outputBasePath() const { return outputBasePath_; }
  void setOutputBasePath(std::string base) { outputBasePath_ = std::move(base); }
  // The file the current entry's operation writes: a batch's work file, or a single job's
  // "newmovie.avi"/"newmovie.mov". The operations write here and nowhere else.
  const std::string& workPath() const { return workPath_; }
  void setWorkPath(std::string path) { workPath_ = std::move(path); }

  // Outcome of each entry of the last job, in order.
  std::vector<EntryOutcome>& outcomes() { return outcomes_; }
  // The job control (worker thread and timer state).
  JobControl& jobControl() { return *control_; }

  // The records a mode works on, with the current entry's output and its tape name, reading
  // through reader and writing through writer (both the engine's own).
  ModeContext modeContext(MovieReader& reader, MovieWriter& writer);

  // The movie toolbox's version, as its version query reports it in the upper 16 bits.
  static constexpr int kToolboxVersion = 0x0700;

 protected:
  // Opens path through the movie toolbox (QuickTime movies, stills, DV streams, DV-AVI for its
  // sample description). The AVI reader has checked a DV-AVI already. 1 when the movie was made.
  virtual int openThroughToolbox(const std::string& path);
  // Sets the path, the source directory and the open flag as a successful open leaves them.
  void setMoviePath(const std::string& path);
  void markMovieOpen() { movieOpen_ = true; }

 private:
  // The readers openMovie picks from (app/open_movie.cpp).
  friend struct MovieOpeners;

  // The records an AVI mode works on.
  ModeContext aviModeContext();

  std::unique_ptr<EngineRecords> records_;
  std::unique_ptr<Movie> toolboxMovie_;  // the open movie's toolbox view (movies, stills, DV)
  std::unique_ptr<JobControl> control_;
  ShellHooks hooks_;
  std::string moviePath_;
  std::string sourceDirectory_;
  std::string outputBasePath_;
  std::string workPath_;
  std::string batchList_;
  std::vector<std::string> laterSources_;
  std::vector<std::string> earlierOutputs_;
  std::vector<EntryOutcome> outcomes_;
  bool movieOpen_ = false;
};

// The one engine of the process (set while one exists), for code that cannot be handed it.
CQuickTime* currentEngine();

// Most bytes of the batch list text.
inline constexpr size_t kBatchListCapacity = 25600;

}  // namespace kelvo
