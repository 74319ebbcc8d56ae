// The output steps for frames that arrive already decoded (the MPEG-2 path): each frame, a
// top-down RGB24 picture of the output size, is encoded the way the output was set up and
// appended through the MovieWriter.
//
//   DvAvi            DV25 through the image compressor ('dvcp' for 576 rows, else 'dvc ')
//   UncompressedRgb  the bottom-up BGR bitmap itself
//   Compressor       the user's compressor (begun by the caller), from the bottom-up bitmap
//   Standard         movie output through the platform's compressor: the user's settings, or
//                    the codec type of the output
//
// Every buffer is allocated at begin(); write() allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/image.h"
#include "filters/frame_store.h"
#include "modes/mode_context.h"
#include "platform/movie/image_codec.h"
#include "platform/movie/standard_compression.h"

namespace kelvo {

class MovieWriter;

// How decoded frames are made into output frames.
struct DecodedOutputSetup {
  AviOutputForm form = AviOutputForm::DvAvi;
  FourCC codecType;  // DvAvi and Standard without user settings
  int width = 0;     // output frame size
  int height = 0;
  VfwCompressor* compressor = nullptr;  // Compressor: begun by the caller
  bool userSettings = false;            // Standard: encode with `settings`
  StandardCompressionSettings settings;
  bool wide16x9 = false;  // the picture is 16:9 (DV aspect flag)
  int yuvProcessing = 0;  // picks the encoder failure text
};

class DecodedFrameOutput {
 public:
  DecodedFrameOutput();
  ~DecodedFrameOutput();
  DecodedFrameOutput(const DecodedFrameOutput&) = delete;
  DecodedFrameOutput& operator=(const DecodedFrameOutput&) = delete;

  // Opens the encoder and allocates the buffers. False after its message.
  bool begin(MovieWriter& writer, const DecodedOutputSetup& setup);
  // Encodes and appends one frame (top-down RGB24, setup width x height). False after its
  // message (the writer's own failures are shown by the writer).
  bool write(const Image& frame);
  // Releases the encoder and the buffers; the writer is finished by its owner.
  void end();

  int64_t framesWritten() const { return written_; }
  const DecodedOutputSetup& setup() const { return setup_; }

 private:
  MovieWriter* writer_ = nullptr;
  DecodedOutputSetup setup_;
  ImageCompressor encoder_;
  std::unique_ptr<StandardCompressor> standard_;
  BufferPtr<uint8_t> bitmap_;   // bottom-up BGR of one frame
  BufferPtr<uint8_t> encoded_;  // one encoded frame
  size_t encodedCapacity_ = 0;
  int64_t written_ = 0;
  bool begun_ = false;
};

}  // namespace kelvo
