// The per-file driver. The phases run in order: entry checks, the source's preparation (one
// function per source kind), the output's codec and timing, the output file, the sound, the mode
// loop, and the finishing phase, which every path after the entry checks goes through, so the
// output is always closed and the progress dialog always hidden.
#include "app/process_movie.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "app/driver_sound.h"
#include "app/driver_texts.h"
#include "app/engine.h"
#include "app/job_texts.h"
#include "app/mpeg2_movie.h"
#include "app/output_timing.h"
#include "app/process_movie_mpeg2.h"
#include "app/process_movie_mxf.h"
#include "app/work_file.h"
#include "containers/avi/avi_reader.h"
#include "containers/mpeg2/mpeg2_movie_reader.h"
#include "containers/quicktime/mov_timecode.h"
#include "core/messages.h"
#include "core/result_codes.h"
#include "filters/frame_store.h"
#include "modes/avi_output_entry.h"
#include "modes/dv_start_timecode.h"
#include "modes/make_video_track.h"
#include "modes/mode_messages.h"
#include "modes/mov_messages.h"
#include "modes/picture_labels.h"
#include "modes/resize_refusal.h"
#include "modes/sound_rates.h"
#include "platform/movie/image_codec.h"
#include "platform/vfw/vfw_codec.h"

namespace kelvo {
namespace {

// How a phase ended.
enum class Step {
  Go,      // on to the next phase
  Finish,  // a failure (its message shown): straight to the finishing phase
  Return,  // the job ends here with nothing begun (a cancelled settings dialog)
};

bool isNamedDv25(FourCC t) {
  return t == FourCC("dvc ") || t == FourCC("dvcp") || t == FourCC("dvsd") || t == FourCC("DVSD") ||
         t == FourCC("dvpp") || t == FourCC("dvpn");
}

// The largest first sample the preparation reads: a picture of the source's size at four bytes a
// pixel, with room for a codec's headers, and never more than a damaged header could make
// unreasonable (a larger first sample is read as a failure).
size_t firstSampleCapacity(int width, int height) {
  const size_t w = static_cast<size_t>(std::clamp(width, 1, 1 << 16));
  const size_t h = static_cast<size_t>(std::clamp(height, 1, 1 << 16));
  return std::min<size_t>(w * h * 4 + (size_t{1} << 20), size_t{64} << 20);
}

// One run of the driver over the engine's records.
class Driver {
 public:
  Driver(CQuickTime& engine, ModeContext& ctx)
      : engine_(engine),
        r_(engine.records()),
        ctx_(ctx),
        o_(ctx.options),
        job_(ctx.job),
        src_(ctx.source) {}

  int run();

 private:
  Step prepareToolboxSource();
  Step prepareVfwSource();
  Step prepareMxfSource();
  Step prepareMpeg2Source();
  Step openReader();
  Step readFirstSample();
  Step askCompression();
  void applyResizeCodec();
  Step beginOutput();
  Step beginMovieOutput(MovieOutputSpec& spec);
  int frames();
  bool finish();
  void progress(std::string_view text, int percent);

  CQuickTime& engine_;
  EngineRecords& r_;
  ModeContext& ctx_;
  ProcessingOptions& o_;
  JobState& job_;
  SourceKind& src_;
  SourcePlan plan_;
  VfwCompressor compressor_;
  DriverSound sound_;
  MxfEntryPlan mxfPlan_;  // what the MXF steps decided (MXF clips)
  Mpeg2Prepared mpeg2_;   // the stream's size and timing (MPEG-2 streams)
  Mpeg2TsSound tsSound_;  // the stream's MPEG audio, decoded into its work file
  bool readerOpen_ = false;
  bool writerBegun_ = false;
  bool soundBegun_ = false;
};

void Driver::progress(std::string_view text, int percent) {
  job_.setProgress(std::string(text), percent);
  if (ctx_.hooks.progressChanged) ctx_.hooks.progressChanged();
}

// Opens the reader of the source and checks it; the source's size and timing come from it.
Step Driver::openReader() {
  const std::string error = ctx_.reader.open(ctx_.moviePath);
  if (!error.empty()) {
    // A movie whose pictures cannot be found: no video track, or one without samples.
    errorBox(error == kMsgNoVideoTrack ? std::string(kTextNoVideoInMovie) : error);
    return Step::Finish;
  }
  readerOpen_ = true;
  const MovieFormat& f = ctx_.reader.format();
  const std::string refusal = ctx_.reader.check(job_.salvageDamaged != 0);
  if (!refusal.empty()) {
    errorBox(refusal);
    return Step::Finish;
  }
  plan_.width = f.width;
  plan_.height = f.height;
  const std::string resize = resizeRefusal(o_, f.width, f.height);
  if (!resize.empty()) {
    errorBox(resize);
    return Step::Finish;
  }
  return Step::Go;
}

// Reads the first picture's sample: its description, and the timecode a DV frame carries.
Step Driver::readFirstSample() {
  std::vector<uint8_t> sample;
  int64_t size = -1;
  std::string infoTimecode;  // what an AVI source's INFO list names, for frames that say nothing
  if (src_.sourceIsAvi) {
    // The AVI reader walks its file in order; the first frame is read through a second view
    // of the file so the loop still starts at frame 0 with its sound.
    auto view = std::make_unique<AviSource>();
    if (view->openAviSource(ctx_.moviePath) == kAviOpenOk) {
      const size_t capacity = firstSampleCapacity(plan_.width, plan_.height);
      sample.resize(std::clamp<size_t>(view->frameBytes(), capacity, size_t{64} << 20));
      size = view->readAviFrame(sample.data(), sample.size(), nullptr);
      infoTimecode = view->infoTimecode();
    }
    view->closeAviSource();
  } else {
    sample.resize(firstSampleCapacity(plan_.width, plan_.height));
    const SampleRead read = ctx_.reader.readSample(0, sample.data(), sample.size(), nullptr);
    size = read.delivered ? read.size : -1;
  }
  if (size <= 0) {
    reportStatus(kErrFile, kMsgGetMediaSample);
    return Step::Finish;
  }
  const bool scale24 = timecodeCountsIn24(o_, plan_.timeScale, plan_.frameDuration);
  plan_.haveTimecode =
      dvStartTimecode(sample.data(), static_cast<size_t>(size), scale24, plan_.timecode) ||
      textStartTimecode(infoTimecode, scale24, plan_.timecode);
  return Step::Go;
}

void Driver::applyResizeCodec() {
  if (!o_.resizeEnabled || o_.userSelectsCompression) return;
  if (o_.resizeWidth == 720 && o_.resizeHeight == 576) plan_.codecType = kCodecDvPal;
  if (o_.resizeWidth == 720 && o_.resizeHeight == 480) plan_.codecType = kCodecDvNtsc;
}

// The standard compression settings for QuickTime output. Without a dialog (kelvo-cli), the
// settings named on the command line are taken, or else the output's own codec type, said once.
Step Driver::askCompression() {
  StandardCompressionSettings settings = r_.movieCompression;
  if (!r_.movieCompressionNamed) {
    settings = StandardCompressionSettings{};
    FourCC type = plan_.codecType;
    size_t bytes = 0;
    const int w = o_.resizeEnabled ? o_.resizeWidth : plan_.width;
    const int h = o_.resizeEnabled ? o_.resizeHeight : plan_.height;
    if (type.isZero() || GetMaxCompressionSize(type, w, h, kCodecNormalQuality, bytes) != 0) {
      // A source codec with no encoder here: DV for the DV rasters, else uncompressed frames.
      type = w == 720 && h == 576 ? kCodecDvPal
                                  : (w == 720 && h == 480 ? kCodecDvNtsc : FourCC("raw "));
    }
    settings.codecType = type;
  }
  if (engine_.hooks().chooseStandardCompression) {
    if (!engine_.hooks().chooseStandardCompression(settings)) {
      job_.stopRequest = 1;
      return Step::Return;
    }
  } else if (!r_.movieCompressionNamed && !r_.compressionNoticeShown) {
    r_.compressionNoticeShown = true;
    showMessage(formatText(kTextCompressionTakenFormat, settings.codecType.str()));
  }
  r_.movieCompression = settings;
  ctx_.movieCompression = settings;
  return Step::Go;
}

Step Driver::prepareToolboxSource() {
  if (const Step s = openReader(); s != Step::Go) return s;
  const MovieFormat& f = ctx_.reader.format();
  // The movie toolbox's view: its sound, the first picture's description and its length.
  plan_.hasSound = src_.sourceIsAvi ? f.sound.channels > 0 : driverSourceHasSound(r_.movReader);
  if (!plan_.hasSound) noticeBox(kTextNoAudioInMovie);
  plan_.timeScale = static_cast<int>(std::min<uint32_t>(f.rate, INT32_MAX));
  plan_.frameDuration = static_cast<int>(std::min<uint32_t>(f.scale, INT32_MAX));
  if (const Step s = readFirstSample(); s != Step::Go) return s;
  if (f.bitsPerPixel > 24) {
    errorBox(kTextDepthAbove24);
    return Step::Finish;
  }
  if (!sampleDurationUsable(f.scale) || plan_.timeScale <= 0) {
    errorBox(kTextUnexpectedDuration);
    return Step::Finish;
  }
  const FourCC type =
      src_.sourceIsAvi ? (plan_.height > 500 ? kCodecDvPal : kCodecDvNtsc) : f.handler;
  plan_.hdSource = type == FourCC("dvhp") || type == FourCC("dvh5") || type == FourCC("dvh6");
  plan_.avidSource = type == FourCC("AVd1") || type == FourCC("avd1");
  plan_.codecType = outputCodecFromSource(type, plan_.height);
  if (plan_.hdSource && !job_.outputIsAvi) plan_.codecType = kCodecAvidDv;
  applyResizeCodec();

  if (job_.batchIndex < 2 && !job_.outputIsAvi) {
    const bool avidPal = type == FourCC("AVdv") && plan_.height > 500;
    if (avidPal) noticeBox(kTextAvidPal420);
    if (o_.userSelectsCompression || avidPal) {
      plan_.showSettings = true;
      if (const Step s = askCompression(); s != Step::Go) return s;
    }
  }
  return Step::Go;
}

Step Driver::prepareVfwSource() {
  if (const Step s = openReader(); s != Step::Go) return s;
  const MovieFormat& f = ctx_.reader.format();
  plan_.timeScale = static_cast<int>(std::min<uint32_t>(f.rate, INT32_MAX));
  plan_.frameDuration = static_cast<int>(std::min<uint32_t>(f.scale, INT32_MAX));
  if (plan_.timeScale <= 0 || plan_.frameDuration <= 0) {
    errorBox(kTextUnexpectedDuration);
    return Step::Finish;
  }
  plan_.hasSound = f.sound.channels > 0;
  plan_.codecType = f.handler;
  applyResizeCodec();
  if (job_.batchIndex < 2 && !job_.outputIsAvi) {
    plan_.showSettings = true;
    if (const Step s = askCompression(); s != Step::Go) return s;
    // Later entries reuse the settings.
    o_.userSelectsCompression = 1;
  }
  return Step::Go;
}

// MXF clips: the clip's own steps choose its decoder, timing, codec and audio files; the clip
// hands its sound with its frames.
Step Driver::prepareMxfSource() {
  MxfDriverHooks hooks;
  if (engine_.hooks().chooseStandardCompression) hooks.chooseCompression = engine_.hooks().chooseStandardCompression;
  if (!kelvo::prepareMxfSource(r_.mxfReader, ctx_.moviePath, o_, job_, ctx_.movieCompression,
                               hooks, mxfPlan_))
    return job_.stopRequest ? Step::Return : Step::Finish;
  readerOpen_ = true;
  const MovieFormat& f = ctx_.reader.format();
  plan_.width = f.width;
  plan_.height = f.height;
  const std::string resize = resizeRefusal(o_, f.width, f.height);
  if (!resize.empty()) {
    errorBox(resize);
    return Step::Finish;
  }
  plan_.timeScale = job_.outputTimeScale;
  plan_.frameDuration = job_.outputFrameDuration;
  plan_.codecType = job_.outputCodecType;
  plan_.hasSound = mxfPlan_.hasSound;
  plan_.showSettings = o_.userSelectsCompression && job_.batchIndex < 2 && !job_.outputIsAvi;
  const MxfTimecode& tc = mxfPlan_.startTimecode;
  plan_.haveTimecode = tc.found;
  plan_.timecode = MovieTimecode{tc.hours, tc.minutes, tc.seconds, tc.frames, tc.dropFrame};
  applyResizeCodec();
  return Step::Go;
}

// MPEG-2 streams: the worker decodes the pictures; a transport stream's sound and a program
// stream's MPEG audio are taken out and decoded first, a program stream's AC-3 and LPCM come
// through the decoding path itself.
Step Driver::prepareMpeg2Source() {
  if (!kelvo::prepareMpeg2Source(engine_, mpeg2_)) return Step::Finish;
  plan_.width = mpeg2_.width;
  plan_.height = mpeg2_.height;
  plan_.timeScale = mpeg2_.sourceTimeScale;
  plan_.frameDuration = mpeg2_.sourceFrameDuration;
  plan_.codecType = job_.outputCodecType;
  plan_.hasSound = true;
  // A down-convert's DV system is the target raster's, not the stream's.
  applyResizeCodec();
  if (job_.batchIndex < 2 && !job_.outputIsAvi) {
    plan_.showSettings = true;
    if (const Step s = askCompression(); s != Step::Go) return s;
  }
  if (mpeg2_.transportStream || mpeg2_.programStream) {
    std::string folder = engine_.sourceDirectory();
    if (o_.userSelectsOutputFolder && !o_.outputFolderText().empty()) {
      folder = std::string(o_.outputFolderText());
      if (folder.back() != '/') folder += '/';
    }
    const auto prepare = mpeg2_.transportStream ? prepareMpeg2TsSound : prepareMpeg2PsSound;
    if (!prepare(engine_, ctx_.moviePath, folder, tsSound_)) return Step::Finish;
  }
  return Step::Go;
}

Step Driver::beginMovieOutput(MovieOutputSpec& spec) {
  const bool userSettings = o_.userSelectsCompression || plan_.showSettings;
  const FourCC codec = userSettings ? ctx_.movieCompression.codecType : plan_.codecType;
  const bool dv25Raster = spec.width == 720 && (spec.height == 480 || spec.height == 576);
  if ((codec == kCodecDvNtsc || codec == kCodecDvPal) && dv25Raster) {
    // DV25 frames of the output raster, encoded (or passed through) as for DV-AVI.
    ctx_.aviOutput.form = AviOutputForm::DvAvi;
    ctx_.aviOutput.codecType = spec.height == 576 ? kCodecDvPal : kCodecDvNtsc;
  } else {
    // The platform's compressor of the codec: the user's settings, or the output's own type.
    ctx_.aviOutput.form = AviOutputForm::Standard;
    ctx_.aviOutput.codecType = codec;
  }
  job_.outputCodecType = ctx_.aviOutput.codecType;
  job_.defaultDvAvi = 0;
  job_.uncompressedAviOutput = 0;
  spec.codecType = ctx_.aviOutput.codecType;
  if (ctx_.aviOutput.form == AviOutputForm::DvAvi) {
    spec.form = MovieOutputForm::Dv;
  } else {
    spec.form = MovieOutputForm::Compressed;
    spec.compression = spec.codecType;
  }
  if (!ctx_.writer.begin(ctx_.outputPath, spec)) return Step::Finish;
  writerBegun_ = true;
  return Step::Go;
}

// The output file, its timing and its form.
Step Driver::beginOutput() {
  progress(kTextCheckingFiles, 1);
  if (ctx_.hooks.showProgressDialog) ctx_.hooks.showProgressDialog();

  const OutputTiming timing = chooseOutputTiming(o_, plan_.timeScale, plan_.frameDuration);
  job_.outputTimeScale = timing.timeScale;
  job_.outputFrameDuration = timing.frameDuration;

  const MovieFormat& f = ctx_.reader.format();
  MovieOutputSpec spec;
  spec.width = o_.resizeEnabled ? o_.resizeWidth : plan_.width;
  spec.height = o_.resizeEnabled ? o_.resizeHeight : plan_.height;
  ctx_.aviOutput.width = spec.width;
  ctx_.aviOutput.height = spec.height;
  spec.rate = static_cast<uint32_t>(timing.timeScale);
  spec.scale = static_cast<uint32_t>(timing.frameDuration);
  spec.timeScale = timing.timeScale;
  spec.frameDuration = timing.frameDuration;
  spec.frameCount = expectedOutputFrames(o_, ctx_.reader.frameCount());
  spec.tapeName = ctx_.tapeName;
  applyPictureLabels(outputPictureLabels(f, spec.width, spec.height, o_), spec, ctx_.aviOutput);
  spec.writeTimecode = plan_.haveTimecode && startTimecodeFits(plan_.timecode, timing);
  spec.startTimecode =
      timecodeAtOutputRate(plan_.timecode, timing.timeScale, timing.frameDuration);
  ctx_.aviOutput.dvTimecodeFps = 0;
  if (spec.writeTimecode && changesFrameCount(o_)) {
    ctx_.aviOutput.dvTimecodeStart = spec.startTimecode;
    ctx_.aviOutput.dvTimecodeFps = timecodeFramesPerSecond(timing.timeScale, timing.frameDuration);
  }
  if (src_.sourceIsMpeg2) {
    // The decoding path hands 16-bit stereo sound at 48 kHz, whatever the stream carries,
    // labelled as a 24P edit's timing needs.
    const uint32_t rate = outputAudioRate(o_, 48000);
    spec.sound = AviAudioFormat{2, static_cast<int>(rate), 16};
    spec.soundRate = job_.outputIsAvi ? 0 : rate;
  } else {
    planOutputSound(ctx_, plan_.hasSound, job_.outputIsAvi != 0, r_.movReader, spec);
  }

  if (job_.outputIsAvi) {
    if (src_.sourceIsMxf) {
      // The clip's sound goes with its frames in the clip's own format (planned above with the
      // rest of the output's sound: none for a silent clip, relabelled for a 24P edit).
      if (!o_.userSelectsCompression &&
          mxfDvcpro50AviOutput(mxfPlan_, o_, job_, spec, ctx_.aviOutput)) {
        if (!ctx_.writer.begin(ctx_.outputPath, spec)) return Step::Finish;
        writerBegun_ = true;
        return Step::Go;
      }
    }
    if (!chooseEntryAviCompressor(engine_)) return Step::Finish;
    ctx_.compressor = r_.compressor;
    if (!beginAviOutput(ctx_, compressor_, spec)) {
      // The compressor's own message has been shown; a writer that did not begin has shown its.
      if (o_.userSelectsCompression && !ctx_.compressor.handler.isZero() &&
          !ctx_.aviOutput.compressor)
        errorBox(kTextUserAborted);
      return Step::Finish;
    }
    writerBegun_ = true;
    return Step::Go;
  }
  return beginMovieOutput(spec);
}

int Driver::frames() {
  if (job_.stopRequest) return 0;
  if (src_.sourceIsMpeg2) {
    // The passes copy the stream's sound themselves, with the pictures.
    if (!allocateFrameStores(ctx_.frames)) {
      errorBox(kMsgNoMemory);
      return 0;
    }
    progress(kMsgProcessingFrames, 1);
    return runMpeg2Passes(engine_, ctx_, mpeg2_, &tsSound_);
  }
  // Ended in every case once begun, even when it failed: it takes back the sound's routing.
  soundBegun_ = true;
  if (!sound_.begin(ctx_, plan_.hasSound, r_.movReader)) return 0;
  if (o_.yuvProcessing && src_.sourceIsUncompressedAvi) {
    errorBox(kTextYuvWithUncompressedAvi);
    return 0;
  }
  if (!allocateFrameStores(ctx_.frames)) {
    errorBox(kMsgNoMemory);
    return 0;
  }
  progress(kMsgProcessingFrames, 1);
  int made = makeVideoTrack(ctx_, plan_.height, plan_.width);
  soundBegun_ = false;
  if (!sound_.end(ctx_)) made = 0;
  return made;
}

// Closes what the run opened, on every path. false when the output could not be completed.
bool Driver::finish() {
  bool ok = true;
  if (soundBegun_) sound_.end(ctx_);
  if (ctx_.aviOutput.compressor) {
    compressor_.compressEnd();
    compressor_.close();
    ctx_.aviOutput.compressor = nullptr;
  }
  // The movie writer shows "AddMovieResource Error" itself when its file cannot be completed.
  if (writerBegun_ && !ctx_.writer.finish()) ok = false;
  writerBegun_ = false;
  if (src_.sourceIsMxf) {
    finishMxfSource(r_.mxfReader);
  } else if (readerOpen_) {
    ctx_.reader.close();
  }
  readerOpen_ = false;
  if (job_.outputIsAvi) {
    if (ctx_.hooks.showAviGuide) ctx_.hooks.showAviGuide();
  } else if (engine_.hooks().setGuideTopic) {
    engine_.hooks().setGuideTopic(3);
  }
  progress("", 0);
  if (ctx_.hooks.closeProgressDialog) ctx_.hooks.closeProgressDialog();
  return ok;
}

int Driver::run() {
  Step step = Step::Go;
  if (src_.sourceIsMxf) {
    step = prepareMxfSource();
  } else if (src_.sourceIsMpeg2) {
    step = prepareMpeg2Source();
  } else if (src_.sourceViaQuickTime) {
    step = prepareToolboxSource();
  } else if (src_.sourceExternalDecode) {
    step = prepareVfwSource();
  } else {
    // No source was opened for this entry.
    errorBox(kTextNoVideoInMovie);
    step = Step::Finish;
  }
  if (step == Step::Return) {
    if (src_.sourceIsMxf) {
      finishMxfSource(r_.mxfReader);
    } else if (readerOpen_) {
      ctx_.reader.close();
    }
    return 0;
  }
  int made = 0;
  // A stop that came while the source was prepared: no output is begun.
  if (step == Step::Go && job_.stopRequest) step = Step::Finish;
  if (step == Step::Go) step = beginOutput();
  if (step == Step::Go) made = frames();
  const bool closed = finish();
  if (src_.sourceIsMpeg2 && (!made || job_.stopRequest)) resetMpeg2AfterFailure();
  return made && closed && !job_.jobFailed ? 1 : 0;
}

}  // namespace

FourCC outputCodecFromSource(FourCC sourceType, int height) {
  if (isNamedDv25(sourceType)) return height > 500 ? kCodecDvPal : kCodecDvNtsc;
  // DVCPRO50 is written under its one movie type, whatever the source called it.
  if (sourceType == FourCC("dv5n") || sourceType == FourCC("dv5p")) return kCodecDv50;
  return sourceType;
}

int chooseEntryAviCompressor(CQuickTime& engine) {
  EngineRecords& r = engine.records();
  const ShellHooks& hooks = engine.hooks();
  if (!r.options.userSelectsCompression || !r.job.outputIsAvi || r.job.batchIndex >= 2 ||
      !hooks.chooseAviCompressor)
    return 1;
  UserCompressor chosen = r.compressor;
  if (!hooks.chooseAviCompressor(chosen)) {
    r.job.stopRequest = 1;
    errorBox(kTextUserAborted);
    return 0;
  }
  r.compressor = chosen;
  return 1;
}

int runProcessMovie(CQuickTime& engine) {
  EngineRecords& r = engine.records();
  JobState& job = r.job;
  job.pauseRequest = 0;
  job.stopRequest = 0;
  // An unsaved result is not processed again: it would be the file the job writes.
  if (isUnsavedResultName(engine.getMovieFileName())) {
    errorBox(kTextNewmovieMustBeRenamed);
    return 0;
  }
  // The batch loop names the file; the driver never picks one itself.
  if (engine.workPath().empty()) {
    errorBox(kMsgNoOutputNamed);
    return 0;
  }
  const SourceKind& src = r.source;
  Mpeg2MovieReader mpeg2Reader(mpeg2Worker());
  if (src.sourceIsMpeg2) mpeg2Reader.describe();
  MovieReader& reader = src.sourceIsMpeg2 ? static_cast<MovieReader&>(mpeg2Reader)
                        : src.sourceIsMxf ? static_cast<MovieReader&>(r.mxfReader)
                        : src.sourceIsAvi ? static_cast<MovieReader&>(r.aviReader)
                                          : static_cast<MovieReader&>(r.movReader);
  MovieWriter& writer = job.outputIsAvi ? static_cast<MovieWriter&>(r.aviWriter)
                                        : static_cast<MovieWriter&>(r.movWriter);
  ModeContext ctx = engine.modeContext(reader, writer);
  Driver driver(engine, ctx);
  return driver.run();
}

}  // namespace kelvo
