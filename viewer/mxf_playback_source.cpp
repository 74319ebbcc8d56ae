#include "viewer/mxf_playback_source.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace kelvo {

MxfPlaybackSource::~MxfPlaybackSource() {
  end();
  closeMxf(src_);
}

bool MxfPlaybackSource::openClip() {
  MxfOpenInfo info;
  if (openMxf(src_, path_, info, MxfOpenPurpose::kVideo) != kMxfVideoFile) return false;
  if (!setUpMxfDecoding(src_, info.height, info.width, info.frameBytes)) {
    closeMxf(src_);
    return false;
  }
  width_ = info.width;
  height_ = info.height;
  frameCount_ = static_cast<int>(std::clamp<int64_t>(info.duration, 0, 0x7FFFFFFF));
  rate_ = info.rate > 0 ? static_cast<uint32_t>(std::lround(info.rate * 100.0f)) : 0;
  dv_ = src_.decoder.decoder == MxfDecoder::kDv;
  // The descriptor states the whole picture's shape; a pixel's follows from the size shown.
  // A shape far from any picture's is taken as unstated.
  aspect_ = {};
  if (info.aspect > 0.0f && width_ > 0 && height_ > 0) {
    const PixelAspect stated{static_cast<uint32_t>(std::lround(info.aspect * height_ * 1000.0f)),
                             static_cast<uint32_t>(width_) * 1000u};
    const double shape = static_cast<double>(stated.h) / stated.v;
    if (shape >= 0.5 && shape <= 2.5) aspect_ = stated;
  }
  return true;
}

bool MxfPlaybackSource::prepareDecoder() {
  if (dv_) return dvDecoder_.isOpen() || dvDecoder_.open(src_.decoder.descriptionType, 0, 0, 1) == 0;
  if (!hdReady_) hdReady_ = hdDecoder_.init() == 0;
  return hdReady_;
}

bool MxfPlaybackSource::open() {
  if (!openClip()) return false;
  const bool ready = prepareDecoder();
  closeMxf(src_);
  if (!ready || width_ <= 0 || height_ <= 0) {
    decoderFailed_ = true;
    return false;
  }
  try {
    display_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 3, 0);
  } catch (const std::bad_alloc&) {
    decoderFailed_ = true;
    return false;
  }
  return true;
}

bool MxfPlaybackSource::begin() {
  if (!openClip() || !prepareDecoder()) return false;
  begun_ = true;
  return true;
}

ShowResult MxfPlaybackSource::showFrame(int k, bool, PlaybackPicture& picture) {
  if (!begun_ || k < 0 || k >= frameCount_) return ShowResult::NotFound;
  std::vector<uint8_t>& frame = src_.compressedFrame;
  const int64_t got = readMxfFrame(src_, k, frame.data(), frame.size());
  if (got <= 0) return ShowResult::NotFound;
  picture.data = display_.data();
  picture.width = width_;
  picture.height = height_;
  picture.rowBytes = width_ * 3;
  if (dv_) {
    WorkingImage img = WorkingImage::packed(display_.data(), width_, height_, PixelFormat::Rgb24);
    if (dvDecoder_.DecompressImage(frame.data(), static_cast<size_t>(got), img) != 0)
      return ShowResult::DecodeFailed;
    picture.layout = PictureLayout::Rgb24;
    picture.bottomUp = false;
    return ShowResult::Shown;
  }
  if (hdDecoder_.decode(display_.data(), width_, height_, frame.data(), static_cast<size_t>(got),
                        0, src_.formatCode) != 0)
    return ShowResult::DecodeFailed;
  picture.layout = PictureLayout::Bgr24;
  picture.bottomUp = true;
  return ShowResult::Shown;
}

void MxfPlaybackSource::end() {
  if (!begun_) return;
  begun_ = false;
  closeMxf(src_);
}

}  // namespace kelvo
