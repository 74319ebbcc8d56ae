#include "modes/group_window.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/messages.h"
#include "core/result_codes.h"
#include "modes/mode_messages.h"

namespace kelvo {
namespace {


BufferPtr<uint8_t> allocBytes(size_t n) {
  return BufferPtr<uint8_t>(static_cast<uint8_t*>(std::calloc(n == 0 ? 1 : n, 1)));
}

}  // namespace

GroupWindow::GroupWindow(ModeContext& ctx, WorkerPool& pool) : ctx_(ctx), pool_(pool) {}

GroupWindow::~GroupWindow() { closeDecoders(); }

bool GroupWindow::SlotSink::soundBlock(const uint8_t* data, size_t size) {
  if (target) target->add(data, size);
  return true;
}

bool GroupWindow::allocate(int slots, size_t imageBytes, bool carry) {
  const MovieFormat& format = ctx_.reader.format();
  width_ = format.width;
  height_ = format.height;
  bytesPerPixel_ = ctx_.options.yuvProcessing ? 2 : 3;
  if (width_ <= 0 || height_ <= 0 || slots <= 0) return false;
  frameBytes_ = static_cast<size_t>(width_) * height_ * bytesPerPixel_;
  imageBytes_ = imageBytes < frameBytes_ ? frameBytes_ : imageBytes;
  if (imageBytes_ > kFrameBytes) return false;
  codec_ = format.codec;
  readerDecodes_ = ctx_.reader.decodesPictures();
  sourceBytesPerPixel_ = format.bitsPerPixel / 8 < 3 ? 3 : format.bitsPerPixel / 8;
  sourcePal_ = height_ > 500;

  slots_.assign(static_cast<size_t>(slots), GroupSlot{});
  samples_.clear();
  images_.clear();
  for (int k = 0; k < slots; ++k) {
    // calloc leaves the pages untouched until a sample lands in them, so a DV sample costs its
    // own size, not the buffer's.
    samples_.push_back(allocBytes(kFrameBytes));
    images_.push_back(allocBytes(imageBytes_));
    if (!samples_.back() || !images_.back()) return false;
    GroupSlot& s = slots_[static_cast<size_t>(k)];
    s.sample = samples_.back().get();
    s.image = images_.back().get();
    s.audio.bytes.reserve(256 * 1024);
    s.audio.chunks.reserve(64);
  }
  if (carry) {
    for (auto& c : carry_) {
      images_.push_back(allocBytes(imageBytes_));
      if (!images_.back()) return false;
      c = images_.back().get();
    }
  }
  pending_.reserve(static_cast<size_t>(slots));
  status_.assign(static_cast<size_t>(slots), 0);
  return true;
}

bool GroupWindow::openDecoders() {
  const bool yuv = ctx_.options.yuvProcessing != 0;
  if (readerDecodes_) return true;  // the reader makes the pictures
  if (codec_ == MovieCodec::Dv) {
    for (int w = 0; w < pool_.size(); ++w) {
      auto decoder = std::make_unique<ImageDecompressor>();
      // The workers are the parallelism: each decoder runs without threads of its own.
      if (reportStatus(decoder->open(sourcePal_ ? kCodecDvPal : kCodecDvNtsc, width_, height_, 1),
                       yuv ? kMsgDecompressYuv : kMsgDecompress))
        return false;
      dvDecoders_.push_back(std::move(decoder));
    }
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
  return true;
}

void GroupWindow::closeDecoders() {
  if (vfwBegun_) {
    vfwDecoder_.decompressEnd();
    vfwBegun_ = false;
  }
  vfwDecoder_.close();
  for (auto& d : dvDecoders_) d->close();
  dvDecoders_.clear();
}

void GroupWindow::resetPass() {
  for (GroupSlot& s : slots_) {
    s.size = 0;
    s.source = -1;
    s.pastEnd = false;
    s.needsDecode = false;
    s.repeatOf = -1;
    s.audio.clear();
    s.dvAudioValid = false;
    s.dvTime.any = false;
  }
  lastFilled_ = -1;
  before_ = nullptr;
  pending_.clear();
  vaux_ = DvVauxFlags{};
  // A compressed source's decoder starts a new stream with the pass.
  if (decoders_ == this && vfwBegun_) vfwDecoder_.decompressBegin(32);
}

GroupStep GroupWindow::readSlot(int k, int64_t source, bool keepSound) {
  GroupSlot& s = slot(k);
  s.source = source;
  s.pastEnd = source >= ctx_.reader.frameCount();
  s.needsDecode = false;
  s.repeatOf = -1;
  s.audio.clear();
  s.dvAudioValid = false;
  s.dvTime.any = false;
  if (s.pastEnd) {
    // The last group is completed from the last frame, which carries its sound only once.
    if (k > 0) {
      const GroupSlot& before = slot(k - 1);
      std::memcpy(s.sample, before.sample, before.size);
      s.size = before.size;
      s.repeatOf = k - 1;
      s.vaux = before.vaux;
    }
    return GroupStep::Go;
  }
  sink_.target = &s.audio;
  const SampleRead read =
      ctx_.reader.readSample(source, s.sample, kFrameBytes, keepSound ? &sink_ : nullptr);
  sink_.target = nullptr;
  if (read.size < 0 || read.cutShort || !read.delivered) {
    // A movie's samples are read through the movie toolbox; an AVI's by the AVI reader.
    if (ctx_.source.sourceViaQuickTime && !ctx_.source.sourceIsAvi)
      reportStatus(kErrFile, kMsgGetMediaSample);
    else
      errorBox(kMsgAviFrameError);
    return GroupStep::Fail;
  }
  const size_t size = static_cast<size_t>(read.size);
  if (size > frameBytes_) {
    errorBox(kMsgSampleTooLarge);
    return GroupStep::Fail;
  }
  if (size == 0) {
    // A dropped frame: the most recent frame stands in, sample and size alike (so a loop that
    // writes source samples unchanged repeats it too).
    s.size = 0;
    s.vaux = vaux_;
    const GroupSlot* from = lastFilled_ >= 0 && lastFilled_ != k ? &slot(lastFilled_) : before_;
    if (from) {
      std::memcpy(s.sample, from->sample, from->size);
      s.size = from->size;
    }
    if (s.size == 0) return GroupStep::Go;  // nothing before it: the picture stays as it is
  } else {
    s.size = size;
    lastFilled_ = k;
    if (keepDvExtras_ && codec_ == MovieCodec::Dv && !readerDecodes_) {
      s.dvAudioValid = size >= dvFrameBytes(sourcePal_);
      if (s.dvAudioValid) saveDvAudioBlocks(s.dvAudio, s.sample, size, sourcePal_);
      saveDvTimePacks(s.dvTime, s.sample, size, sourcePal_);
      readDvSourceControl(vaux_, s.sample, size, sourcePal_, ctx_.options);
    }
    s.vaux = vaux_;
  }
  if (readerDecodes_) {
    // Picture k, whatever the sample (a reader of dependent pictures decodes from its own reads).
    const int status =
        ctx_.reader.decodePicture(source, s.sample, s.size, image(k, width_, height_));
    if (status == 0) return GroupStep::Go;
    reportStatus(status, ctx_.options.yuvProcessing ? kMsgDecompressYuv : kMsgDecompress);
    return GroupStep::Fail;
  }
  if (codec_ == MovieCodec::Compressed)
    return decodeCompressed(s) ? GroupStep::Go : GroupStep::Fail;
  s.needsDecode = true;
  pending_.push_back(k);
  return GroupStep::Go;
}

// Compressed sources decode as a stream, in read order, on the calling thread.
bool GroupWindow::decodeCompressed(GroupSlot& s) {
  const bool yuv = ctx_.options.yuvProcessing != 0;
  // Decompressors give RGB pictures only.
  GroupWindow& d = *decoders_;
  if (yuv || d.vfwDecoder_.decompress(s.sample, s.size, d.decoded_.get()) != 0) {
    errorBox(yuv ? kMsgDecompressYuv : kMsgDecompress);
    return false;
  }
  bitmapToFrame(s.image, d.decoded_.get(), height_, width_, 4);
  return true;
}

// One slot's decode on worker `worker`: 0, or the code to report.
int GroupWindow::decodeOne(GroupSlot& s, int worker) {
  switch (codec_) {
    case MovieCodec::Uncompressed: {
      if (bytesPerPixel_ != 3) return 1;
      // Rows of a bottom-up bitmap may be padded to four bytes.
      size_t row = static_cast<size_t>(width_) * sourceBytesPerPixel_;
      const size_t padded = (row + 3) & ~static_cast<size_t>(3);
      if (padded != row && s.size >= padded * height_) row = padded;
      if (s.size < row * height_) return 2;
      bitmapToFrame(s.image, s.sample, height_, width_, sourceBytesPerPixel_, row);
      return 0;
    }
    case MovieCodec::Dv: {
      Image img = image(static_cast<int>(&s - slots_.data()), width_, height_);
      const int status = decoders_->dvDecoders_[static_cast<size_t>(worker)]->DecompressImage(
          s.sample, s.size, img);
      return status == 0 ? 0 : status;
    }
    case MovieCodec::Compressed:
      return 0;  // decoded when read
  }
  return 0;
}

void GroupWindow::decodeTask(int t, int worker) {
  GroupSlot& s = slot(pending_[static_cast<size_t>(t)]);
  status_[static_cast<size_t>(t)] = decodeOne(s, worker);
}

bool GroupWindow::decodeSlots() {
  auto task = [this](int t, int worker) { decodeTask(t, worker); };
  pool_.run(pendingDecodes(), task);
  return finishDecodes();
}

bool GroupWindow::finishDecodes() {
  const int count = pendingDecodes();
  const bool yuv = ctx_.options.yuvProcessing != 0;
  for (int t = 0; t < count; ++t) {
    const int status = status_[static_cast<size_t>(t)];
    slot(pending_[static_cast<size_t>(t)]).needsDecode = false;
    if (status == 0) continue;
    pending_.clear();
    if (codec_ == MovieCodec::Uncompressed) {
      errorBox(status == 1 ? kMsgSampleTooLarge : kMsgDecompress);
    } else {
      reportStatus(status, yuv ? kMsgDecompressYuv : kMsgDecompress);
    }
    return false;
  }
  pending_.clear();
  for (int k = 0; k < slots(); ++k) {
    GroupSlot& s = slot(k);
    if (s.repeatOf >= 0) std::memcpy(s.image, slot(s.repeatOf).image, frameBytes_);
    s.repeatOf = -1;
  }
  return true;
}

void GroupWindow::carryOver() {
  std::swap(slots_[0], slots_[5]);
  std::swap(slots_[1], slots_[6]);
  // Slots 0 and 1 take the pictures kept before the filters changed slots 5 and 6; the pictures
  // the filters left become the next copies' room.
  std::swap(slots_[0].image, carry_[0]);
  std::swap(slots_[1].image, carry_[1]);
  lastFilled_ = lastFilled_ >= 5 ? lastFilled_ - 5 : -1;
}

void GroupWindow::carryFrom(const GroupWindow& prev, bool pictures) {
  for (int d = 0; d < 2; ++d) {
    const GroupSlot& from = prev.slot(5 + d);
    GroupSlot& to = slot(d);
    std::memcpy(to.sample, from.sample, from.size);
    if (pictures) carryPicture(prev, d);
    to.size = from.size;
    to.source = from.source;
    to.pastEnd = from.pastEnd;
    to.needsDecode = false;
    to.repeatOf = -1;
    // Within the reserved capacity: no allocation.
    to.audio.bytes.assign(from.audio.bytes.begin(), from.audio.bytes.end());
    to.audio.chunks.assign(from.audio.chunks.begin(), from.audio.chunks.end());
    to.dvAudioValid = from.dvAudioValid;
    if (from.dvAudioValid) to.dvAudio = from.dvAudio;
    to.dvTime = from.dvTime;
    to.vaux = from.vaux;
  }
  lastFilled_ = prev.lastFilled_ >= 5 ? prev.lastFilled_ - 5 : -1;
  before_ = nullptr;
  vaux_ = prev.vaux_;
}

void GroupWindow::carryPicture(const GroupWindow& prev, int d) {
  std::memcpy(slot(d).image, prev.slot(5 + d).image, frameBytes_);
}

void GroupWindow::followOn(const GroupWindow& prev) {
  lastFilled_ = -1;
  before_ = prev.lastFilled_ >= 0 ? &prev.slot(prev.lastFilled_) : nullptr;
  vaux_ = prev.vaux_;
}

void GroupWindow::repeatFirstFrame() {
  GroupSlot& first = slot(0);
  const GroupSlot& frame0 = slot(1);
  std::memcpy(first.sample, frame0.sample, frame0.size);
  first.size = frame0.size;
  first.source = frame0.source;
  first.pastEnd = false;
  first.audio.clear();  // frame 0's sound goes with slot 1
  first.dvAudioValid = false;
  first.dvTime.any = false;
  first.vaux = frame0.vaux;
  first.repeatOf = 1;
}

void GroupWindow::keepCarry() {
  std::memcpy(carry_[0], slot(5).image, frameBytes_);
  std::memcpy(carry_[1], slot(6).image, frameBytes_);
}

FrameWindow GroupWindow::frameWindow() const {
  FrameWindow w{};
  for (int k = 0; k < slots() && k < kWindowSlots; ++k) w[static_cast<size_t>(k)] = slot(k).image;
  return w;
}

Image GroupWindow::image(int k, int width, int height) const {
  const PixelFormat format = bytesPerPixel_ == 2 ? PixelFormat::Yuvs : PixelFormat::Rgb24;
  return Image::packed(slot(k).image, width, height, format);
}

}  // namespace kelvo
