// A P2 MXF clip as the playback thread plays it, through our MXF reader: DV25 frames through the
// platform's DV decoder, DVCPRO50 and DVCPRO HD frames through the HD DV decoder, scaled to the
// clip's picture size.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "containers/mxf/mxf_reader.h"
#include "platform/decoders/brivane_decoder.h"
#include "platform/movie/image_codec.h"
#include "viewer/playback_source.h"

namespace kelvo {

inline constexpr const char* kTextMxfPlaybackMemory = "Could not allocate memory for MXF playback";

class MxfPlaybackSource : public PlaybackSource {
 public:
  explicit MxfPlaybackSource(std::string path) : path_(std::move(path)) {}
  ~MxfPlaybackSource() override;

  // Opens the clip for its size, frame count and rate and prepares its decoding; the file is
  // closed again. False when the reader refuses the clip (its message was shown) or no decoder
  // can be prepared for it (decoderFailed() then tells, for kTextMxfPlaybackMemory).
  bool open();
  bool decoderFailed() const { return decoderFailed_; }

  int frameCount() const override { return frameCount_; }
  int width() const override { return width_; }
  int height() const override { return height_; }
  // The rate as the playback thread counts it: frames per second x 100, over 100.
  uint32_t rate() const override { return rate_; }
  uint32_t scale() const override { return 100; }
  PixelAspect pixelAspect() const override { return aspect_; }
  bool begin() override;
  ShowResult showFrame(int k, bool still, PlaybackPicture& picture) override;
  void end() override;

 private:
  bool openClip();
  bool prepareDecoder();

  std::string path_;
  MxfSource src_;
  bool dv_ = false;  // DV25 through the DV decoder, else the HD DV decoder
  ImageDecompressor dvDecoder_;
  BrivaneDecoder hdDecoder_;
  bool hdReady_ = false;
  bool decoderFailed_ = false;
  bool begun_ = false;
  int frameCount_ = 0, width_ = 0, height_ = 0;
  uint32_t rate_ = 0;
  PixelAspect aspect_;  // square unless the descriptor states the picture's shape
  std::vector<uint8_t> display_;
};

}  // namespace kelvo
