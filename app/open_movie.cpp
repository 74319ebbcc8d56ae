// Opening a source: the empty path, the batch window's collection, then the first reader of a
// table whose probe takes the file. Each entry is a probe (the name's extension, or the kind
// its first bytes show) and an open; the kinds not read yet have entries that say so.
#include <cstdint>
#include <memory>
#include <string>

#include "app/engine.h"
#include "app/job_texts.h"
#include "app/mpeg2_movie.h"
#include "app/type2_conversion.h"
#include "core/messages.h"
#include "core/result_codes.h"
#include "platform/movie/movie_file.h"

namespace kelvo {
namespace {

bool endsWithNoCase(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  text = text.substr(text.size() - suffix.size());
  for (size_t i = 0; i < suffix.size(); ++i) {
    char a = text[i];
    if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 'a' + 'A');
    if (a != suffix[i]) return false;
  }
  return true;
}

// The stream rate rounded to the nearest whole frame rate; 0 without a scale.
int roundedRate(uint32_t rate, uint32_t scale) {
  if (scale == 0) return 0;
  return static_cast<int>((static_cast<uint64_t>(rate) + scale / 2) / scale);
}

// What the probes look at: the path, and the container kind its first bytes show, read once
// when a probe first asks for it.
struct MovieProbe {
  const std::string& path;
  int kind = -1;
  int containerKind() {
    if (kind < 0) kind = probeContainerKind(path);
    return kind;
  }
};

}  // namespace

// The open steps of the table, with the engine's own access.
struct MovieOpeners {
  // Ends a failed open: the window goes white and the engine holds no movie.
  static int fail(CQuickTime& e) {
    if (e.hooks().clearWindowToWhite) e.hooks().clearWindowToWhite();
    e.setMoviePath(std::string());
    e.updateTitle();
    return 0;
  }

  // AVI files: our own reader checks the file; DV-AVI goes on to the toolbox view, any other
  // codec is decoded by the modes.
  static int openAvi(CQuickTime& e, const std::string& path) {
    EngineRecords& r = e.records();
    r.job.stopRequest = 0;
    r.job.pauseRequest = 0;
    uint32_t frameCount = 0;
    int continuation = 0;
    const int rc = r.avi.openAviSource(path, frameCount, continuation);
    if (rc != kAviOpenOk) {
      errorBox(aviErrorMessage(rc));
      r.avi.closeAviSource();
      return fail(e);
    }
    const int rate = roundedRate(r.avi.rate(), r.avi.scale());
    if (r.avi.isInterleavedDv()) {
      noticeBox(kTextType1Avi);
      // The refusal above names a helper this system ships as a command of its own.
      noticeBox(type1HelperNotice(path));
      r.source.sourceIsType1Avi = 1;
      r.avi.closeAviSource();
      e.setMoviePath(std::string());
      return 0;
    }
    r.avi.closeAviSource();
    r.source.sourceIsAvi = 1;
    if (rate > 0) r.job.roundedFrameRate = rate;
    if (r.avi.isDv()) {
      r.source.sourceViaQuickTime = 1;
      if (continuation && CQuickTime::kToolboxVersion < 0x0600) noticeBox(kTextExtendedAvi);
      return e.openThroughToolbox(path);
    }
    r.source.sourceExternalDecode = 1;
    r.source.sourceIsUncompressedAvi = r.avi.isUncompressed() ? 1 : 0;
    e.markMovieOpen();
    e.updateTitle();
    return 1;
  }

  // DV streams and QuickTime movies and stills: the movie toolbox.
  static int openThroughToolbox(CQuickTime& e, const std::string& path) {
    e.source().sourceViaQuickTime = 1;
    return e.openThroughToolbox(path);
  }

  // P2 MXF clips: our own MXF reader opens the video file and sets up its decoder; a refused
  // clip has had its message.
  static int openMxfClip(CQuickTime& e, const std::string& path) {
    EngineRecords& r = e.records();
    r.source.sourceIsMxf = 1;
    r.source.sourceExternalDecode = 1;
    if (!r.mxfReader.open(path).empty()) {
      e.source().clear();
      return fail(e);
    }
    r.job.roundedFrameRate = r.mxfReader.source().framesPerSecond;
    e.markMovieOpen();
    e.updateTitle();
    return 1;
  }

  // A file that cannot be read at all (or is too short to say what it is).
  static int refuseUnreadable(CQuickTime& e, const std::string& path) {
    if (path.find("welcome.jpg") != std::string::npos) {
      errorBox(kTextWelcomeMissing);
    } else {
      errorBox(formatText(kTextCouldNotOpenFormat, path));
    }
    return fail(e);
  }

  // Everything else is taken for an MPEG-2 program or transport stream.
  static int openMpeg2(CQuickTime& e, const std::string& path) {
    e.records().job.stopRequest = 0;
    e.records().job.pauseRequest = 0;
    if (!openMpeg2Movie(e, path)) return fail(e);
    e.source().sourceIsMpeg2 = 1;
    e.markMovieOpen();
    e.updateTitle();
    return 1;
  }
};

namespace {

// One reader of the table.
struct MovieOpener {
  const char* kind;                                  // what it reads
  bool (*probe)(MovieProbe& file);                   // it takes the file
  int (*open)(CQuickTime& engine, const std::string& path);  // 1 when the movie is open
};

// Tried in order; the last takes whatever is left.
constexpr MovieOpener kMovieOpeners[] = {
    {"AVI", [](MovieProbe& f) { return endsWithNoCase(f.path, "AVI"); }, &MovieOpeners::openAvi},
    {"DV stream", [](MovieProbe& f) { return endsWithNoCase(f.path, "DV"); },
     &MovieOpeners::openThroughToolbox},
    {"MXF", [](MovieProbe& f) { return endsWithNoCase(f.path, "MXF"); }, &MovieOpeners::openMxfClip},
    {"QuickTime", [](MovieProbe& f) { return f.containerKind() == kContainerQuickTime; },
     &MovieOpeners::openThroughToolbox},
    {"unreadable", [](MovieProbe& f) { return f.containerKind() == kContainerUnreadable; },
     &MovieOpeners::refuseUnreadable},
    {"MPEG-2", [](MovieProbe&) { return true; }, &MovieOpeners::openMpeg2},
};

}  // namespace

int CQuickTime::openMovie(const std::string& path) {
  EngineRecords& r = records();
  if (path.empty()) {
    errorBox(kTextEmptyPath);
    return 0;
  }
  closeMovie();
  setMoviePath(path);
  r.source.clear();

  if (hooks().batchWindowShown && hooks().batchWindowShown() && !r.job.batchMode) {
    // Collected for the batch instead of opened; a full list takes no more.
    if (batchList().size() + path.size() + 2 <= kBatchListCapacity) {
      batchList() += path;
      batchList() += "\r\n";
    }
    if (hooks().batchListChanged) hooks().batchListChanged();
    return 1;
  }

  MovieProbe file{path};
  for (const MovieOpener& opener : kMovieOpeners)
    if (opener.probe(file)) return opener.open(*this, path);
  return MovieOpeners::fail(*this);
}

int CQuickTime::openThroughToolbox(const std::string& path) {
  if (hooks().stopPlayback) hooks().stopPlayback();
  if (source().sourceIsAvi) {
    // A DV-AVI: the AVI reader has checked it (and set the frame rate) and delivers its frames;
    // the toolbox view is used only for the display, which this build does not have.
    markMovieOpen();
    attachWindow();
    updateTitle();
    return 1;
  }
  std::unique_ptr<Movie> movie;
  const int rc = Movie::OpenMovie(path, movie);
  if (rc != kNoErr) {
    // A file that cannot be opened at all, or one the toolbox cannot make a movie from.
    errorBox(rc == kErrFile ? kTextOpenMovieFileError : kTextNewMovieFromFileError);
    source().clear();
    setMoviePath(std::string());
    updateTitle();
    return 0;
  }
  toolboxMovie_ = std::move(movie);
  createController();
  markMovieOpen();
  // Whole frames per second from the first two pictures' times; a still has no second one.
  const Media* video = toolboxMovie_->GetMovieIndTrackType(MediaType::Video);
  const int rate = video && video->sampleCount() > 1 ? toolboxMovie_->roundedFrameRate() : 0;
  if (rate > 0) records().job.roundedFrameRate = rate;
  attachWindow();
  updateTitle();
  return 1;
}

}  // namespace kelvo
