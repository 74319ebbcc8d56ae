#include "modes/mxf_frame_decoder.h"

#include <cstring>
#include <cstdlib>

#include "core/messages.h"
#include "core/result_codes.h"

namespace kelvo {
namespace {

// Top-down R, G, B rows into bottom-up B, G, R rows.
void topDownRgbToBitmap(const uint8_t* src, int width, int height, uint8_t* dst) {
  const size_t row = static_cast<size_t>(width) * 3;
  for (int y = 0; y < height; ++y) {
    const uint8_t* s = src + static_cast<size_t>(y) * row;
    uint8_t* d = dst + static_cast<size_t>(height - 1 - y) * row;
    for (int x = 0; x < width; ++x, s += 3, d += 3) {
      d[0] = s[2];
      d[1] = s[1];
      d[2] = s[0];
    }
  }
}

// Bottom-up B, G, R, x rows into bottom-up B, G, R rows of the same picture.
void bitmap32To24(const uint8_t* src, size_t pixels, uint8_t* dst) {
  for (size_t i = 0; i < pixels; ++i, src += 4, dst += 3) {
    dst[0] = src[0];
    dst[1] = src[1];
    dst[2] = src[2];
  }
}

}  // namespace

int MxfFrameDecoder::setUp(MxfSource& src) {
  close();
  if (!setUpMxfDecoding(src, src.height, src.width, src.frameBytes)) return 0;
  const MxfDecoderPlan& plan = src.decoder;
  const size_t pixels = static_cast<size_t>(src.width) * static_cast<size_t>(src.height);
  switch (plan.decoder) {
    case MxfDecoder::kDv:
    case MxfDecoder::kHdDv50: {
      const size_t depthBytes = static_cast<size_t>(plan.decodeDepth / 8);
      const size_t bytes = pixels * depthBytes;
      if (bytes > pictureBytes_) {
        picture_.reset(static_cast<uint8_t*>(std::calloc(bytes, 1)));
        pictureBytes_ = picture_ ? bytes : 0;
      }
      if (!picture_) {
        errorBox(kMxfNoPictureText);
        return 0;
      }
      break;
    }
    default:
      break;
  }
  if (plan.decoder == MxfDecoder::kDv) {
    if (reportStatus(dv_.open(plan.descriptionType, src.width, src.height, 1),
                     kMxfNoPictureText))
      return 0;
  } else if (plan.decoder == MxfDecoder::kHdDv50) {
    // Shows "Could not find Matrox DVCPRO50 codec installed" itself.
    if (dv50_.open(src.formatCode == kMxfFormatDv50Pal) != kNoErr) return 0;
  }
  // The HD decoder is made ready for every clip, as the player may ask it for any frame.
  if (plan.decoder == MxfDecoder::kHd && reportStatus(hd_.init(), "DVCPRO HD decoder error"))
    return 0;
  formatCode_ = src.formatCode;
  frameBytes_ = src.frameBytes;
  width_ = src.width;
  height_ = src.height;
  return 1;
}

int MxfFrameDecoder::decode(const uint8_t* frame, size_t size, uint8_t* dst, int width,
                            int height, int field) {
  if (!isSetUp() || !frame || !dst || width <= 0 || height <= 0) return kErrBadParam;
  if (static_cast<int64_t>(size) < frameBytes_) return kErrBadParam;
  switch (formatCode_) {
    case kMxfFormatHd1080A:
    case kMxfFormatHd720A:
    case kMxfFormatHd1080B:
    case kMxfFormatHd720B:
      return hd_.decode(dst, width, height, frame, static_cast<size_t>(frameBytes_), field,
                        formatCode_, 24);
    case kMxfFormatDv50Pal:
    case kMxfFormatDv50Ntsc: {
      // The decompressor makes the clip's own picture; no scaling on this path.
      if (width != width_ || height != height_) return kErrBadParam;
      const int rc = dv50_.decode(frame, static_cast<size_t>(frameBytes_), picture_.get());
      if (rc < 0) return rc;
      bitmap32To24(picture_.get(), static_cast<size_t>(width) * height, dst);
      return kNoErr;
    }
    case kMxfFormatDvNtsc:
    case kMxfFormatDvPal: {
      if (width != width_ || height != height_) return kErrBadParam;
      WorkingImage image = WorkingImage::packed(picture_.get(), width, height, PixelFormat::Rgb24);
      const int rc = dv_.DecompressImage(frame, static_cast<size_t>(frameBytes_), image);
      if (rc < 0) return rc;
      topDownRgbToBitmap(picture_.get(), width, height, dst);
      return kNoErr;
    }
    default:
      return kErrBadParam;
  }
}

int MxfFrameDecoder::decodeToImage(const uint8_t* frame, size_t size, const Image& image) {
  if (!isSetUp() || !frame || !image.data || image.format != PixelFormat::Rgb24 ||
      image.width != width_ || image.height != height_ || image.rowBytes != width_ * 3)
    return kErrBadParam;
  if (static_cast<int64_t>(size) < frameBytes_) return kErrBadParam;
  const size_t bytes = static_cast<size_t>(frameBytes_);
  switch (formatCode_) {
    case kMxfFormatHd1080A:
    case kMxfFormatHd720A:
    case kMxfFormatHd1080B:
    case kMxfFormatHd720B:
      return hd_.decodeTopDownRgb(image.data, width_, height_, image.rowBytes, frame, bytes,
                                  formatCode_);
    case kMxfFormatDv50Pal:
    case kMxfFormatDv50Ntsc: {
      const int rc = dv50_.decode(frame, bytes, picture_.get());
      if (rc < 0) return rc;
      bitmapToFrame(image.data, picture_.get(), height_, width_, 4);
      return kNoErr;
    }
    case kMxfFormatDvNtsc:
    case kMxfFormatDvPal: {
      WorkingImage dst = image;
      const int rc = dv_.DecompressImage(frame, bytes, dst);
      return rc < 0 ? rc : kNoErr;
    }
    default:
      return kErrBadParam;
  }
}

void MxfFrameDecoder::close() {
  dv50_.close();
  dv_.close();
  formatCode_ = kMxfFormatUnsupported;
  frameBytes_ = 0;
  width_ = height_ = 0;
}

int decodeMxfFrame(MxfSource& src, MxfFrameDecoder& decoder, int64_t n, int width, int height,
                   uint8_t* dst, int field) {
  if (src.compressedFrame.empty()) return kErrBadParam;
  const int64_t got = readMxfFrame(src, n, src.compressedFrame.data(), src.compressedFrame.size());
  if (got < 0) return kErrFile;
  if (got < src.frameBytes) return kNoErr;  // past the end: nothing is decoded
  return decoder.decode(src.compressedFrame.data(), static_cast<size_t>(got), dst, width, height,
                        field);
}

}  // namespace kelvo
