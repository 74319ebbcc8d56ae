// Opening and closing MPEG-2 sources.
#include "app/mpeg2_movie.h"

#include "app/engine.h"
#include "core/messages.h"

namespace kelvo {

Mpeg2Worker& mpeg2Worker() {
  static Mpeg2Worker worker;
  return worker;
}

namespace {
Mpeg2OpenWait& openWait() {
  static Mpeg2OpenWait wait;
  return wait;
}
}  // namespace

void setMpeg2OpenWait(Mpeg2OpenWait wait) { openWait() = std::move(wait); }

int openMpeg2Movie(CQuickTime& engine, const std::string& path) {
  EngineRecords& r = engine.records();
  Mpeg2Worker& worker = mpeg2Worker();
  worker.setConsumer(nullptr);
  if (!worker.openSource(path, r.options.yuvProcessing)) return 0;
  // The first run tells what the stream is; the job checks need its rate.
  if (const Mpeg2OpenWait& wait = openWait()) wait([&worker] { return !worker.running(); });
  worker.join();
  if (!worker.headerParsed()) {
    errorBox("Cannot open " + engine.getMovieFileName() + ": no MPEG-2 video sequence was found");
    worker.closeSource();
    return 0;
  }
  const Mpeg2SequenceInfo& s = worker.sequence();
  if (s.frameRateDen > 0)
    r.job.roundedFrameRate = (s.frameRateNum + s.frameRateDen / 2) / s.frameRateDen;
  return 1;
}

void closeMpeg2Movie() { mpeg2Worker().closeSource(); }

}  // namespace kelvo
