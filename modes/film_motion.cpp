// processFilmMotion: a plain sequential loop over groups of five source frames. The frame
// pipeline hands its filter step one frame and its neighbour; a group operation needs a window
// of seven decoded frames and gives five at once, so this loop reads, decodes, filters, encodes
// and writes each group in turn.
//
// Window of group n (n = 0, 5, 10, ...): slot k holds source frame n - 1 + k; in the first group
// slot 0 repeats frame 0, and slots past the source's last frame repeat the last frame read.
// Slots 5 and 6 become slots 0 and 1 of the next group, their pictures kept from before the
// filters ran, so every sample is read and decoded once.

#include "modes/film_motion.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "core/messages.h"
#include "core/requests.h"
#include "filters/retiming.h"
#include "filters/validate_frame_size.h"
#include "modes/avi_frame_stages.h"
#include "modes/dv_audio_blocks.h"
#include "modes/dv_time_packs.h"
#include "modes/mode_messages.h"
#include "modes/movie_reader.h"
#include "modes/movie_writer.h"
#include "platform/movie/image_codec.h"
#include "platform/vfw/vfw_codec.h"

namespace kelvo {
namespace {

constexpr const char* kMsgProcessingGroup = "Processing frames %d-%d...";
constexpr const char* kMsgNewGWorldFilm = "NewGWorld Error\rDisplay depth not 24 bits minimum\rOr out of memory";
constexpr const char* kMsgMaxCompressionSize =
    "GetMaxCompressionSize Error\rPossible problem: full (\"Recommended\") installation of QuickTime not done\n";
constexpr const char* kMsgCopySound = "CopySound Error";

BufferPtr<uint8_t> allocBytes(size_t n) {
  return BufferPtr<uint8_t>(static_cast<uint8_t*>(std::calloc(n == 0 ? 1 : n, 1)));
}

// What one window slot holds besides its picture.
struct SlotInfo {
  int64_t source = -1;         // source frame number; -1 in no slot yet
  bool pastEnd = false;        // the slot repeats the last frame after the source's end
  PassedAudio audio;           // sound the reader passed before this frame's sample
  DvAudioSave dvAudio;         // audio blocks of the source DV frame
  bool dvAudioValid = false;   // dvAudio holds a whole frame's blocks
  DvTimeSave dvTime;           // timecode and recording date packs of the source DV frame
  DvVauxFlags vaux;            // source-control flags for the encoded frame
};

// Keeps the sound the reader passes in the slot being read.
struct SlotSoundSink : MovieSoundSink {
  PassedAudio* target = nullptr;
  bool soundBlock(const uint8_t* data, size_t size) override {
    if (target) target->add(data, size);
    return true;
  }
};

// Writes the sound straight to the output (after the last frame).
struct WriterSoundSink : MovieSoundSink {
  MovieWriter* writer = nullptr;
  bool soundBlock(const uint8_t* data, size_t size) override { return writer->writeSound(data, size); }
};

enum class Step { Go, Stop, Fail };

class FilmMotionRun {
 public:
  FilmMotionRun(ModeContext& ctx, const FilmMotionTiming& timing) : ctx_(ctx), timing_(timing) {}
  ~FilmMotionRun() { closeCodecs(); }

  int run();

 private:
  bool allocate();
  bool openCodecs();
  void closeCodecs();
  Step readGroup(int64_t n);
  Step readSlot(int k, int64_t source);
  bool decode(int k, size_t size);
  bool writeGroup();
  bool writeFrame(int i);
  bool copySound(int64_t sampleFrames);
  Image workingImage(uint8_t* data) const {
    return Image::packed(data, width_, height_, bytesPerPixel_ == 2 ? PixelFormat::Yuvs : PixelFormat::Rgb24);
  }
  uint8_t* image(int k) { return images_[static_cast<size_t>(k)].get(); }

  ModeContext& ctx_;
  const FilmMotionTiming& timing_;
  int width_ = 0;
  int height_ = 0;
  int bytesPerPixel_ = 3;
  size_t frameBytes_ = 0;  // row bytes x height: one working image, the largest sample taken
  int64_t frameCount_ = 0;
  MovieCodec codec_ = MovieCodec::Dv;
  int sourceBytesPerPixel_ = 3;
  bool sourcePal_ = false;
  bool carryDvAudio_ = false;  // DV source written as DV of the same line system

  BufferPtr<uint8_t> images_[kWindowSlots];
  BufferPtr<uint8_t> carry_[2];  // pictures of slots 5 and 6 before the filters ran
  SlotInfo slots_[kWindowSlots];
  BufferPtr<uint8_t> sample_;    // the sample being read
  BufferPtr<uint8_t> decoded_;   // a decompressor's bottom-up bitmap
  BufferPtr<uint8_t> bitmap_;    // bottom-up BGR of the output frame
  BufferPtr<uint8_t> encoded_;   // the encoded output frame
  size_t encodedCapacity_ = 0;
  DvVauxFlags vaux_;             // remembered across source frames
  SlotSoundSink slotSink_;

  ImageDecompressor dvDecoder_;
  ImageCompressor dvEncoder_;
  VfwDecompressor vfwDecoder_;
  bool vfwBegun_ = false;
};

bool FilmMotionRun::allocate() {
  const MovieFormat& format = ctx_.reader.format();
  width_ = format.width;
  height_ = format.height;
  bytesPerPixel_ = ctx_.options.yuvProcessing ? 2 : 3;
  if (width_ <= 0 || height_ <= 0) return false;
  frameBytes_ = static_cast<size_t>(width_) * height_ * bytesPerPixel_;
  if (frameBytes_ > kFrameBytes) return false;
  codec_ = format.codec;
  sourceBytesPerPixel_ = format.bitsPerPixel / 8 < 3 ? 3 : format.bitsPerPixel / 8;
  sourcePal_ = height_ > 500;
  carryDvAudio_ = codec_ == MovieCodec::Dv && ctx_.aviOutput.form == AviOutputForm::DvAvi &&
                  (ctx_.aviOutput.codecType == kCodecDvPal) == sourcePal_;
  for (auto& img : images_) {
    img = allocBytes(frameBytes_);
    if (!img) return false;
  }
  for (auto& c : carry_) {
    c = allocBytes(frameBytes_);
    if (!c) return false;
  }
  for (SlotInfo& s : slots_) {
    s.audio.bytes.reserve(256 * 1024);
    s.audio.chunks.reserve(64);
  }
  sample_ = allocBytes(kFrameBytes);
  bitmap_ = allocBytes(static_cast<size_t>(width_) * height_ * 3);
  return sample_ && bitmap_;
}

bool FilmMotionRun::openCodecs() {
  const bool yuv = ctx_.options.yuvProcessing != 0;
  if (codec_ == MovieCodec::Dv) {
    if (reportStatus(dvDecoder_.open(sourcePal_ ? kCodecDvPal : kCodecDvNtsc, width_, height_, 1),
                     yuv ? kMsgDecompressYuv : kMsgDecompress))
      return false;
  } else if (codec_ == MovieCodec::Compressed) {
    const MovieFormat& source = ctx_.reader.format();
    VfwFormat format;
    format.width = source.codedWidth;
    format.height = source.codedHeight;
    format.planes = source.planes;
    format.bitCount = source.bitCount;
    format.compression = source.compression;
    format.sizeImage = source.imageSize;
    format.extraData = source.extraData;
    if (vfwDecoder_.open(source.handler, format) != 0 || vfwDecoder_.decompressBegin(32) != 0) {
      errorBox(kMsgDecompressStart);
      return false;
    }
    vfwBegun_ = true;
    decoded_ = allocBytes(vfwDecoder_.outputSize());
    if (!decoded_) {
      errorBox(kMsgNoMemory);
      return false;
    }
  }
  if (ctx_.aviOutput.form == AviOutputForm::DvAvi) {
    // The encoder must exist for the output type before anything is decoded.
    size_t largest = 0;
    if (codec_ != MovieCodec::Compressed &&
        reportStatus(GetMaxCompressionSize(ctx_.aviOutput.codecType, width_, height_, kCodecNormalQuality, largest),
                     kMsgMaxCompressionSize))
      return false;
    CompressSettings settings;
    settings.lowerFieldFirst = true;  // DV25, 525 and 625 lines alike, is lower field first
    if (reportStatus(dvEncoder_.open(ctx_.aviOutput.codecType, width_, height_, settings),
                     yuv ? kMsgCompressYuv : kMsgCompress))
      return false;
    encodedCapacity_ = dvEncoder_.maxCompressionSize();
  } else if (ctx_.aviOutput.form == AviOutputForm::Compressor && ctx_.aviOutput.compressor) {
    encodedCapacity_ = ctx_.aviOutput.compressor->compressGetSize();
  }
  if (encodedCapacity_ > 0) {
    encoded_ = allocBytes(encodedCapacity_);
    if (!encoded_) {
      errorBox(kMsgNoMemory);
      return false;
    }
  }
  return true;
}

void FilmMotionRun::closeCodecs() {
  if (vfwBegun_) {
    vfwDecoder_.decompressEnd();
    vfwBegun_ = false;
  }
  vfwDecoder_.close();
  dvDecoder_.close();
  dvEncoder_.close();
}

// Decodes the sample of `size` bytes in sample_ into image k.
bool FilmMotionRun::decode(int k, size_t size) {
  const bool yuv = ctx_.options.yuvProcessing != 0;
  const uint8_t* data = sample_.get();
  uint8_t* dst = image(k);
  switch (codec_) {
    case MovieCodec::Uncompressed: {
      if (bytesPerPixel_ != 3) {
        errorBox(kMsgSampleTooLarge);
        return false;
      }
      // Rows of a bottom-up bitmap may be padded to four bytes.
      size_t row = static_cast<size_t>(width_) * sourceBytesPerPixel_;
      const size_t padded = (row + 3) & ~static_cast<size_t>(3);
      if (padded != row && size >= padded * height_) row = padded;
      if (size < row * height_) {
        errorBox(kMsgDecompress);
        return false;
      }
      bitmapToFrame(dst, data, height_, width_, sourceBytesPerPixel_, row);
      return true;
    }
    case MovieCodec::Compressed:
      // Decompressors give RGB pictures only.
      if (yuv || vfwDecoder_.decompress(data, size, decoded_.get()) != 0) {
        errorBox(yuv ? kMsgDecompressYuv : kMsgDecompress);
        return false;
      }
      bitmapToFrame(dst, decoded_.get(), height_, width_, 4);
      return true;
    case MovieCodec::Dv: {
      Image img = workingImage(dst);
      return reportStatus(dvDecoder_.DecompressImage(data, size, img), yuv ? kMsgDecompressYuv : kMsgDecompress) == 0;
    }
  }
  return false;
}

// Reads source frame `source` into slot k (source >= frameCount_ repeats slot k - 1).
Step FilmMotionRun::readSlot(int k, int64_t source) {
  SlotInfo& slot = slots_[k];
  slot.source = source;
  slot.pastEnd = source >= frameCount_;
  slot.audio.clear();
  slot.dvAudioValid = false;
  slot.dvTime.any = false;
  if (slot.pastEnd) {
    // Past the end the last frame read repeats; it carries neither its sound nor its DV audio
    // blocks a second time.
    std::memcpy(image(k), image(k - 1), frameBytes_);
    slot.vaux = slots_[k - 1].vaux;
    return Step::Go;
  }
  slotSink_.target = &slot.audio;
  const SampleRead read = ctx_.reader.readSample(source, sample_.get(), kFrameBytes, &slotSink_);
  slotSink_.target = nullptr;
  if (read.size < 0 || read.cutShort || !read.delivered) {
    errorBox(kMsgAviFrameError);
    return Step::Fail;
  }
  const size_t size = static_cast<size_t>(read.size);
  if (size > frameBytes_) {
    errorBox(kMsgSampleTooLarge);
    return Step::Fail;
  }
  if (size == 0) {
    // An empty sample keeps the picture of the most recent frame before it.
    if (k > 0) std::memcpy(image(k), image(k - 1), frameBytes_);
    slot.vaux = vaux_;
    return Step::Go;
  }
  if (carryDvAudio_) {
    slot.dvAudioValid = size >= dvFrameBytes(sourcePal_);
    if (slot.dvAudioValid) saveDvAudioBlocks(slot.dvAudio, sample_.get(), size, sourcePal_);
    saveDvTimePacks(slot.dvTime, sample_.get(), size, sourcePal_);
    readDvSourceControl(vaux_, sample_.get(), size, sourcePal_, ctx_.options);
  }
  slot.vaux = vaux_;
  return decode(k, size) ? Step::Go : Step::Fail;
}

Step FilmMotionRun::readGroup(int64_t n) {
  int first = 2;
  if (n == 0) {
    first = 1;
  } else {
    // Slots 5 and 6 of the group before are frames n - 1 and n.
    std::memcpy(image(0), carry_[0].get(), frameBytes_);
    std::memcpy(image(1), carry_[1].get(), frameBytes_);
    std::swap(slots_[0], slots_[5]);
    std::swap(slots_[1], slots_[6]);
  }
  for (int k = first; k < kWindowSlots; ++k) {
    if (k > first && ctx_.job.stopRequest) return Step::Stop;
    const Step step = readSlot(k, n - 1 + k);
    if (step != Step::Go) return step;
  }
  if (n == 0) {
    std::memcpy(image(0), image(1), frameBytes_);
    slots_[0].source = 0;
    slots_[0].pastEnd = false;
    slots_[0].audio.clear();  // frame 0's sound goes with slot 1
    slots_[0].vaux = slots_[1].vaux;
  }
  std::memcpy(carry_[0].get(), image(5), frameBytes_);
  std::memcpy(carry_[1].get(), image(6), frameBytes_);
  return Step::Go;
}

// Encodes and writes image i, the output frame of source frame n + i (slot i + 1's sample).
bool FilmMotionRun::writeFrame(int i) {
  const SlotInfo& from = slots_[i + 1];
  for (const PassedAudio::Chunk& c : from.audio.chunks)
    if (!ctx_.writer.writeSound(from.audio.bytes.data() + c.offset, c.size)) return false;

  const Image img = workingImage(image(i));
  const bool yuv = ctx_.options.yuvProcessing != 0;
  const bool needBitmap = ctx_.aviOutput.form != AviOutputForm::DvAvi || ctx_.hooks.showFrame;
  if (needBitmap) imageToBitmap(bitmap_.get(), img);
  if (ctx_.hooks.showFrame) ctx_.hooks.showFrame(width_, height_, bitmap_.get());

  switch (ctx_.aviOutput.form) {
    case AviOutputForm::DvAvi: {
      size_t size = 0;
      if (reportStatus(dvEncoder_.CompressImage(img, encoded_.get(), encodedCapacity_, size),
                       yuv ? kMsgCompressYuv : kMsgCompress))
        return false;
      if (carryDvAudio_) {
        if (from.dvAudioValid && !from.pastEnd)
          restoreDvAudioBlocks(from.dvAudio, encoded_.get(), size, sourcePal_);
        patchDvSourceControl(from.vaux, encoded_.get(), size, sourcePal_);
        if (!from.pastEnd) restoreDvTimePacks(from.dvTime, encoded_.get(), size, sourcePal_);
      }
      return ctx_.writer.writeEncodedFrame(encoded_.get(), size);
    }
    case AviOutputForm::UncompressedRgb:
      return ctx_.writer.writeEncodedFrame(bitmap_.get(), static_cast<size_t>(width_) * height_ * 3);
    case AviOutputForm::Compressor: {
      VfwCompressor* c = ctx_.aviOutput.compressor;
      size_t size = 0;
      bool key = true;
      if (c == nullptr || c->compress(bitmap_.get(), encoded_.get(), encodedCapacity_, size, key) != 0 ||
          size == 0) {
        errorBox(yuv ? kMsgCompressYuv : kMsgCompress);
        return false;
      }
      return ctx_.writer.writeEncodedFrame(encoded_.get(), size);
    }
  }
  return false;
}

bool FilmMotionRun::writeGroup() {
  for (int i = 0; i < kFilmMotionGroup; ++i)
    if (!writeFrame(i)) return false;
  return true;
}

bool FilmMotionRun::copySound(int64_t sampleFrames) {
  if (!timing_.copySound) return true;
  if (timing_.copySound(sampleFrames) != 0) return true;
  reportStatus(1, kMsgCopySound);
  return false;
}

int FilmMotionRun::run() {
  if (!allocate()) {
    errorBox(kMsgNewGWorldFilm);
    return 0;
  }
  frameCount_ = ctx_.reader.frameCount();
  if (frameCount_ <= 0) {
    noticeBox(kMsgZeroLength);
    return 0;
  }
  FrameStore& fs = ctx_.frames;
  if (ctx_.options.yuvProcessing)
    setYuvMode(fs);
  else
    setRgbMode(fs);
  const int rowBytes = (width_ * bytesPerPixel_) & 0x3FFF;
  if (!validateFrameSize(fs, ctx_.options, ctx_.source, height_, width_, rowBytes)) return 0;
  if (!openCodecs()) return 0;

  const int fieldOrder = fieldOrderForWidth(width_);
  FrameWindow window{};
  for (int k = 0; k < kWindowSlots; ++k) window[k] = image(k);

  bool stopped = false;
  for (int64_t n = 0; n < frameCount_; n += kFilmMotionGroup) {
    if (ctx_.job.stopRequest || waitWhilePaused(ctx_.job)) {
      stopped = true;
      break;
    }
    const Step step = readGroup(n);
    if (step == Step::Fail) return 0;
    if (step == Step::Stop) {
      stopped = true;
      break;
    }
    fs.clipWidth = width_;
    fs.clipHeight = height_;
    fs.rowStride = width_;
    fs.outputHeight = height_;
    OutputList out{};
    convert60iTo24pGroup(fs, ctx_.options, window, out, fieldOrder);
    outputBlurPass(fs, ctx_.options, window, out);
    filmMotionPulldown(fs, window, out, fieldOrder);
    if (!writeGroup()) return 0;
    if (!copySound(filmMotionGroupSoundStep(timing_))) return 0;

    char text[64];
    std::snprintf(text, sizeof text, kMsgProcessingGroup, static_cast<int>(n + 1), static_cast<int>(n + 5));
    int percent = static_cast<int>(n * 100 / frameCount_);
    if (percent < 1) percent = 1;
    ctx_.job.setProgress(text, percent);
    if (ctx_.hooks.progressChanged) ctx_.hooks.progressChanged();
  }
  if (!stopped) {
    WriterSoundSink sink;
    sink.writer = &ctx_.writer;
    if (!ctx_.reader.transferRemainingSound(sink)) return 0;
    if (!copySound(filmMotionFinalSoundStep(timing_))) return 0;
  }
  closeCodecs();
  return 1;
}

int64_t soundStep(const FilmMotionTiming& t, int frames) {
  if (t.outputTimeScale <= 0) return 0;
  return static_cast<int64_t>(t.outputAudioRate) * frames * t.outputFrameDuration / t.outputTimeScale;
}

}  // namespace

int64_t filmMotionGroupSoundStep(const FilmMotionTiming& timing) { return soundStep(timing, 5); }
int64_t filmMotionFinalSoundStep(const FilmMotionTiming& timing) { return soundStep(timing, 10); }

int processFilmMotion(ModeContext& ctx, const FilmMotionTiming& timing) {
  FilmMotionRun run(ctx, timing);
  return run.run();
}

}  // namespace kelvo
