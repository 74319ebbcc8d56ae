// kelvo-pulldown-job: one 24P edit of a DV-AVI into a DV-AVI, through the same loop kelvo-cli
// runs, for timing the loop on its own (bench/pulldown_compare.sh).
//
//   kelvo-pulldown-job remove32|remove2332|convert60i|add32|add2332 IN.avi OUT.avi
#include <cstdio>
#include <cstring>
#include <string>

#include "containers/avi/avi_reader.h"
#include "containers/avi/avi_writer.h"
#include "core/job_state.h"
#include "core/messages.h"
#include "filters/frame_store.h"
#include "modes/avi_movie_reader.h"
#include "modes/avi_movie_writer.h"
#include "modes/mode_context.h"
#include "modes/process_pulldown.h"
#include "options/processing_options.h"
#include "platform/movie/image_codec.h"

using namespace kelvo;

namespace {

struct PrintSink : MessageSink {
  void showError(std::string_view text) override { std::fprintf(stderr, "error: %.*s\n", int(text.size()), text.data()); }
  void showNotice(std::string_view text, bool) override {
    std::fprintf(stderr, "notice: %.*s\n", int(text.size()), text.data());
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s remove32|remove2332|convert60i|add32|add2332 IN.avi OUT.avi\n", argv[0]);
    return 2;
  }
  const std::string mode = argv[1];
  ProcessingOptions options;
  JobState job;
  SourceKind source;
  FrameStore frames;
  AviSource avi;
  AviWriter aviWriter;
  AviMovieReader reader(avi);
  AviMovieWriter writer(aviWriter);
  PrintSink sink;
  installMessageSink(&sink);
  bindMessageJobState(&job);

  options.output23976 = 1;
  bool insertion = false;
  if (mode == "remove32") options.remove32 = 1;
  else if (mode == "remove2332") options.remove2332 = 1;
  else if (mode == "convert60i") options.convert60iTo24p = 1;
  else if (mode == "add32") options.add32 = 1, insertion = true;
  else if (mode == "add2332") options.add2332 = 1, insertion = true;
  else return 2;

  const std::string refusal = reader.open(argv[2]);
  if (!refusal.empty() || !reader.check(false).empty()) {
    std::fprintf(stderr, "cannot open %s\n", argv[2]);
    return 1;
  }
  if (!allocateFrameStores(frames)) return 1;
  const MovieFormat& format = reader.format();
  source.sourceIsAvi = 1;
  job.outputIsAvi = 1;
  job.outputTimeScale = 2997;
  job.outputFrameDuration = insertion ? 100 : 125;

  MovieOutputSpec spec;
  spec.form = MovieOutputForm::Dv;
  spec.width = format.width;
  spec.height = format.height;
  spec.rate = static_cast<uint32_t>(job.outputTimeScale);
  spec.scale = static_cast<uint32_t>(job.outputFrameDuration);
  spec.frameCount = static_cast<uint32_t>(insertion ? reader.frameCount() * 5 / 4 : reader.frameCount() * 4 / 5);
  spec.sound = format.sound;
  if (!writer.begin(argv[3], spec)) return 1;

  ModeContext ctx{options, job, source, frames, reader, writer, argv[2], {}, argv[3], argv[3], {}, {}, {}, {}, {}};
  ctx.aviOutput.form = AviOutputForm::DvAvi;
  ctx.aviOutput.codecType = format.height > 500 ? kCodecDvPal : kCodecDvNtsc;
  ctx.aviOutput.width = format.width;
  ctx.aviOutput.height = format.height;
  ctx.sound.readerPasses = true;
  ctx.sound.outputAudioRate = 48000;
  const int result = processPulldown(ctx, format.height, format.width);
  const bool finished = writer.finish();
  installMessageSink(nullptr);
  return result == 1 && finished ? 0 : 1;
}
