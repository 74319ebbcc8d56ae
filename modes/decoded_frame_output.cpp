// Encoding and appending decoded frames.
#include "modes/decoded_frame_output.h"

#include <cstdlib>
#include <cstring>

#include "core/messages.h"
#include "modes/mode_messages.h"
#include "modes/movie_writer.h"
#include "modes/picture_labels.h"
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

bool DecodedFrameOutput::openLane(Lane& lane) {
  const char* compressText = setup_.yuvProcessing ? kMsgCompressYuv : kMsgCompress;
  lane.bitmap = allocBytes(kFrameBytes);
  if (!lane.bitmap) {
    errorBox(kMsgNoMemory);
    return false;
  }
  switch (setup_.form) {
    case AviOutputForm::DvAvi: {
      CompressSettings settings;
      settings.lowerFieldFirst = true;  // DV25 is lower field first
      settings.wide16x9 = setup_.wide16x9;
      const FourCC type = setup_.height == 576 ? kCodecDvPal : kCodecDvNtsc;
      // One codec thread per lane: the lanes are the parallelism.
      lane.encoder.setCodecThreads(lanes_.size() > 1 ? 1 : 0);
      if (reportStatus(lane.encoder.open(type, setup_.width, setup_.height, settings),
                       compressText))
        return false;
      encodedCapacity_ = lane.encoder.maxCompressionSize();
      break;
    }
    case AviOutputForm::Compressor:
      if (!setup_.compressor) {
        errorBox(compressText);
        return false;
      }
      encodedCapacity_ = setup_.compressor->compressGetSize();
      break;
    case AviOutputForm::Standard: {
      StandardCompressionSettings s = setup_.settings;
      if (!setup_.userSettings) {
        s = StandardCompressionSettings{};
        s.codecType = setup_.codecType;
        s.encoder.wide16x9 = setup_.wide16x9;
      }
      lane.standard = std::make_unique<StandardCompressor>(s);
      break;
    }
    case AviOutputForm::UncompressedRgb:
      break;
  }
  if (encodedCapacity_ > 0) {
    lane.encoded = allocBytes(encodedCapacity_);
    if (!lane.encoded) {
      errorBox(kMsgNoMemory);
      return false;
    }
  }
  return true;
}

void DecodedFrameOutput::labelDvFrame(uint8_t* frame, size_t size) const {
  if (dvFrames_) patchDvSourceControl(dvFlags_, frame, size, setup_.height > 500);
}

bool DecodedFrameOutput::begin(MovieWriter& writer, const DecodedOutputSetup& setup, int lanes) {
  end();
  writer_ = &writer;
  setup_ = setup;
  dvFrames_ = outputFramesAreDv(setup.form,
                                setup.userSettings ? setup.settings.codecType : setup.codecType,
                                setup.compressor);
  dvFlags_ = dvOutputFlags(setup.wide16x9 ? kAspect16x9 : kAspect4x3, setup.fieldOrder);
  written_ = 0;
  encodedCapacity_ = 0;
  if (setup.width <= 0 || setup.height <= 0 ||
      static_cast<size_t>(setup.width) * setup.height * 3 > kFrameBytes) {
    errorBox(kMsgNewGWorldAvi);
    return false;
  }
  // The user's compressor is one object: one lane.
  if (lanes < 1 || setup.form == AviOutputForm::Compressor) lanes = 1;
  for (int i = 0; i < lanes; ++i) lanes_.push_back(std::make_unique<Lane>());
  for (auto& lane : lanes_) {
    if (!openLane(*lane)) {
      end();
      return false;
    }
  }
  begun_ = true;
  return true;
}

bool DecodedFrameOutput::encode(int laneIndex, const Image& frame, const uint8_t*& data,
                                size_t& size) {
  data = nullptr;
  size = 0;
  if (!begun_ || laneIndex < 0 || laneIndex >= lanes() || frame.width != setup_.width ||
      frame.height != setup_.height)
    return false;
  Lane& lane = *lanes_[static_cast<size_t>(laneIndex)];
  const char* compressText = setup_.yuvProcessing ? kMsgCompressYuv : kMsgCompress;
  switch (setup_.form) {
    case AviOutputForm::DvAvi:
      if (reportStatus(
              lane.encoder.CompressImage(frame, lane.encoded.get(), encodedCapacity_, size),
              compressText))
        return false;
      labelDvFrame(lane.encoded.get(), size);
      data = lane.encoded.get();
      break;
    case AviOutputForm::UncompressedRgb:
      toBitmap(frame, lane.bitmap.get());
      data = lane.bitmap.get();
      size = static_cast<size_t>(frame.width) * frame.height * 3;
      break;
    case AviOutputForm::Compressor: {
      toBitmap(frame, lane.bitmap.get());
      bool key = true;
      if (setup_.compressor->compress(lane.bitmap.get(), lane.encoded.get(), encodedCapacity_, size,
                                      key) != 0 ||
          size == 0) {
        errorBox(compressText);
        return false;
      }
      labelDvFrame(lane.encoded.get(), size);
      data = lane.encoded.get();
      break;
    }
    case AviOutputForm::Standard: {
      uint8_t* made = nullptr;
      if (reportStatus(lane.standard->SCCompressImage(frame, made, size), compressText))
        return false;
      labelDvFrame(made, size);
      data = made;
      break;
    }
  }
  return true;
}

bool DecodedFrameOutput::writeEncoded(const uint8_t* data, size_t size) {
  if (!begun_ || !writer_->writeEncodedFrame(data, size)) return false;
  ++written_;
  return true;
}

bool DecodedFrameOutput::write(const Image& frame) {
  const uint8_t* data = nullptr;
  size_t size = 0;
  return encode(0, frame, data, size) && writeEncoded(data, size);
}

void DecodedFrameOutput::end() {
  lanes_.clear();
  encodedCapacity_ = 0;
  begun_ = false;
}

}  // namespace kelvo
