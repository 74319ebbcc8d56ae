#include "modes/avi_frame_stages.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

#if defined(__linux__)
#include <sched.h>
#endif

#include "core/messages.h"
#include "core/requests.h"
#include "filters/deinterlace.h"
#include "filters/resize.h"
#include "filters/validate_frame_size.h"
#include "modes/avid_description.h"
#include "modes/mode_messages.h"
#include "modes/mxf_movie_reader.h"
#include "modes/picture_labels.h"
#include "modes/sound_steps.h"

namespace kelvo {
namespace {

BufferPtr<uint8_t> allocBytes(size_t n) {
  return BufferPtr<uint8_t>(static_cast<uint8_t*>(std::calloc(n == 0 ? 1 : n, 1)));
}

// CPUs this process may run on: its affinity mask (taskset, a container's CPU set), which
// hardware_concurrency ignores; that count when the mask cannot be read.
unsigned usableCpus() {
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return static_cast<unsigned>(n);
  }
#endif
  const unsigned hw = std::thread::hardware_concurrency();
  return hw > 0 ? hw : 1;
}

// The DV family a codec type belongs to, for deciding whether a sample can be written as it is
// into an output of another type name: 1 DV25, 2 DVCPRO50, 3 DVCPRO HD and Avid DV, 0 none.
int dvFamily(FourCC c) {
  if (c == FourCC("dvc ") || c == FourCC("dvcp") || c == FourCC("dvsd") || c == FourCC("DVSD") ||
      c == FourCC("dvpp"))
    return 1;
  if (c == FourCC("dv50") || c == FourCC("dv5n") || c == FourCC("dv5p")) return 2;
  static constexpr FourCC kHd[] = {FourCC("AVd1"), FourCC("AVdv"), FourCC("AVdh"), FourCC("dvhp"),
                                   FourCC("dvhq"), FourCC("dvh5"), FourCC("dvh6"), FourCC("dvh3"),
                                   FourCC("dvh2"), FourCC("dvh1")};
  for (const FourCC& t : kHd)
    if (c == t) return 3;
  return 0;
}

constexpr const char* kMsgCopySoundStep = "CopySound Error";
constexpr const char* kMsgNoOutputCodec =
    "GetMaxCompressionSize Error, your codec not found\rPossible problem: full (\"Recommended\") "
    "installation of QuickTime 5 not done\n";

}  // namespace

void PassedAudio::add(const uint8_t* data, size_t size) {
  const size_t offset = bytes.size();
  bytes.insert(bytes.end(), data, data + size);
  chunks.push_back({offset, size});
}

AviFrameStages::AviFrameStages(ModeContext& ctx, int height, int width, bool allowPassThrough)
    : ctx_(ctx), height_(height), width_(width), allowPassThrough_(allowPassThrough) {}

AviFrameStages::~AviFrameStages() { closeDecoder(); }

bool AviFrameStages::RingAudioSink::soundBlock(const uint8_t* data, size_t size) {
  if (target) target->add(data, size);
  return true;
}

bool AviFrameStages::WriterAudioSink::soundBlock(const uint8_t* data, size_t size) {
  return writer->writeSound(data, size);
}

bool AviFrameStages::allocate() {
  const ProcessingOptions& opt = ctx_.options;
  bytesPerPixel_ = opt.yuvProcessing ? 2 : 3;
  outWidth_ = ctx_.aviOutput.width > 0 ? ctx_.aviOutput.width : width_;
  outHeight_ = ctx_.aviOutput.height > 0 ? ctx_.aviOutput.height : height_;
  resize_ = opt.resizeEnabled && !opt.yuvProcessing && (outWidth_ != width_ || outHeight_ != height_);
  if (!resize_) {
    outWidth_ = width_;
    outHeight_ = height_;
  }
  if (width_ <= 0 || height_ <= 0 || outWidth_ <= 0 || outHeight_ <= 0) return false;
  const size_t srcPixels = static_cast<size_t>(width_) * height_;
  const size_t outPixels = static_cast<size_t>(outWidth_) * outHeight_;
  // Resize works on packed RGB and needs room for the larger of the two pictures.
  imageBytes_ = (srcPixels > outPixels ? srcPixels : outPixels) * bytesPerPixel_;
  if (imageBytes_ > kFrameBytes) return false;
  frameBytes_ = srcPixels * bytesPerPixel_;

  const MovieFormat& src = ctx_.reader.format();
  if (ctx_.reader.decodesPictures())
    sourceCodec_ = SourceCodec::ReaderDecoded;
  else if (src.codec == MovieCodec::Dv)
    sourceCodec_ = SourceCodec::Dv;
  else if (src.codec == MovieCodec::Uncompressed)
    sourceCodec_ = SourceCodec::Uncompressed;
  else
    sourceCodec_ = SourceCodec::Compressed;
  sourcePal_ = height_ > 500;
  sourceBytesPerPixel_ = src.bitsPerPixel / 8;
  if (sourceBytesPerPixel_ < 3) sourceBytesPerPixel_ = 3;
  carryDvAudio_ = sourceCodec_ == SourceCodec::Dv && ctx_.aviOutput.form == AviOutputForm::DvAvi &&
                  (outHeight_ > 500) == sourcePal_;
  passThrough_ = allowPassThrough_ && samplesPassThrough();
  // Every DV frame made says the output's aspect and scan; a DV source's own flags replace
  // them frame by frame where its frames are carried over.
  outputVaux_ = dvOutputFlags(ctx_.aviOutput.displayAspect, ctx_.aviOutput.fieldOrder);
  vaux_ = outputVaux_;
  dvFrames_ = outputFramesAreDv(ctx_.aviOutput.form, standardSettings().codecType,
                                ctx_.aviOutput.compressor);
  // An MXF clip's reader hands decoded pictures unless asked for the frames as stored.
  // Its decoded pictures come straight into the working images when the loop decodes them.
  mxfImages_ = nullptr;
  if (MxfMovieReader* mxf = dynamic_cast<MxfMovieReader*>(&ctx_.reader)) {
    mxf->passSamples(passThrough_);
    mxf->handFramesForImages(sourceCodec_ == SourceCodec::Uncompressed && bytesPerPixel_ == 3);
    if (mxf->handsFramesForImages()) mxfImages_ = mxf;
  }

  // DV pictures stand alone, so they are decoded side by side on decode threads and encoded side
  // by side on workers; the user's compressor is one object and works in the ordered write step,
  // so one worker suffices there. The codecs get no threads of their own, so no pool waits.
  // Measured on 60i NTSC DV (an encode costs about one and a half decodes, and the filter thread
  // needs a processor of its own): 4 processors run best with two decoders and two workers; from
  // 6 on, the filter thread sets the pace.
  const unsigned cpus = usableCpus();
  decodeThreads_ = 0;
  if (sourceCodec_ == SourceCodec::Dv && !passThrough_)
    decodeThreads_ = cpus >= 4 ? kAviMaxDecodeThreads : 1;
  int workers = 1;
  // The platform's compressors make stand-alone samples, so they too run side by side.
  if (!passThrough_ && (ctx_.aviOutput.form == AviOutputForm::DvAvi ||
                        ctx_.aviOutput.form == AviOutputForm::Standard))
    workers = cpus >= 6 ? kAviMaxEncodeWorkers : (cpus >= 3 ? 2 : 1);

  ring_.resize(kAviPipelineDepth);
  for (RingFrame& f : ring_) {
    f.image = allocBytes(imageBytes_);
    if (!f.image) return false;
    if (decodeThreads_ > 0 || passThrough_) {
      f.sample = allocBytes(frameBytes_);
      if (!f.sample) return false;
    }
    f.audio.bytes.reserve(256 * 1024);
    f.audio.chunks.reserve(64);
  }
  previous_ = allocBytes(imageBytes_);
  sample_ = allocBytes(kFrameBytes);
  if (!previous_ || !sample_) return false;
  if (sourceCodec_ == SourceCodec::Compressed && !allocateReadAhead()) return false;

  // With one processor every line is already local: decode threads write the ring directly.
  for (int d = 0; d < decodeThreads_ && cpus > 1; ++d) {
    decodeImages_.push_back(allocBytes(frameBytes_));
    if (!decodeImages_.back()) return false;
  }
  for (int w = 0; w < workers; ++w) {
    auto worker = std::make_unique<Worker>();
    worker->dvEncoder.setCodecThreads(1);
    worker->bitmap = allocBytes(outPixels * 3);
    if (!worker->bitmap) return false;
    if (ctx_.aviOutput.form == AviOutputForm::Standard)
      worker->standard = std::make_unique<StandardCompressor>(standardSettings());
    workers_.push_back(std::move(worker));
  }
  return true;
}

int64_t AviFrameStages::frameCount() const { return ctx_.reader.frameCount(); }

bool AviFrameStages::samplesPassThrough() const {
  const ProcessingOptions& o = ctx_.options;
  if (ctx_.job.decodeNeeded != 0 || resize_) return false;
  // The look effects change the picture too, though they do not make the driver ask for
  // decoding: a frame that would lose them is not passed through.
  if (o.deinterlace || o.resizeEnabled || o.filmMotion24 || !o.noLetterbox() || o.redBoost ||
      o.addGrain || o.flickerRemoval || o.blurLines || o.showMotionMask || o.showLineMask)
    return false;
  const MovieFormat& src = ctx_.reader.format();
  switch (ctx_.aviOutput.form) {
    case AviOutputForm::DvAvi:
      // DV25 of the same line system, or an MXF clip's DVCPRO50 into a DVCPRO50 AVI.
      return (sourceCodec_ == SourceCodec::Dv &&
              ctx_.aviOutput.codecType == (sourcePal_ ? kCodecDvPal : kCodecDvNtsc)) ||
             (ctx_.source.sourceIsMxf && dvFamily(src.compression) == 2 &&
              dvFamily(ctx_.aviOutput.codecType) == 2);
    case AviOutputForm::Standard: {
      // The platform's DV types ('dv50', 'AVd1') store the source's own frames.
      if (o.userSelectsCompression) return false;
      const int family = dvFamily(src.compression);
      return family >= 2 && family == dvFamily(ctx_.aviOutput.codecType);
    }
    case AviOutputForm::UncompressedRgb:
    case AviOutputForm::Compressor:
      break;
  }
  return false;
}

StandardCompressionSettings AviFrameStages::standardSettings() const {
  if (ctx_.options.userSelectsCompression) return ctx_.movieCompression;
  StandardCompressionSettings s;
  s.quality = kCodecNormalQuality;
  // Frames up to 900 pixels wide are lower field first, wider ones upper field first.
  s.encoder.lowerFieldFirst = outWidth_ <= 900;
  s.encoder.wide16x9 = ctx_.aviOutput.displayAspect.wide();
  s.codecType = ctx_.aviOutput.codecType;
  if (s.codecType == kCodecAvidDv) {
    const bool rate25 = ctx_.job.outputFrameDuration > 0 &&
                        ctx_.job.outputTimeScale / ctx_.job.outputFrameDuration == 25;
    s.codecType = avidEncodingType(outWidth_, outHeight_, rate25);
  }
  return s;
}

bool AviFrameStages::validate() {
  FrameStore& fs = ctx_.frames;
  if (!validateLoopFrameSize(fs, ctx_.options, ctx_.source, height_, width_)) return false;
  fs.clipWidth = width_;
  fs.clipHeight = height_;
  fs.rowStride = width_;
  fs.outputHeight = height_;
  fs.reloadWorkingSize();
  return true;
}

bool AviFrameStages::openDecoder() {
  if (sourceCodec_ == SourceCodec::Dv) {
    const FourCC type = sourcePal_ ? kCodecDvPal : kCodecDvNtsc;
    for (int d = 0; d < decodeThreads_; ++d) {
      auto decoder = std::make_unique<ImageDecompressor>();
      if (reportStatus(decoder->open(type, width_, height_, 1),
                       ctx_.options.yuvProcessing ? kMsgDecompressYuv : kMsgDecompress))
        return false;
      dvDecoders_.push_back(std::move(decoder));
    }
  } else if (sourceCodec_ == SourceCodec::Compressed) {
    const MovieFormat& source = ctx_.reader.format();
    VfwFormat format;
    format.width = source.codedWidth;
    format.height = source.codedHeight;
    format.planes = source.planes;
    format.bitCount = source.bitCount;
    format.compression = source.compression;
    format.sizeImage = source.imageSize;
    format.extraData = source.extraData;
    if (vfwDecoder_.open(source.handler, format) != 0 ||
        vfwDecoder_.decompressBegin(32) != 0) {
      errorBox(kMsgDecompressStart);
      return false;
    }
    vfwBegun_ = true;
    // Pictures are taken from the decoder's bitmap at the loop's frame size: a decoder of
    // another size would be read past its picture (the AVI source check refuses such files).
    if (vfwDecoder_.outputSize() != static_cast<size_t>(width_) * height_ * 4) {
      errorBox(kMsgDecompressStart);
      return false;
    }
    decoded_ = allocBytes(vfwDecoder_.outputSize());
    if (!decoded_) {
      errorBox(kMsgNoMemory);
      return false;
    }
  }
  // The platform's compressor of the output type must exist before anything is written (the
  // user's own choice was checked when it was made; Avid DV frames have their own encoder).
  if (ctx_.aviOutput.form == AviOutputForm::Standard && !ctx_.options.userSelectsCompression &&
      ctx_.aviOutput.codecType != kCodecAvidDv && !passThrough_) {
    size_t most = 0;
    if (reportStatus(GetMaxCompressionSize(ctx_.aviOutput.codecType, outWidth_, outHeight_,
                                           kCodecNormalQuality, most),
                     kMsgNoOutputCodec))
      return false;
  }
  for (auto& worker : workers_) {
    if (ctx_.aviOutput.form == AviOutputForm::DvAvi) {
      CompressSettings settings;
      settings.lowerFieldFirst = true;  // DV25, 525 and 625 lines alike, is lower field first
      settings.wide16x9 = ctx_.aviOutput.displayAspect.wide();
      if (reportStatus(worker->dvEncoder.open(ctx_.aviOutput.codecType, outWidth_, outHeight_, settings),
                       ctx_.options.yuvProcessing ? kMsgCompressYuv : kMsgCompress))
        return false;
      encodedCapacity_ = worker->dvEncoder.maxCompressionSize();
    } else if (ctx_.aviOutput.form == AviOutputForm::Compressor && ctx_.aviOutput.compressor) {
      encodedCapacity_ = ctx_.aviOutput.compressor->compressGetSize();
    }
    if (encodedCapacity_ > 0) {
      worker->encoded = allocBytes(encodedCapacity_);
      if (!worker->encoded) {
        errorBox(kMsgNoMemory);
        return false;
      }
    }
  }
  return true;
}

void AviFrameStages::closeDecoder() {
  if (vfwBegun_) {
    vfwDecoder_.decompressEnd();
    vfwBegun_ = false;
  }
  vfwDecoder_.close();
  dvDecoders_.clear();
  for (auto& worker : workers_) worker->dvEncoder.close();
}

bool AviFrameStages::fail(std::string text) {
  std::lock_guard<std::mutex> lock(failureMutex_);
  if (!failed_) {
    failed_ = true;
    failure_ = std::move(text);
  }
  return false;
}

bool AviFrameStages::failRead() {
  // A movie's sample is read through the movie toolbox; an AVI's (DV-AVI too) by the AVI reader.
  if (ctx_.source.sourceViaQuickTime && !ctx_.source.sourceIsAvi)
    return failStatus(kErrFile, kMsgGetMediaSample);
  return fail(kMsgAviFrameError);
}

bool AviFrameStages::failStatus(int status, const char* text) {
  std::string full(text);
  full += ", err# ";
  full += std::to_string(status);
  return fail(std::move(full));
}

void AviFrameStages::showFailure() {
  std::lock_guard<std::mutex> lock(failureMutex_);
  if (!failure_.empty()) errorBox(failure_);
  failure_.clear();
}

void AviFrameStages::transferRemainingAudio() {
  WriterAudioSink sink;
  sink.writer = &ctx_.writer;
  ctx_.reader.transferRemainingSound(sink);
}

bool AviFrameStages::copySoundStep(int64_t sampleFrames) {
  if (ctx_.sound.readerPasses || !ctx_.sound.copy) return true;
  if (ctx_.sound.copy(sampleFrames) != 0) return true;
  return failStatus(1, kMsgCopySoundStep);
}

bool AviFrameStages::copyFinalSound() {
  if (ctx_.sound.readerPasses || !ctx_.sound.copy) return true;
  const int64_t frames = progressiveSoundFinal(ctx_.sound.outputAudioRate, ctx_.job.outputFrameDuration,
                                               ctx_.job.outputTimeScale);
  if (ctx_.sound.copy(frames) != 0) return true;
  reportStatus(1, kMsgCopySoundStep);
  return false;
}

bool AviFrameStages::pausePoint() { return waitWhilePaused(ctx_.job); }

bool AviFrameStages::stopRequested() { return ctx_.job.stopRequest != 0; }

Image AviFrameStages::workingImage(uint8_t* data, int width, int height) const {
  const PixelFormat format = bytesPerPixel_ == 2 ? PixelFormat::Yuvs : PixelFormat::Rgb24;
  return Image::packed(data, width, height, format);
}

// ---- reader thread ----

bool AviFrameStages::readFrame(int64_t k, int item, int previousItem) {
  RingFrame& frame = ring_[item];
  if (sourceCodec_ == SourceCodec::Compressed) return readCompressedFrame(k, frame, previousItem);
  if (sourceCodec_ == SourceCodec::ReaderDecoded) return readDecodedFrame(k, frame, previousItem);
  frame.audio.clear();
  ringSink_.target = &frame.audio;
  const SampleRead read = ctx_.reader.readSample(k, sample_.get(), kFrameBytes, readSink());
  ringSink_.target = nullptr;
  const int64_t size = read.size;
  if (size < 0) return failRead();
  // The data ended before the frame count the headers promise: the file is cut short.
  if (read.cutShort && k <= frameCount()) return fail(kMsgAviFrameError);
  if (static_cast<size_t>(size) > frameBytes_) return fail(kMsgSampleTooLarge);
  if (size == 0) {
    // Nothing to decode: the slot keeps the picture it had, the one of the read before (a DV
    // slot gets that read's sample, which decodes to the same picture).
    repeatPrevious(frame, previousItem);
    frame.dvAudioValid = false;
    frame.dvTime.any = false;
    frame.vaux = vaux_;
    return true;
  }
  return decodeSample(frame, static_cast<size_t>(size));
}

void AviFrameStages::repeatPrevious(RingFrame& frame, int previousItem) {
  frame.sampleSize = 0;
  if (previousItem < 0) return;
  const RingFrame& before = ring_[previousItem];
  if (frame.sample) {
    // The sample travels (a decode thread decodes it again, or it is passed through again).
    std::memcpy(frame.sample.get(), before.sample.get(), before.sampleSize);
    frame.sampleSize = before.sampleSize;
  }
  if (decodeThreads_ == 0) std::memcpy(frame.image.get(), before.image.get(), frameBytes_);
}

// ---- reader thread: readers that decode their own pictures ----

bool AviFrameStages::readDecodedFrame(int64_t k, RingFrame& frame, int previousItem) {
  frame.audio.clear();
  frame.dvAudioValid = false;
  frame.dvTime.any = false;
  frame.vaux = vaux_;
  ringSink_.target = &frame.audio;
  const SampleRead read = ctx_.reader.readSample(k, sample_.get(), kFrameBytes, readSink());
  ringSink_.target = nullptr;
  if (read.size < 0) return failRead();
  // The read past the last frame repeats the last picture, as does an empty sample.
  if (k >= frameCount() || read.size == 0) {
    repeatPrevious(frame, previousItem);
    return true;
  }
  const size_t size = static_cast<size_t>(read.size);
  if (size > frameBytes_) return fail(kMsgSampleTooLarge);
  if (passThrough_) {
    std::memcpy(frame.sample.get(), sample_.get(), size);
    frame.sampleSize = size;
    return true;
  }
  const Image img = workingImage(frame.image.get(), width_, height_);
  const int status = ctx_.reader.decodePicture(k, sample_.get(), size, img);
  if (status != 0)
    return failStatus(status, ctx_.options.yuvProcessing ? kMsgDecompressYuv : kMsgDecompress);
  return true;
}

bool AviFrameStages::decodeSample(RingFrame& frame, size_t size) {
  const uint8_t* data = sample_.get();
  if (passThrough_ && sourceCodec_ != SourceCodec::Dv) {
    // Written as it is (an MXF clip's stored frame): nothing reads its picture.
    std::memcpy(frame.sample.get(), data, size);
    frame.sampleSize = size;
    return true;
  }
  switch (sourceCodec_) {
    case SourceCodec::Uncompressed: {
      if (bytesPerPixel_ != 3) return fail(kMsgSampleTooLarge);
      if (mxfImages_) {
        // The clip's stored frame; a frame that does not decode is a read error, as it is when
        // the reader decodes it.
        const Image img = workingImage(frame.image.get(), width_, height_);
        return mxfImages_->decodeToImage(data, size, img) == 0 || failRead();
      }
      // Rows of a bottom-up bitmap may be padded to four bytes.
      size_t row = static_cast<size_t>(width_) * sourceBytesPerPixel_;
      const size_t padded = (row + 3) & ~static_cast<size_t>(3);
      if (padded != row && size >= padded * height_) row = padded;
      if (size < row * height_) return fail(kMsgDecompress);
      bitmapToFrame(frame.image.get(), data, height_, width_, sourceBytesPerPixel_, row);
      break;
    }
    case SourceCodec::Compressed:
    case SourceCodec::ReaderDecoded:
      break;  // decoded by readCompressedFrame and readDecodedFrame
    case SourceCodec::Dv: {
      // A decode thread makes the picture (decodeFrame).
      std::memcpy(frame.sample.get(), data, size);
      frame.sampleSize = size;
      if (carryDvAudio_) {
        frame.dvAudioValid = size >= dvFrameBytes(sourcePal_);
        if (frame.dvAudioValid) saveDvAudioBlocks(frame.dvAudio, data, size, sourcePal_);
        saveDvTimePacks(frame.dvTime, data, size, sourcePal_);
        readDvSourceControl(vaux_, data, size, sourcePal_, ctx_.options);
      }
      frame.vaux = vaux_;
      break;
    }
  }
  return true;
}

// ---- reader thread: compressed sources ----
//
// Frame k's picture is the k-th picture the decoder gives. A decoder that keeps pictures back to
// put them in display order gives it only after further samples: they are read ahead (each
// with the audio chunks passed before it, which stay with their own frame), and after the last
// sample the decoder gives up what it still holds. A read error or cut-short data ahead is
// reported when its own frame is reached, so the frames before it are converted as before.

bool AviFrameStages::allocateReadAhead() {
  ahead_.resize(kMaxReadAhead);
  for (AheadSample& a : ahead_) {
    a.audio.bytes.reserve(64 * 1024);
    a.audio.chunks.reserve(16);
  }
  nextRead_ = 0;
  readsEnded_ = false;
  drained_ = false;
  return true;
}

void AviFrameStages::readAhead() {
  const int64_t j = nextRead_++;
  AheadSample& a = ahead_[static_cast<size_t>(j % kMaxReadAhead)];
  a.audio.clear();
  a.cut = false;
  a.refused = false;
  ringSink_.target = &a.audio;
  const SampleRead read = ctx_.reader.readSample(j, sample_.get(), kFrameBytes, readSink());
  ringSink_.target = nullptr;
  a.size = read.size;
  if (a.size == 0 && !read.delivered) {
    // The end of the data: cut short when the headers promise more frames.
    a.cut = read.cutShort && j <= frameCount();
    readsEnded_ = true;
  }
  if (a.size < 0 || static_cast<size_t>(a.size) > frameBytes_) readsEnded_ = true;
  // The pipeline reads one sample past the last frame; nothing beyond it is needed.
  if (j >= frameCount()) readsEnded_ = true;
  if (a.size > 0 && static_cast<size_t>(a.size) <= frameBytes_ &&
      vfwDecoder_.decompressSend(sample_.get(), static_cast<size_t>(a.size)) != 0) {
    a.refused = true;
    readsEnded_ = true;
  }
}

bool AviFrameStages::readCompressedFrame(int64_t k, RingFrame& frame, int previousItem) {
  // Decompressors give RGB pictures only.
  if (bytesPerPixel_ != 3) return fail(kMsgDecompressYuv);
  while (nextRead_ <= k && !readsEnded_) readAhead();
  frame.dvAudioValid = false;
  frame.dvTime.any = false;
  frame.vaux = vaux_;
  frame.audio.clear();
  if (k >= nextRead_) {
    // Past the data's end: the slot keeps the picture it had, as for an empty sample.
    if (previousItem >= 0)
      std::memcpy(frame.image.get(), ring_[previousItem].image.get(), frameBytes_);
    return true;
  }
  AheadSample& a = ahead_[static_cast<size_t>(k % kMaxReadAhead)];
  std::swap(frame.audio, a.audio);  // capacities travel, nothing is allocated
  if (a.size < 0 || a.cut) return fail(kMsgAviFrameError);
  if (static_cast<size_t>(a.size) > frameBytes_) return fail(kMsgSampleTooLarge);
  if (a.refused) return fail(kMsgDecompress);
  if (a.size == 0) {
    if (previousItem >= 0)
      std::memcpy(frame.image.get(), ring_[previousItem].image.get(), frameBytes_);
    return true;
  }
  for (;;) {
    bool ready = false;
    if (vfwDecoder_.decompressReceive(decoded_.get(), ready) != 0) return fail(kMsgDecompress);
    if (ready) break;
    if (!readsEnded_ && nextRead_ - k < kMaxReadAhead) {
      readAhead();
    } else if (!drained_) {
      drained_ = true;
      if (vfwDecoder_.decompressDrain() != 0) return fail(kMsgDecompress);
    } else {
      return fail(kMsgDecompress);  // the decoder gives no picture for this frame
    }
  }
  bitmapToFrame(frame.image.get(), decoded_.get(), height_, width_, 4);
  return true;
}

// ---- filter thread ----

// Every frame gives one frame made from its working image.
bool AviFrameStages::filterFrame(int64_t n, int current, int next, FilterOutput& out) {
  if (passThrough_) {
    // Nothing changes the picture: the source's sample is the output frame.
    out.clear();
    out.emit(EmittedFrame::SourceSample);
    return true;
  }
  FrameStore& fs = ctx_.frames;
  const int64_t count = frameCount();
  if (n == 0) std::memcpy(previous_.get(), ring_[current].image.get(), frameBytes_);
  fs.clipWidth = width_;
  fs.clipHeight = height_;
  fs.rowStride = width_;
  fs.outputHeight = height_;
  fs.window[0] = previous_.get();
  fs.window[1] = ring_[current].image.get();
  fs.window[2] = ring_[next].image.get();
  progressiveFrameStep(fs, ctx_.options, width_, height_, n == 0 || n == count - 1);
  // The resize target was checked before the run; it leaves the geometry at the output size
  // until the next frame sets it back.
  if (resize_ && !resizeWindowFrames(fs, ctx_.options, 1, 1, sourceCodec_ == SourceCodec::Dv))
    return fail(kMsgResizeSize);
  if (ctx_.hooks.showFrame)
    frameToDisplay(fs, workingImage(fs.window[1], outWidth_, outHeight_), ctx_.hooks.showFrame);
  return true;
}

// ---- encoder thread ----

bool AviFrameStages::writePassedAudio(const PassedAudio& audio) {
  for (const PassedAudio::Chunk& c : audio.chunks) {
    if (!ctx_.writer.writeSound(audio.bytes.data() + c.offset, c.size))
      return fail({});
  }
  return true;
}

bool AviFrameStages::encodeFrame(int64_t, int, int current, int workerIndex) {
  Worker& worker = *workers_[workerIndex];
  RingFrame& frame = ring_[current];
  const bool yuv = ctx_.options.yuvProcessing != 0;
  switch (ctx_.aviOutput.form) {
    case AviOutputForm::DvAvi: {
      const Image img = workingImage(frame.image.get(), outWidth_, outHeight_);
      size_t size = 0;
      const int status = worker.dvEncoder.CompressImage(img, worker.encoded.get(), encodedCapacity_, size);
      if (status != 0) return failStatus(status, yuv ? kMsgCompressYuv : kMsgCompress);
      if (carryDvAudio_) {
        if (frame.dvAudioValid)
          restoreDvAudioBlocks(frame.dvAudio, worker.encoded.get(), size, sourcePal_);
        restoreDvTimePacks(frame.dvTime, worker.encoded.get(), size, sourcePal_);
      }
      patchDvSourceControl(carryDvAudio_ && frame.vaux.known ? frame.vaux : outputVaux_,
                           worker.encoded.get(), size, sourcePal_);
      worker.data = worker.encoded.get();
      worker.size = size;
      break;
    }
    case AviOutputForm::Standard: {
      const Image img = workingImage(frame.image.get(), outWidth_, outHeight_);
      uint8_t* data = nullptr;
      size_t size = 0;
      const int status = worker.standard->SCCompressImage(img, data, size);
      if (status != 0) return failStatus(status, yuv ? kMsgCompressYuv : kMsgCompress);
      if (dvFrames_) patchDvSourceControl(outputVaux_, data, size, outHeight_ > 500);
      worker.data = data;
      worker.size = size;
      break;
    }
    case AviOutputForm::UncompressedRgb:
    case AviOutputForm::Compressor:
      imageToBitmap(worker.bitmap.get(), workingImage(frame.image.get(), outWidth_, outHeight_));
      worker.data = worker.bitmap.get();
      worker.size = static_cast<size_t>(outWidth_) * outHeight_ * 3;
      break;
  }
  return true;
}

bool AviFrameStages::writeFrame(int64_t n, int, EmittedFrame kind, int current, int,
                                int workerIndex) {
  Worker& worker = *workers_[workerIndex];
  // The audio passed up to the next frame's read goes before this frame, as it does when the
  // next frame is read before this one is written.
  for (int64_t k = audioWrittenThrough_ + 1; k <= n + 1; ++k) {
    if (!writePassedAudio(ring_[static_cast<size_t>(k % kAviPipelineDepth)].audio)) return false;
    audioWrittenThrough_ = k;
  }
  if (kind == EmittedFrame::SourceSample) {
    const RingFrame& frame = ring_[current];
    if (!ctx_.writer.writeSourceSample(frame.sample.get(), frame.sampleSize)) return fail({});
  } else if (ctx_.aviOutput.form == AviOutputForm::Compressor) {
    VfwCompressor* c = ctx_.aviOutput.compressor;
    size_t size = 0;
    bool key = true;
    if (c == nullptr ||
        c->compress(worker.bitmap.get(), worker.encoded.get(), encodedCapacity_, size, key) != 0 ||
        size == 0)
      return fail(ctx_.options.yuvProcessing ? kMsgCompressYuv : kMsgCompress);
    if (dvFrames_) patchDvSourceControl(outputVaux_, worker.encoded.get(), size, outHeight_ > 500);
    worker.data = worker.encoded.get();
    worker.size = size;
  }
  if (kind == EmittedFrame::Encoded && !ctx_.writer.writeEncodedFrame(worker.data, worker.size))
    return fail({});

  char text[64];
  std::snprintf(text, sizeof text, kMsgProcessingFrame, static_cast<int>(n));
  const int64_t count = frameCount();
  int percent = static_cast<int>((n + 1) * 100 / (count > 0 ? count : 1));
  if (percent < 1) percent = 1;
  ctx_.job.setProgress(text, percent);
  if (ctx_.hooks.progressChanged) ctx_.hooks.progressChanged();
  // Sound copied by amount follows every fifth frame (the rest goes after the last one).
  if (n + 1 < count && (n + 1) % 5 == 0 &&
      !copySoundStep(progressiveSoundStep(ctx_.sound.outputAudioRate, ctx_.job.outputFrameDuration,
                                          ctx_.job.outputTimeScale)))
    return false;
  return true;
}

// ---- decode threads ----

bool AviFrameStages::decodeFrame(int64_t, int item, int decoder) {
  RingFrame& frame = ring_[item];
  if (frame.sampleSize == 0) return true;
  // The picture is made in the decode thread's own image and copied into the ring in one go:
  // the ring's lines were last used on other processors, and claiming them one store at a time
  // costs the conversion more than the copy does (measured: 104 ms against 71 ms for 300 NTSC
  // frames on 4 cores).
  uint8_t* own = decodeImages_.empty() ? frame.image.get() : decodeImages_[decoder].get();
  Image img = workingImage(own, width_, height_);
  const int status =
      dvDecoders_[decoder]->DecompressImage(frame.sample.get(), frame.sampleSize, img);
  if (status != 0)
    return failStatus(status, ctx_.options.yuvProcessing ? kMsgDecompressYuv : kMsgDecompress);
  if (own != frame.image.get()) std::memcpy(frame.image.get(), own, frameBytes_);
  return true;
}

}  // namespace kelvo
