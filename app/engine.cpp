#include "app/engine.h"

#include <atomic>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "app/batch_paths.h"
#include "app/job_control.h"
#include "app/job_texts.h"
#include "app/mpeg2_movie.h"
#include "app/process_movie.h"
#include "app/work_file.h"
#include "core/messages.h"
#include "modes/convert_avi.h"

namespace kelvo {
namespace {

std::atomic<CQuickTime*> g_engine{nullptr};

// text ends with suffix, letters compared without regard to case.
bool endsWithNoCase(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  text = text.substr(text.size() - suffix.size());
  for (size_t i = 0; i < suffix.size(); ++i) {
    char a = text[i], b = suffix[i];
    if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 'a' + 'A');
    if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 'a' + 'A');
    if (a != b) return false;
  }
  return true;
}

}  // namespace

CQuickTime* currentEngine() { return g_engine.load(); }

CQuickTime::CQuickTime()
    : records_(std::make_unique<EngineRecords>()), control_(std::make_unique<JobControl>()) {
  bindMessageJobState(&records_->job);
  g_engine.store(this);
}

CQuickTime::~CQuickTime() {
  control_->joinWorker();
  CQuickTime* self = this;
  if (g_engine.compare_exchange_strong(self, nullptr)) bindMessageJobState(nullptr);
}

void CQuickTime::setMoviePath(const std::string& path) {
  moviePath_ = path.substr(0, kMaxEntryPathChars);
  sourceDirectory_ = folderOf(moviePath_);
}

void CQuickTime::controllerAction() {}

void CQuickTime::closeMovie() {
  if (hooks_.stopPlayback) hooks_.stopPlayback();
  records_->avi.closeAviSource();
  records_->mxfReader.close();
  toolboxMovie_.reset();
  if (records_->source.sourceIsMpeg2) closeMpeg2Movie();
  movieOpen_ = false;
  moviePath_.clear();
  updateTitle();
}

void CQuickTime::newMovie() {
  closeMovie();
  if (hooks_.setWindowTitle) hooks_.setWindowTitle("Untitled");
}

int CQuickTime::saveMovieAs(const std::string& chosenName) {
  if (chosenName.empty()) return 0;
  std::string newName = chosenName;
  const bool avi = records_->source.sourceIsAvi != 0;
  if (avi ? !endsWithNoCase(newName, ".avi") : !endsWithNoCase(newName, ".mov")) {
    newName += avi ? ".avi" : ".mov";
  }
  const std::string oldName = moviePath_;
  closeMovie();
  // A different spelling of the same file is not a different name: deleting "it" first would
  // delete the movie itself.
  const bool same = newName == oldName || sameFile(oldName, newName);
  // A job's unsaved result is moved to its name: left where it is, the next job would write over
  // it. Any other movie is the user's own file, which stays where it is: it is copied.
  const bool move = isUnsavedResultName(fileNameOf(oldName));
  // One rename replaces a file at the new name: deleting it first would lose it when the move
  // or copy then fails.
  int error = 0;
  if (!same) error = move ? replaceFile(oldName, newName) : copyFileOver(oldName, newName);
  int result = 1;
  if (error != 0) {
    errorBox(move ? formatText(kTextRenameFailedFormat, oldName, newName)
                  : formatText(kTextCopyFailedFormat, oldName, newName, std::strerror(error)));
    openMovie(oldName);
    result = 0;
  } else {
    result = openMovie(newName);
  }
  if (hooks_.setGuideTopic) hooks_.setGuideTopic(5);
  return result;
}

void CQuickTime::exportMovie() {}

int CQuickTime::isControllerEvent(const void*) { return 0; }

void CQuickTime::attachWindow() {}

void CQuickTime::controllerIdle() {}

void CQuickTime::createController() {}

void CQuickTime::startProcessCommand() {
  if (hooks_.optionsDialogOpen && hooks_.optionsDialogOpen()) {
    showMessage(kTextOkOrCancelProcessOptions);
  } else if (hooks_.advancedDialogOpen && hooks_.advancedDialogOpen()) {
    showMessage(kTextOkOrCancelAdvanced);
  } else if (hooks_.editing24pDialogOpen && hooks_.editing24pDialogOpen()) {
    showMessage(kTextOkOrCancel24p);
  } else {
    startJob(*this);
  }
}

int CQuickTime::processMovie() { return runProcessMovie(*this); }

ModeContext CQuickTime::modeContext(MovieReader& reader, MovieWriter& writer) {
  EngineRecords& r = *records_;
  return ModeContext{r.options,   r.job,      r.source,
                     r.frames,    reader,     writer,
                     moviePath_,  sourceDirectory_,
                     workPath_,   tapeNameFor(workPath_),
                     r.compressor, r.movieCompression, AviOutputSetup{}, hooks_.modes, ModeSound{}};
}

ModeContext CQuickTime::aviModeContext() {
  return modeContext(records_->aviReader, records_->aviWriter);
}

int CQuickTime::convertAviToAvi() {
  // An unsaved result is not processed again: it would be the file the job writes.
  if (isUnsavedResultName(getMovieFileName())) {
    errorBox(kTextNewmovieMustBeRenamed);
    return 0;
  }
  if (!chooseEntryAviCompressor(*this)) return 0;
  ModeContext ctx = aviModeContext();
  return ::kelvo::convertAviToAvi(ctx);
}

int CQuickTime::makeVideoTrack() {
  errorBox(kTextStepOutsideDriver);
  return 0;
}

int CQuickTime::processAviFrames(int height, int width) {
  ModeContext ctx = aviModeContext();
  return ::kelvo::processAviFrames(ctx, height, width);
}

int CQuickTime::processFrames() { return makeVideoTrack(); }
int CQuickTime::copySoundTrack() { return 1; }
int CQuickTime::beginSoundTrack() { return makeVideoTrack(); }
int CQuickTime::endSoundTrack() { return 1; }
int CQuickTime::processPulldown() { return makeVideoTrack(); }
void CQuickTime::unusedSlot20() {}
int CQuickTime::processFilmMotion() { return makeVideoTrack(); }

void CQuickTime::updateTitle() {
  if (!hooks_.setWindowTitle) return;
  std::string title = getTitleText();
  const std::string name = getMovieFileName();
  if (!name.empty()) title += (title.empty() ? "" : " - ") + name;
  hooks_.setWindowTitle(title);
}

std::string CQuickTime::getMovieFileName() const {
  const size_t sep = moviePath_.rfind('/');
  return sep == std::string::npos ? moviePath_ : moviePath_.substr(sep + 1);
}

std::string CQuickTime::getTitleText() const { return kEngineTitleText; }

void CQuickTime::cToPascal(char* text) const {
  size_t n = std::strlen(text);
  if (n > 255) n = 255;
  std::memmove(text + 1, text, n);
  text[0] = static_cast<char>(static_cast<unsigned char>(n));
}

void CQuickTime::pascalToC(char* text) const {
  const size_t n = static_cast<unsigned char>(text[0]);
  std::memmove(text, text + 1, n);
  text[n] = '\0';
}

int CQuickTime::frameWidthExtra() const { return 0; }
int CQuickTime::frameHeightExtra() const { return 0; }
int CQuickTime::captionHeight() const { return 0; }
ScreenRect CQuickTime::getScreenRect() const { return {}; }
const void* CQuickTime::getMovie() const { return toolboxMovie_.get(); }
std::string CQuickTime::getMoviePath() const { return moviePath_; }

}  // namespace kelvo
