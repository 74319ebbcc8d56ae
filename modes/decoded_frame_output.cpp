// Encoding and appending decoded frames.
#include "modes/decoded_frame_output.h"

#include <cstdlib>
#include <cstring>

#include "core/messages.h"
#include "modes/mode_messages.h"
#include "modes/movie_writer.h"
#include "platform/vfw/vfw_codec.h"

namespace kelvo {
namespace {

BufferPtr<uint8_t> allocBytes(size_t n) {
  return BufferPtr<uint8_t>(static_cast<uint8_t*>(std::malloc(n)));
}

// Top-down RGB rows into a bottom-up BGR bitmap of packed rows.
void toBitmap(const Image& src, uint8_t* dst) {
  const size_t rowBytes = static_cast<size_t>(src.width) * 3;
  for (int y = 0; y < src.height; ++y) {
    const uint8_t* s = src.row(y);
    uint8_t* d = dst + static_cast<size_t>(src.height - 1 - y) * rowBytes;
    for (int x = 0; x < src.width; ++x, s += 3, d += 3) {
      d[0] = s[2];
      d[1] = s[1];
      d[2] = s[0];
    }
  }
}

}  // namespace

DecodedFrameOutput::DecodedFrameOutput() = default;
DecodedFrameOutput::~DecodedFrameOutput() { end(); }

bool DecodedFrameOutput::begin(MovieWriter& writer, const DecodedOutputSetup& setup) {
  end();
  writer_ = &writer;
  setup_ = setup;
  written_ = 0;
  const char* compressText = setup.yuvProcessing ? kMsgCompressYuv : kMsgCompress;
  if (setup.width <= 0 || setup.height <= 0 ||
      static_cast<size_t>(setup.width) * setup.height * 3 > kFrameBytes) {
    errorBox(kMsgNewGWorldAvi);
    return false;
  }
  bitmap_ = allocBytes(kFrameBytes);
  if (!bitmap_) {
    errorBox(kMsgNoMemory);
    return false;
  }
  switch (setup.form) {
    case AviOutputForm::DvAvi: {
      CompressSettings settings;
      settings.lowerFieldFirst = true;  // DV25 is lower field first
      settings.wide16x9 = setup.wide16x9;
      const FourCC type = setup.height == 576 ? kCodecDvPal : kCodecDvNtsc;
      if (reportStatus(encoder_.open(type, setup.width, setup.height, settings), compressText))
        return false;
      encodedCapacity_ = encoder_.maxCompressionSize();
      break;
    }
    case AviOutputForm::Compressor:
      if (!setup.compressor) {
        errorBox(compressText);
        return false;
      }
      encodedCapacity_ = setup.compressor->compressGetSize();
      break;
    case AviOutputForm::Standard: {
      StandardCompressionSettings s = setup.settings;
      if (!setup.userSettings) {
        s = StandardCompressionSettings{};
        s.codecType = setup.codecType;
        s.encoder.wide16x9 = setup.wide16x9;
      }
      standard_ = std::make_unique<StandardCompressor>(s);
      break;
    }
    case AviOutputForm::UncompressedRgb:
      break;
  }
  if (encodedCapacity_ > 0) {
    encoded_ = allocBytes(encodedCapacity_);
    if (!encoded_) {
      errorBox(kMsgNoMemory);
      return false;
    }
  }
  begun_ = true;
  return true;
}

bool DecodedFrameOutput::write(const Image& frame) {
  if (!begun_ || frame.width != setup_.width || frame.height != setup_.height) return false;
  const char* compressText = setup_.yuvProcessing ? kMsgCompressYuv : kMsgCompress;
  const uint8_t* data = nullptr;
  size_t size = 0;
  switch (setup_.form) {
    case AviOutputForm::DvAvi:
      if (reportStatus(encoder_.CompressImage(frame, encoded_.get(), encodedCapacity_, size),
                       compressText))
        return false;
      data = encoded_.get();
      break;
    case AviOutputForm::UncompressedRgb:
      toBitmap(frame, bitmap_.get());
      data = bitmap_.get();
      size = static_cast<size_t>(frame.width) * frame.height * 3;
      break;
    case AviOutputForm::Compressor: {
      toBitmap(frame, bitmap_.get());
      bool key = true;
      if (setup_.compressor->compress(bitmap_.get(), encoded_.get(), encodedCapacity_, size, key) !=
              0 ||
          size == 0) {
        errorBox(compressText);
        return false;
      }
      data = encoded_.get();
      break;
    }
    case AviOutputForm::Standard:
      if (reportStatus(standard_->SCCompressImage(frame, data, size), compressText)) return false;
      break;
  }
  if (!writer_->writeEncodedFrame(data, size)) return false;
  ++written_;
  return true;
}

void DecodedFrameOutput::end() {
  if (!begun_ && !bitmap_) return;
  encoder_.close();
  standard_.reset();
  bitmap_.reset();
  encoded_.reset();
  encodedCapacity_ = 0;
  begun_ = false;
}

}  // namespace kelvo
