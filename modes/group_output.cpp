#include "modes/group_output.h"

#include <cstring>
#include <mutex>

#include "core/messages.h"
#include "modes/avid_description.h"
#include "modes/dv_audio_blocks.h"
#include "modes/dv_start_timecode.h"
#include "modes/dv_time_packs.h"
#include "modes/mode_messages.h"
#include "modes/movie_writer.h"
#include "modes/picture_labels.h"
#include "platform/vfw/vfw_codec.h"

namespace kelvo {

GroupOutput::GroupOutput(ModeContext& ctx, WorkerPool& pool, GroupWindow& window)
    : ctx_(ctx), pool_(pool), window_(&window) {}

GroupOutput::~GroupOutput() { close(); }

void GroupOutput::close() {
  for (auto& e : encoders_) e->close();
  encoders_.clear();
  standard_.clear();
}

bool GroupOutput::open(int width, int height, const char* maxSizeMessage, int encoders) {
  const int workers = encoders > 0 && encoders < pool_.size() ? encoders : pool_.size();
  encoderWorkers_ = workers;
  retimedFrames_ = 0;
  lastTime_.any = false;
  encoderLocks_ = std::make_unique<std::mutex[]>(static_cast<size_t>(workers));
  width_ = width;
  height_ = height;
  const bool yuv = ctx_.options.yuvProcessing != 0;
  const AviOutputSetup& out = ctx_.aviOutput;
  userCompression_ = false;
  dvType_ = FourCC{};
  const size_t bitmapBytes = static_cast<size_t>(width) * height * 3;
  switch (out.form) {
    case AviOutputForm::DvAvi:
      kind_ = Kind::Codec;
      break;
    case AviOutputForm::Standard:
      userCompression_ = ctx_.options.userSelectsCompression != 0;
      kind_ = userCompression_ ? Kind::Standard : Kind::Codec;
      break;
    case AviOutputForm::UncompressedRgb:
      kind_ = Kind::Bitmap;
      break;
    case AviOutputForm::Compressor:
      kind_ = Kind::Compressor;
      userCompression_ = true;
      break;
  }
  if (kind_ == Kind::Codec) {
    // 'AVd1' frames are DV25 in standard definition and DVCPRO HD at the stored raster above it.
    FourCC codecType = out.codecType;
    if (codecType == kCodecAvidDv) {
      const bool rate25 = ctx_.job.outputFrameDuration > 0 &&
                          ctx_.job.outputTimeScale / ctx_.job.outputFrameDuration == 25;
      codecType = avidEncodingType(width, height, rate25);
    }
    // The encoder must exist for the output type before anything is decoded.
    size_t largest = 0;
    if (reportStatus(
            GetMaxCompressionSize(codecType, width, height, kCodecNormalQuality, largest),
            maxSizeMessage))
      return false;
    CompressSettings settings;
    settings.lowerFieldFirst = height <= 576;  // SD DV is lower field first, HD upper
    settings.wide16x9 = out.displayAspect.wide();
    for (int w = 0; w < workers; ++w) {
      auto encoder = std::make_unique<ImageCompressor>();
      encoder->setCodecThreads(1);
      if (reportStatus(encoder->open(codecType, width, height, settings),
                       yuv ? kMsgCompressYuv : kMsgCompress))
        return false;
      capacity_ = encoder->maxCompressionSize();
      encoders_.push_back(std::move(encoder));
    }
    if (isDvCodecType(codecType)) dvType_ = codecType;
  } else if (kind_ == Kind::Standard) {
    for (int w = 0; w < workers; ++w)
      standard_.push_back(std::make_unique<StandardCompressor>(ctx_.movieCompression));
    size_t largest = 0;
    if (GetMaxCompressionSize(ctx_.movieCompression.codecType, width, height, kCodecNormalQuality,
                              largest) == 0)
      capacity_ = largest;
  } else {
    capacity_ = bitmapBytes;
  }
  // Each output frame's room is made by its first encode: a run that passes every frame
  // through never touches it.
  frameRoom_ = capacity_ > bitmapBytes ? capacity_ : bitmapBytes;
  for (auto& o : out_) o.clear();
  if (kind_ == Kind::Compressor && out.compressor)
    compressed_.resize(out.compressor->compressGetSize());
  dvFlags_ = dvOutputFlags(out.displayAspect, out.fieldOrder);
  dvFrames_ = kind_ == Kind::Codec ? !dvType_.isZero()
                                   : outputFramesAreDv(out.form, ctx_.movieCompression.codecType,
                                                       out.compressor);
  const bool sourcePal = window_->sourcePal();
  carryDvAudio_ = window_->codec() == MovieCodec::Dv && !window_->readerDecodes() &&
                  out.form == AviOutputForm::DvAvi && (out.codecType == kCodecDvPal) == sourcePal;
  return true;
}

// Output frame i from frame f on worker `worker`: 0, or the code to report.
int GroupOutput::encodeOne(const GroupFrame& f, int i, int worker) {
  // Fewer encoders than workers: workers share them, one encode at a time on each.
  std::unique_lock<std::mutex> shared;
  if (encoderWorkers_ < pool_.size()) {
    worker %= encoderWorkers_;
    shared = std::unique_lock<std::mutex>(encoderLocks_[worker]);
  }
  const GroupSlot& s = window_->slot(f.slot);
  const Image img = window_->image(f.slot, width_, height_);
  std::vector<uint8_t>& dst = out_[i];
  if (dst.size() < frameRoom_) dst.resize(frameRoom_);  // once per output position and run
  switch (kind_) {
    case Kind::Codec: {
      size_t size = 0;
      const int status =
          encoders_[static_cast<size_t>(worker)]->CompressImage(img, dst.data(), dst.size(), size);
      if (status != 0) return status;
      const bool pal = window_->sourcePal();
      // A source frame's own flags where they travel with it; the output's everywhere else.
      const DvVauxFlags* flags = dvFrames_ ? &dvFlags_ : nullptr;
      if (carryDvAudio_ && f.dvFrom >= 0) {
        const GroupSlot& from = window_->slot(f.dvFrom);
        if (from.dvAudioValid && !from.pastEnd)
          restoreDvAudioBlocks(from.dvAudio, dst.data(), size, pal);
        if (from.vaux.known) flags = &from.vaux;
        if (!from.pastEnd) restoreDvTimePacks(from.dvTime, dst.data(), size, pal);
      } else if (carryDvAudio_ && f.vauxFrom >= 0 && window_->slot(f.vauxFrom).vaux.known) {
        flags = &window_->slot(f.vauxFrom).vaux;
      }
      if (flags) patchDvSourceControl(*flags, dst.data(), size, pal);
      sizes_[i] = size;
      return 0;
    }
    case Kind::Standard: {
      const uint8_t* data = nullptr;
      size_t size = 0;
      const int status = standard_[static_cast<size_t>(worker)]->SCCompressImage(img, data, size);
      if (status != 0) return status;
      if (size > dst.size()) dst.resize(size);  // grows once, to the codec's largest frame
      std::memcpy(dst.data(), data, size);
      if (dvFrames_) patchDvSourceControl(dvFlags_, dst.data(), size, window_->sourcePal());
      sizes_[i] = size;
      return 0;
    }
    case Kind::Bitmap:
    case Kind::Compressor:
      imageToBitmap(dst.data(), img);
      sizes_[i] = static_cast<size_t>(width_) * height_ * 3;
      return 0;
  }
  (void)s;
  return 0;
}

int GroupOutput::prepareEncode(const GroupFrame* frames, int count) {
  frames_ = frames;
  todoCount_ = 0;
  for (int i = 0; i < count && i < kMaxGroupOutputs; ++i) {
    status_[i] = 0;
    if (!frames[i].sourceSample) todo_[todoCount_++] = i;
  }
  return todoCount_;
}

void GroupOutput::encodeTask(int t, int worker) {
  const int i = todo_[t];
  status_[i] = encodeOne(frames_[i], i, worker);
}

bool GroupOutput::finishEncode() {
  for (int t = 0; t < todoCount_; ++t) {
    if (status_[todo_[t]] == 0) continue;
    reportStatus(status_[todo_[t]], ctx_.options.yuvProcessing ? kMsgCompressYuv : kMsgCompress);
    return false;
  }
  return true;
}

bool GroupOutput::encode(const GroupFrame* frames, int count) {
  auto task = [this](int t, int worker) { encodeTask(t, worker); };
  pool_.run(prepareEncode(frames, count), task);
  return finishEncode();
}

bool GroupOutput::write(const GroupFrame* frames, int count, bool preview) {
  for (int i = 0; i < count && i < kMaxGroupOutputs; ++i)
    if (!writeOne(frames, i, preview)) return false;
  return true;
}

bool GroupOutput::writeOne(const GroupFrame* frames, int i, bool preview) {
  const GroupFrame& f = frames[i];
  if (preview && ctx_.hooks.showFrame)
    frameToDisplay(ctx_.frames, window_->image(f.slot, width_, height_), ctx_.hooks.showFrame);
  if (carryDvAudio_ && ctx_.aviOutput.dvTimecodeFps > 0 && kind_ == Kind::Codec)
    return writeRetimedDv(f, i);
  if (f.sourceSample) {
    const GroupSlot& s = window_->slot(f.slot);
    return ctx_.writer.writeSourceSample(s.sample, s.size);
  }
  if (kind_ == Kind::Compressor) {
    VfwCompressor* c = ctx_.aviOutput.compressor;
    size_t size = 0;
    bool key = true;
    if (c == nullptr ||
        c->compress(out_[i].data(), compressed_.data(), compressed_.size(), size, key) != 0 ||
        size == 0) {
      errorBox(ctx_.options.yuvProcessing ? kMsgCompressYuv : kMsgCompress);
      return false;
    }
    if (dvFrames_) patchDvSourceControl(dvFlags_, compressed_.data(), size, window_->sourcePal());
    return ctx_.writer.writeEncodedFrame(compressed_.data(), size);
  }
  return ctx_.writer.writeEncodedFrame(out_[i].data(), sizes_[i]);
}

// DV frame i stamped with its own output time: a source sample is copied first (the window's
// sample may be written again); an encoded frame takes its slot's time packs (the places of
// the timecode packs and the recording date), where it has none of its own yet.
bool GroupOutput::writeRetimedDv(const GroupFrame& f, int i) {
  std::vector<uint8_t>& dst = out_[i];
  const bool pal = window_->sourcePal();
  size_t size = sizes_[i];
  if (f.sourceSample) {
    const GroupSlot& s = window_->slot(f.slot);
    if (dst.size() < s.size) dst.resize(s.size);  // once per output position and run
    std::memcpy(dst.data(), s.sample, s.size);
    size = s.size;
  } else {
    // A frame past the source's end repeats the last picture; it takes the last time packs.
    const int slot = f.dvFrom >= 0 ? f.dvFrom : f.vauxFrom >= 0 ? f.vauxFrom : f.slot;
    const GroupSlot& from = window_->slot(slot);
    if (!from.pastEnd) lastTime_ = from.dvTime;
    restoreDvTimePacks(lastTime_, dst.data(), size, pal);
  }
  const AviOutputSetup& out = ctx_.aviOutput;
  stampDvTimecode(dst.data(), size, pal,
                  timecodeAfter(out.dvTimecodeStart, retimedFrames_++, out.dvTimecodeFps));
  return f.sourceSample ? ctx_.writer.writeSourceSample(dst.data(), size)
                        : ctx_.writer.writeEncodedFrame(dst.data(), size);
}

}  // namespace kelvo
