// Opening a source: the empty path, the batch window's collection, AVI files through our own
// reader, and the probe that sends every other file to the reader that fits it.
#include <cstdint>
#include <string>

#include "app/engine.h"
#include "app/job_texts.h"
#include "app/type2_conversion.h"
#include "core/messages.h"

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

  auto fail = [&] {
    if (hooks().clearWindowToWhite) hooks().clearWindowToWhite();
    setMoviePath(std::string());
    updateTitle();
    return 0;
  };

  if (endsWithNoCase(path, "AVI")) {
    r.job.stopRequest = 0;
    r.job.pauseRequest = 0;
    uint32_t frameCount = 0;
    int continuation = 0;
    const int rc = r.avi.openAviSource(path, frameCount, continuation);
    if (rc != kAviOpenOk) {
      errorBox(aviErrorMessage(rc));
      r.avi.closeAviSource();
      return fail();
    }
    const int rate = roundedRate(r.avi.rate(), r.avi.scale());
    if (r.avi.isInterleavedDv()) {
      noticeBox(kTextType1Avi);
      // The refusal above names a helper this system ships as a command of its own.
      noticeBox(type1HelperNotice(path));
      r.source.sourceIsType1Avi = 1;
      r.avi.closeAviSource();
      setMoviePath(std::string());
      return 0;
    }
    r.avi.closeAviSource();
    r.source.sourceIsAvi = 1;
    if (rate > 0) r.job.roundedFrameRate = rate;
    if (r.avi.isDv()) {
      r.source.sourceViaQuickTime = 1;
      if (continuation && kToolboxVersion < 0x0600) noticeBox(kTextExtendedAvi);
      return openThroughToolbox(path);
    }
    r.source.sourceExternalDecode = 1;
    r.source.sourceIsUncompressedAvi = r.avi.isUncompressed() ? 1 : 0;
    markMovieOpen();
    updateTitle();
    return 1;
  }

  const std::string name = getMovieFileName();
  if (endsWithNoCase(path, "DV")) {
    r.source.sourceViaQuickTime = 1;
    return openThroughToolbox(path);
  }
  if (endsWithNoCase(path, "MXF")) {
    errorBox("Cannot open " + name + ": MXF files are not supported yet");
    r.source.clear();
    return fail();
  }
  switch (probeContainerKind(path)) {
    case kContainerQuickTime:
      r.source.sourceViaQuickTime = 1;
      return openThroughToolbox(path);
    case kContainerUnreadable:
      if (path.find("welcome.jpg") != std::string::npos) {
        errorBox(kTextWelcomeMissing);
      } else {
        errorBox(formatText(kTextCouldNotOpenFormat, path));
      }
      return fail();
    default:
      errorBox("Cannot open " + name + ": MPEG-2 streams are not supported yet");
      return fail();
  }
}

int CQuickTime::openThroughToolbox(const std::string& path) {
  if (hooks().stopPlayback) hooks().stopPlayback();
  if (source().sourceIsAvi) {
    // A DV-AVI: the AVI reader has checked it and delivers its frames; the toolbox view is used
    // only for the display, which this build does not have.
    markMovieOpen();
    updateTitle();
    return 1;
  }
  const std::string name = getMovieFileName();
  if (endsWithNoCase(path, "DV")) {
    errorBox("Cannot open " + name + ": DV stream files are not supported yet");
  } else {
    errorBox("Cannot open " + name + ": QuickTime movies and still images are not supported yet");
  }
  source().clear();
  if (hooks().clearWindowToWhite) hooks().clearWindowToWhite();
  setMoviePath(std::string());
  updateTitle();
  return 0;
}

}  // namespace kelvo
