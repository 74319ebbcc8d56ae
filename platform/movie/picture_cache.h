// DecompressImage for the pictures of one video media, by picture index: "decompress sample k"
// always gives picture k, whatever order the loops ask in and however the codec reorders.
//
// A few decoded pictures are kept by index, so a loop that asks again for a picture it carried
// over, or steps one back, costs no decode. A picture behind the decoder's position (or not yet
// reached and not reachable from it) is decoded forward from the nearest key frame before it;
// at the end of the media the decoder is drained, so the last pictures come out too.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/movie/image_codec.h"
#include "platform/movie/movie_file.h"

namespace kelvo {

class MediaDecompressor {
 public:
  // Pictures kept decoded.
  static constexpr int kCachedPictures = 8;

  MediaDecompressor();
  ~MediaDecompressor();
  MediaDecompressor(const MediaDecompressor&) = delete;
  MediaDecompressor& operator=(const MediaDecompressor&) = delete;

  // Opens a decoder for media's pictures; media must outlive this object (or the next open).
  // kErrNoCodec when nothing decodes them, kErrBadParam for a media that is not video.
  int open(Media& media);

  // Decodes picture k (display order, as Media::GetMediaSample counts) into dst, scaled to
  // dst's size. kErrEndOfData for k outside the media, kErrFile when a sample cannot be read,
  // kErrCodecFailed when the data do not give picture k.
  int DecompressSample(int64_t k, WorkingImage& dst);

  // Coded samples fed to the decoder since open (how much work the asks cost).
  int64_t samplesDecoded() const;

  // Releases the decoder.
  void close();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kelvo
