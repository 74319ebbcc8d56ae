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
// Every buffer is allocated at begin(); write() allocates nothing. With several lanes, frames
// may be encoded side by side (one lane per thread) and then appended in order with
// writeEncoded(); the user's compressor has one lane only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/image.h"
#include "filters/frame_store.h"
#include "modes/dv_audio_blocks.h"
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
  FieldOrder fieldOrder = FieldOrder::Unknown;  // Progressive: DV frames say so
  int yuvProcessing = 0;  // picks the encoder failure text
};

class DecodedFrameOutput {
 public:
  DecodedFrameOutput();
  ~DecodedFrameOutput();
  DecodedFrameOutput(const DecodedFrameOutput&) = delete;
  DecodedFrameOutput& operator=(const DecodedFrameOutput&) = delete;

  // Opens the encoders (lanes of them; 1 for the user's compressor) and allocates the buffers.
  // False after its message.
  bool begin(MovieWriter& writer, const DecodedOutputSetup& setup, int lanes = 1);
  // Encodes and appends one frame (top-down RGB24, setup width x height). False after its
  // message (the writer's own failures are shown by the writer).
  bool write(const Image& frame);
  // Encodes one frame on a lane (one thread per lane at a time); data and size frame the
  // result until the lane's next encode. False after its message.
  bool encode(int lane, const Image& frame, const uint8_t*& data, size_t& size);
  // Appends a frame encode() made, in output order.
  bool writeEncoded(const uint8_t* data, size_t size);
  // Releases the encoders and the buffers; the writer is finished by its owner.
  void end();

  int lanes() const { return static_cast<int>(lanes_.size()); }
  int64_t framesWritten() const { return written_; }
  const DecodedOutputSetup& setup() const { return setup_; }

 private:
  struct Lane {
    ImageCompressor encoder;
    std::unique_ptr<StandardCompressor> standard;
    BufferPtr<uint8_t> bitmap;   // bottom-up BGR of one frame
    BufferPtr<uint8_t> encoded;  // one encoded frame
  };

  bool openLane(Lane& lane);
  // Labels a DV frame the lane made as the output is labelled.
  void labelDvFrame(uint8_t* frame, size_t size) const;

  MovieWriter* writer_ = nullptr;
  DecodedOutputSetup setup_;
  std::vector<std::unique_ptr<Lane>> lanes_;
  size_t encodedCapacity_ = 0;
  bool dvFrames_ = false;  // the output's frames are DV (any of its types)
  DvVauxFlags dvFlags_;    // what their source-control packs say
  int64_t written_ = 0;
  bool begun_ = false;
};

}  // namespace kelvo
