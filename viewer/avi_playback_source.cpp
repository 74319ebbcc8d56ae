#include "viewer/avi_playback_source.h"

#include <algorithm>
#include <new>

namespace kelvo {
namespace {

// Bytes of a buffer of width x height 32-bit pixels, or 0 when the size is absurd.
size_t displayBytes(int width, int height) {
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return 0;
  return static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
}

// Resizes buf to n bytes; false when the memory is not there.
bool allocate(std::vector<uint8_t>& buf, size_t n) {
  std::vector<uint8_t>().swap(buf);
  try {
    buf.resize(n);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace

AviPlaybackSource::~AviPlaybackSource() { end(); }

AviPlaybackOpen AviPlaybackSource::open() {
  uint32_t frames = 0;
  int continuation = 0;
  if (reader_.openAviSource(path_, frames, continuation) != kAviOpenOk) {
    reader_.closeAviSource();
    return AviPlaybackOpen::CannotRead;
  }
  frameCount_ = static_cast<int>(std::min<uint32_t>(frames, 0x7FFFFFFF));
  width_ = static_cast<int>(reader_.width());
  height_ = static_cast<int>(reader_.height());
  rate_ = reader_.rate();
  scale_ = reader_.scale();
  handler_ = reader_.handler();
  const AviBitmapHeader& bmp = reader_.bitmapHeader();
  if (bmp.width > 0 && bmp.height != 0) {
    width_ = bmp.width;
    height_ = bmp.height < 0 ? -bmp.height : bmp.height;
  }
  bitCount_ = bmp.bitCount;
  const AviWaveFormat& wave = reader_.waveFormat();
  if (reader_.hasAudioStream() && wave.formatTag == 1 && wave.bitsPerSample == 16 &&
      wave.channels > 0 && wave.channels <= 8 && wave.samplesPerSec > 0) {
    soundRate_ = static_cast<int>(wave.samplesPerSec);
    soundChannels_ = wave.channels;
  }
  format_ = VfwFormat{};
  format_.width = width_;
  format_.height = height_;
  format_.planes = bmp.planes;
  format_.bitCount = bmp.bitCount;
  format_.compression = bmp.compression;
  format_.sizeImage = bmp.imageSize;
  format_.extraData = bmp.extra;
  if (reader_.isDv()) {
    kind_ = Kind::Dv;
    const uint32_t bytes = reader_.frameBytes();
    dvType_ = bytes >= 240000 ? kCodecDv50 : (height_ > 500 ? kCodecDvPal : kCodecDvNtsc);
  } else {
    kind_ = reader_.isUncompressed() ? Kind::Uncompressed : Kind::Compressed;
  }
  // The largest stored frame fits in a buffer of a 32-bit picture of the frame size; a larger
  // header value (a compressed stream's worst case) is taken as well.
  const size_t pictureBytes = displayBytes(width_, height_);
  const size_t dataBytes = std::max<size_t>(
      pictureBytes, std::max<uint32_t>(reader_.frameBytes(), bmp.imageSize));
  reader_.closeAviSource();
  if (pictureBytes == 0 || !allocate(display_, pictureBytes) || !allocate(data_, dataBytes))
    return AviPlaybackOpen::NoMemory;
  if (kind_ == Kind::Compressed) {
    // Only a probe: the playback thread opens its own decompressor.
    VfwDecompressor probe;
    if (probe.open(handler_, format_) != 0) return AviPlaybackOpen::NoCodec;
  }
  return AviPlaybackOpen::Ok;
}

std::string AviPlaybackSource::handlerText() const {
  std::string text = handler_.str();
  for (char& c : text)
    if (c == '\0') c = ' ';
  return text;
}

bool AviPlaybackSource::begin() {
  if (kind_ == Kind::Compressed &&
      (vfw_.open(handler_, format_) != 0 || vfw_.decompressBegin(32) != 0))
    return false;
  if (kind_ == Kind::Dv && dv_.open(dvType_, width_, height_, 1) != 0) return false;
  if (reader_.openAviSource(path_) != kAviOpenOk) return false;
  begun_ = true;
  nextInOrder_ = 0;
  soundFrame_ = -1;
  return true;
}

ShowResult AviPlaybackSource::showFrame(int k, bool, PlaybackPicture& picture) {
  if (k < 0 || k >= frameCount_) return ShowResult::NotFound;
  int64_t got = 0;
  if (k == nextInOrder_) {
    sound_.pcm.clear();
    got = reader_.readAviFrame(data_.data(), data_.size(), soundRate_ > 0 ? &sound_ : nullptr);
    nextInOrder_ = k + 1;
    soundFrame_ = k;
  } else {
    if (!reader_.seekAviFrame(static_cast<uint32_t>(k))) return ShowResult::NotFound;
    got = reader_.readCurrentAviFrame(data_.data(), data_.size());
    nextInOrder_ = -1;
    soundFrame_ = -1;
  }
  if (got <= 0) return ShowResult::NotFound;
  picture.width = width_;
  picture.height = height_;
  switch (kind_) {
    case Kind::Uncompressed:
      if (bitCount_ != 24 && bitCount_ != 32) return ShowResult::DecodeFailed;
      if (static_cast<size_t>(got) <
          static_cast<size_t>(width_) * static_cast<size_t>(height_) * (bitCount_ / 8))
        return ShowResult::DecodeFailed;
      picture.data = data_.data();
      picture.rowBytes = width_ * (bitCount_ / 8);
      picture.layout = bitCount_ == 24 ? PictureLayout::Bgr24 : PictureLayout::Bgrx32;
      picture.bottomUp = true;
      return ShowResult::Shown;
    case Kind::Compressed:
      if (vfw_.decompress(data_.data(), static_cast<size_t>(got), display_.data()) < 0)
        return ShowResult::DecodeFailed;
      picture.data = display_.data();
      picture.rowBytes = width_ * 4;
      picture.layout = PictureLayout::Bgrx32;
      picture.bottomUp = true;
      return ShowResult::Shown;
    case Kind::Dv: {
      WorkingImage img = WorkingImage::packed(display_.data(), width_, height_, PixelFormat::Rgb24);
      if (dv_.DecompressImage(data_.data(), static_cast<size_t>(got), img) != 0)
        return ShowResult::DecodeFailed;
      picture.data = display_.data();
      picture.rowBytes = img.rowBytes;
      picture.layout = PictureLayout::Rgb24;
      picture.bottomUp = false;
      return ShowResult::Shown;
    }
  }
  return ShowResult::DecodeFailed;
}

bool AviPlaybackSource::soundForFrame(int k, PlaybackSound& sound) {
  if (k != soundFrame_ || sound_.pcm.empty() || soundRate_ == 0) return false;
  sound.data = sound_.pcm.data();
  sound.bytes = sound_.pcm.size() - sound_.pcm.size() % static_cast<size_t>(2 * soundChannels_);
  sound.channels = soundChannels_;
  sound.rateHz = soundRate_;
  return sound.bytes > 0;
}

bool AviPlaybackSource::soundFormat(int& rateHz, int& channels) const {
  if (soundRate_ == 0) return false;
  rateHz = soundRate_;
  channels = soundChannels_;
  return true;
}

void AviPlaybackSource::end() {
  if (!begun_) return;
  begun_ = false;
  if (kind_ == Kind::Compressed) {
    vfw_.decompressEnd();
    vfw_.close();
  }
  if (kind_ == Kind::Dv) dv_.close();
  reader_.closeAviSource();
}

}  // namespace kelvo
