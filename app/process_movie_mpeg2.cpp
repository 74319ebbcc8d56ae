// The MPEG-2 branch of the per-file driver.
#include "app/process_movie_mpeg2.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "app/engine.h"
#include "app/mpeg2_movie.h"
#include "containers/mpeg2/mp2_aiff_decode.h"
#include "containers/mpeg2/mpeg2_messages.h"
#include "containers/mpeg2/mpeg2_movie_reader.h"
#include "containers/mpeg2/mpeg2_processing.h"
#include "containers/mpeg2/mpeg_ac3_tracks.h"
#include "containers/mpeg2/mpeg_stream_state.h"
#include "containers/mpeg2/ps_audio_extract.h"
#include "containers/mpeg2/ts_audio_extract.h"
#include "containers/mpeg2/wav_track_output.h"
#include "core/messages.h"
#include "core/result_codes.h"
#include "modes/decoded_frame_output.h"
#include "modes/mode_messages.h"
#include "modes/mpeg2_shared_writer.h"
#include "modes/picture_labels.h"
#include "modes/sound_rates.h"
#include "platform/movie/image_codec.h"

namespace kelvo {
namespace {

// Track 0 of a program stream: its PCM goes into the output as sound blocks, no further than
// the stretches of the pictures written so far. The decoding thread runs ahead of the pictures,
// and a group mode drops the pictures of a last partial group: the sound past the last stretch
// moved is held back, and left out at the end.
class WriterPcmSink : public PcmSink {
 public:
  explicit WriterPcmSink(MovieWriter& writer) : writer_(writer) {}
  bool takePcm(const uint8_t* data, size_t size) override {
    std::lock_guard<std::mutex> lock(mutex_);
    held_.insert(held_.end(), data, data + size);
    return writeDue();
  }
  // The stretches of sampleFrames more frames of sound are due (the loop's sound copy).
  int release(int64_t sampleFrames) {
    std::lock_guard<std::mutex> lock(mutex_);
    due_ += sampleFrames * 4;
    return writeDue() ? 1 : 0;
  }
  // A new pass: nothing held, nothing due.
  void restart() {
    std::lock_guard<std::mutex> lock(mutex_);
    held_.clear();
    due_ = 0;
  }

 private:
  bool writeDue() {
    const size_t bytes = static_cast<size_t>(std::min<int64_t>(due_, held_.size()));
    if (bytes == 0) return true;
    const bool ok = writer_.writeSound(held_.data(), bytes);
    held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(bytes));
    due_ -= static_cast<int64_t>(bytes);
    return ok;
  }

  MovieWriter& writer_;
  std::mutex mutex_;
  std::vector<uint8_t> held_;  // decoded, not yet due
  int64_t due_ = 0;            // bytes due but not yet decoded
};

void progress(CQuickTime& e, const char* text, int percent) {
  e.job().setProgress(text, percent);
  if (e.hooks().modes.progressChanged) e.hooks().modes.progressChanged();
}

// The worker's run ends; a stop asked for meanwhile is passed on. Polled, so the job's stop
// request reaches a worker that waits on nothing.
void waitForWorker(Mpeg2Worker& worker, JobState& job) {
  while (worker.running()) {
    if (job.stopRequest) worker.requestStop();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  worker.join();
}

}  // namespace

int prepareMpeg2Source(CQuickTime& e, Mpeg2Prepared& p) {
  EngineRecords& r = e.records();
  const ProcessingOptions& o = r.options;
  Mpeg2Worker& worker = mpeg2Worker();
  waitForWorker(worker, r.job);
  if (!worker.headerParsed() && worker.fileCount() > 0) {
    // Reset after a failure: one play run sets the decoder up again.
    worker.setConsumer(nullptr);
    if (worker.start(kMpeg2PlayFromStart)) waitForWorker(worker, r.job);
  }
  if (!worker.headerParsed()) {
    errorBox("Cannot process " + e.getMovieFileName() + ": no MPEG-2 video sequence was found");
    return 0;
  }
  if (!worker.selectProcessingMode(o)) return 0;
  const Mpeg2SequenceInfo& s = worker.sequence();
  p = Mpeg2Prepared{};
  p.width = s.width;
  p.height = s.height;
  p.transportStream = worker.streamForm() == kMpegTransportStream;
  p.programStream = worker.streamForm() == kMpegProgramStream;
  if (s.frameRateNum == 25 && s.frameRateDen == 1) {
    p.sourceTimeScale = 2500;
    p.sourceFrameDuration = 100;
  } else if (s.frameRateDen > 0) {
    p.sourceTimeScale = static_cast<int32_t>(
        (static_cast<int64_t>(s.frameRateNum) * 1001 + s.frameRateDen / 2) / s.frameRateDen);
    p.sourceFrameDuration = 1001;
  } else {
    errorBox("Cannot process " + e.getMovieFileName() + ": the stream names no frame rate");
    return 0;
  }
  JobState& job = r.job;
  job.outputTimeScale = p.sourceTimeScale;
  job.outputFrameDuration = p.sourceFrameDuration;
  if (o.remove32 || o.remove2332 || o.convert60iTo24p) {
    job.outputTimeScale = o.output23976 ? 2997 : 2400;
    job.outputFrameDuration = o.output23976 ? 125 : 100;
  }
  job.outputCodecType = s.height > 500 ? kCodecDvPal : kCodecDvNtsc;
  job.roundedFrameRate = (s.frameRateNum + s.frameRateDen / 2) / s.frameRateDen;
  job.passCount =
      job.roundedFrameRate == 30 && o.twoPassRemoval && (o.remove2332 || o.remove32) ? 2 : 1;
  p.outputWidth = o.resizeEnabled ? o.resizeWidth : s.width;
  p.outputHeight = o.resizeEnabled ? o.resizeHeight : s.height;
  return 1;
}

void planMpeg2AviOutput(CQuickTime& e, const Mpeg2Prepared& p, MovieOutputSpec& spec,
                        AviOutputSetup& output) {
  EngineRecords& r = e.records();
  const bool dv = p.outputWidth == 720 && (p.outputHeight == 480 || p.outputHeight == 576);
  spec = MovieOutputSpec{};
  spec.form = dv ? MovieOutputForm::Dv : MovieOutputForm::Uncompressed;
  spec.width = p.outputWidth;
  spec.height = p.outputHeight;
  spec.rate = static_cast<uint32_t>(r.job.outputTimeScale);
  spec.scale = static_cast<uint32_t>(r.job.outputFrameDuration);
  spec.frameCount = static_cast<uint32_t>(mpeg2Worker().pictureCount());
  spec.sound = AviAudioFormat(2, static_cast<int>(outputAudioRate(r.options, 48000)), 16);
  output = AviOutputSetup{};
  Mpeg2MovieReader stream(mpeg2Worker());
  stream.describe();
  PictureLabels labels =
      outputPictureLabels(stream.format(), p.outputWidth, p.outputHeight, r.options);
  // Interlaced pictures go into DV frames as DV's own, lower field first.
  if (dv && labels.fieldOrder != FieldOrder::Progressive)
    labels.fieldOrder = FieldOrder::LowerFirst;
  applyPictureLabels(labels, spec, output);
  output.form = dv ? AviOutputForm::DvAvi : AviOutputForm::UncompressedRgb;
  output.codecType = p.outputHeight == 576 ? kCodecDvPal : kCodecDvNtsc;
  output.width = p.outputWidth;
  output.height = p.outputHeight;
  r.job.defaultDvAvi = dv ? 1 : 0;
  r.job.uncompressedAviOutput = dv ? 0 : 1;
}

namespace {

// The second half of both pre-processors: the MPEG audio in sound.mp2 decoded into the AIFF
// work file, which is opened as the sound source. outputFailed: the audio could not be copied
// out whole, so there is nothing to decode.
int decodeStreamSound(CQuickTime& e, const std::string& workFolder, Mpeg2TsSound& sound,
                      bool outputFailed) {
  progress(e, kMpeg2AudioPreProcessText, 66);
  const int err = sound.aiff.create(workFolder, "temp", ".aiff");
  if (err != 0) {
    errorBox("Could not create the audio work file in " + workFolder + ": " + std::strerror(err));
    return 0;
  }
  Mp2DecodeResult decoded;
  if (outputFailed) {
    decoded.status = Mp2DecodeStatus::kOutputFailed;
  } else {
    decoded = decodeMp2ToAiff(sound.mp2.path(), sound.aiff);
  }
  // The audio stream is of no more use once decoded.
  sound.mp2.remove();
  progress(e, kMpeg2AudioPreProcessText, 99);
  if (const char* warning = mp2DecodeWarning(decoded)) {
    noticeBox(warning);
    return 1;
  }
  if (Movie::OpenMovie(sound.aiff.path(), sound.movie) != kNoErr || !sound.movie) {
    noticeBox(kNoAudioTrackText);
    return 1;
  }
  sound.media = sound.movie->GetMovieIndTrackType(MediaType::Sound);
  if (!sound.media) {
    noticeBox(kNoAudioInMpegText);
    return 1;
  }
  sound.source = std::make_unique<MediaSoundSource>(*sound.media);
  return 1;
}

int createMp2WorkFile(const std::string& workFolder, Mpeg2TsSound& sound) {
  const int err = sound.mp2.create(workFolder, "temp", ".mp2");
  if (err != 0) {
    errorBox("Could not create the audio work file in " + workFolder + ": " + std::strerror(err));
    return 0;
  }
  return 1;
}

}  // namespace

int prepareMpeg2TsSound(CQuickTime& e, const std::string& sourcePath, const std::string& workFolder,
                        Mpeg2TsSound& sound) {
  sound.extracted = false;
  progress(e, kMpeg2AudioPreProcessText, 33);
  if (!createMp2WorkFile(workFolder, sound)) return 0;
  const TsAudioResult ts = extractTsAudio(sourcePath, sound.mp2.path());
  if (ts.status == TsAudioStatus::kNotTransport) {
    // Not a transport stream after all: its sound, if any, travels with the frames.
    sound.mp2.remove();
    return 1;
  }
  sound.extracted = true;
  sound.delayMs = ts.delayMs;
  return decodeStreamSound(e, workFolder, sound, ts.status == TsAudioStatus::kOutputFailed);
}

int prepareMpeg2PsSound(CQuickTime& e, const std::string& sourcePath, const std::string& workFolder,
                        Mpeg2TsSound& sound) {
  sound.extracted = false;
  progress(e, kMpeg2AudioPreProcessText, 33);
  if (!createMp2WorkFile(workFolder, sound)) return 0;
  const PsAudioResult ps = extractPsAudio(sourcePath, sound.mp2.path());
  if (ps.status == PsAudioStatus::kNoMpegAudio || ps.privateAudio) {
    // No MPEG audio; or AC-3 or LPCM, which travels with the frames into the output: the MPEG
    // audio beside it is left out, as before.
    sound.mp2.remove();
    return 1;
  }
  sound.extracted = true;
  sound.delayMs = ps.delayMs;
  return decodeStreamSound(e, workFolder, sound, ps.status == PsAudioStatus::kOutputFailed);
}

int runMpeg2Passes(CQuickTime& e, ModeContext& ctx, const Mpeg2Prepared& p, Mpeg2TsSound* ts) {
  EngineRecords& r = e.records();
  const ProcessingOptions& o = ctx.options;
  Mpeg2Worker& worker = mpeg2Worker();
  waitForWorker(worker, r.job);
  if (!allocateFrameStores(ctx.frames)) return 0;
  // Pictures are written from the loop's processing thread, a program stream's sound from the
  // decoding thread: both through one lock.
  SharedMovieWriter shared(ctx.writer);
  ModeContext run{ctx.options,    ctx.job,      ctx.source,     ctx.frames,
                  ctx.reader,     shared,       ctx.moviePath,  ctx.sourceDirectory,
                  ctx.outputPath, ctx.tapeName, ctx.compressor, ctx.movieCompression,
                  ctx.aviOutput,  ctx.hooks,    ctx.sound};

  DecodedOutputSetup setup;
  setup.form = ctx.aviOutput.form;
  setup.codecType = ctx.aviOutput.codecType;
  setup.width = p.outputWidth;
  setup.height = p.outputHeight;
  setup.compressor = ctx.aviOutput.compressor;
  setup.userSettings = o.userSelectsCompression && !r.job.outputIsAvi;
  setup.settings = ctx.movieCompression;
  setup.wide16x9 = ctx.aviOutput.displayAspect.wide();
  setup.fieldOrder = ctx.aviOutput.fieldOrder;
  setup.yuvProcessing = o.yuvProcessing;
  DecodedFrameOutput output;
  // Frames are encoded side by side on a few lanes (the DV encoder runs one thread each).
  const unsigned cores = std::thread::hardware_concurrency();
  if (!output.begin(run.writer, setup, cores >= 8 ? 3 : cores >= 4 ? 2 : 1)) return 0;

  // A stream's decoded MPEG audio (a transport stream's, or a program stream's MPEG audio
  // streams), copied by amount with the frames (AVI output; movie output has its copy set up
  // with its sound track).
  SoundCopyState copy;
  SoundCopyTarget target;
  const bool ownCopy = !run.sound.copy && ts && ts->source;
  if (ownCopy) {
    if (!prepareSoundCopy(copy, *ts->source, nullptr, o.audioDelayFrames, ts->delayMs)) return 0;
    copy.outputAudioRate = outputAudioRate(o, copy.sourceRateHz);
    target.edit24p = o.any24pEdit();
    target.aviWriter = &run.writer;
    run.sound.copy = [&copy, &target](int64_t n) { return copySound(copy, target, n); };
  }

  // A program stream's sound travels with the frames: track 0 into the output, the others into
  // WAV files beside the source.
  WriterPcmSink movieSound(run.writer);
  MpegAc3Tracks ac3;
  WavTrackOutput tracks(WavTrackOutput::basePathFor(worker.fileName(0)), &movieSound, &ac3);
  if (p.programStream) {
    // Track 0 is let out by the same stretches as copied sound.
    std::function<int(int64_t)> before = std::move(run.sound.copy);
    run.sound.copy = [before = std::move(before), &movieSound](int64_t n) {
      if (before && before(n) == 0) return 0;
      return movieSound.release(n);
    };
  }

  Mpeg2ProcessingSetup loopSetup;
  loopSetup.mode = worker.processingMode();
  loopSetup.stretchNumerator = 48000LL * p.sourceFrameDuration;
  loopSetup.stretchDenominator = p.sourceTimeScale;
  Mpeg2ProcessingLoop loop(run, r.cadence, output, loopSetup, worker.colours());

  const int passes = r.job.passCount == 2 ? 2 : 1;
  bool ok = true;
  for (int pass = 1; pass <= passes && ok; ++pass) {
    if (r.job.stopRequest) {
      ok = false;
      break;
    }
    r.cadence.passCounter = passes == 2 && pass == 1 ? 2 : 1;
    if (pass > 1 && !worker.reopen()) {
      ok = false;
      break;
    }
    const bool outputPass = pass == passes;
    movieSound.restart();
    worker.setConsumer(&loop);
    worker.setAudioOutput(outputPass && p.programStream ? &tracks : nullptr);
    if (!worker.start(kMpeg2Process)) {
      ok = false;
      break;
    }
    waitForWorker(worker, r.job);
    const int end = worker.endCode();
    ok = !loop.failed() && !r.job.stopRequest && (end == kMpeg2EndOfData || end == kMpeg2PastRange);
    if (end == kMpeg2TrackFileFailed)
      errorBox("Could not create the sound track files beside " + worker.fileName(0));
  }
  worker.setConsumer(nullptr);
  worker.setAudioOutput(nullptr);
  output.end();
  if (ok && loop.framesOut() == 0) {
    // Not one picture decoded (no I-picture to start from): an empty output is no success.
    errorBox(kMsgZeroLength);
    ok = false;
  }

  if (p.programStream) {
    // The AC-3 decoder of track 0 may still hold the stream's last frame.
    const uint8_t* pcm = nullptr;
    size_t bytes = 0;
    ac3.flush(0, pcm, bytes);
    if (bytes > 0 && ok) tracks.routeDecodedAudio(pcm, bytes, 0);
    const int64_t movieSoundBytes = tracks.routeDecodedAudio(nullptr, 0, 0);
    if (const int err = tracks.finish(); err != 0 && ok) {
      errorBox("Could not write the sound track files beside " + worker.fileName(0) + ": " +
               std::strerror(err));
      ok = false;
    }
    // MPEG audio decoded before the passes has had its own warnings.
    const bool mpegAudioTaken = ts != nullptr && ts->extracted;
    const int kind = worker.audioKind();
    if (const char* warning = vobAudioWarning(kind);
        warning && !(mpegAudioTaken && kind == kMpegAudioMpeg)) {
      noticeBox(warning);
    } else if (ok && movieSoundBytes == 0 && !mpegAudioTaken) {
      // Ours: the output is silent, and the user should know before playing it.
      noticeBox(kNoAudioInMpegText);
    }
  }
  return ok ? 1 : 0;
}

int processMpeg2ToAvi(CQuickTime& e, const std::string& outputPath) {
  EngineRecords& r = e.records();
  Mpeg2Prepared prepared;
  if (!prepareMpeg2Source(e, prepared)) return 0;
  MovieOutputSpec spec;
  AviOutputSetup output;
  planMpeg2AviOutput(e, prepared, spec, output);
  std::string folder = e.sourceDirectory();
  if (r.options.userSelectsOutputFolder && !r.options.outputFolderText().empty()) {
    folder = std::string(r.options.outputFolderText());
    if (folder.back() != '/') folder += '/';
  }
  Mpeg2TsSound ts;
  if (prepared.transportStream && !prepareMpeg2TsSound(e, e.getMoviePath(), folder, ts)) return 0;
  if (prepared.programStream && !prepareMpeg2PsSound(e, e.getMoviePath(), folder, ts)) return 0;
  if (!r.aviWriter.begin(outputPath, spec)) return 0;
  Mpeg2MovieReader reader(mpeg2Worker());
  reader.describe();
  ModeContext ctx{r.options,        r.job,
                  r.source,         r.frames,
                  reader,           r.aviWriter,
                  e.getMoviePath(), e.sourceDirectory(),
                  outputPath,       "",
                  r.compressor,     StandardCompressionSettings{},
                  output,           e.hooks().modes,
                  ModeSound{}};
  progress(e, kMsgProcessingFrames, 1);
  int ok = runMpeg2Passes(e, ctx, prepared, &ts);
  if (!r.aviWriter.finish()) ok = 0;
  if (!ok || r.job.stopRequest) resetMpeg2AfterFailure();
  return ok;
}

void resetMpeg2AfterFailure() {
  Mpeg2Worker& worker = mpeg2Worker();
  worker.requestStop();
  worker.join();
  worker.resetDecoder();
  worker.setProcessingMode(kMpeg2Idle);
}

}  // namespace kelvo
