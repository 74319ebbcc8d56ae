// The MPEG-2 video decoder of the MPEG-2 path: whole pictures of the elementary stream in (the
// worker's header reader cuts them out), decoded frames out in display order as planar YCbCr
// of the picture size with their field flags. A field pair is handed in as one piece.
//
// The decoder keeps a reference picture back until the next I- or P-picture arrives, so the
// last frames come out only when the stream is drained with flush(). A picture the codec refuses
// is no failure: it is skipped and counted, and the next picture decodes as well as its
// references allow.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace kelvo {

// Chroma sampling of a decoded picture.
enum class Mpeg2Chroma { k420, k422, k444 };

// One decoded frame. The planes belong to the decoder and stay valid until the next call.
struct Mpeg2Picture {
  const uint8_t* planes[3] = {};  // Y, Cb, Cr; rows top-down
  int strides[3] = {};            // bytes from one row to the next, per plane
  int width = 0;                  // picture size from the sequence header (the displayed part
  int height = 0;                 // of the coded size; the surplus rows are not handed out)
  Mpeg2Chroma chroma = Mpeg2Chroma::k420;
  bool topFieldFirst = false;     // the upper field is shown first
  bool progressiveFrame = false;  // both fields come from one instant
  bool repeatFirstField = false;  // the first field is shown once more after the second
  char pictureType = '?';         // 'I', 'P' or 'B'
};

class Mpeg2VideoDecoder {
 public:
  Mpeg2VideoDecoder();
  ~Mpeg2VideoDecoder();
  Mpeg2VideoDecoder(const Mpeg2VideoDecoder&) = delete;
  Mpeg2VideoDecoder& operator=(const Mpeg2VideoDecoder&) = delete;

  // Opens the codec. kErrNoCodec without an MPEG-2 decoder, kErrOutOfMemory when an allocation
  // fails. threads: the codec's slice threads, 0 for one per processor.
  int open(int threads = 0);
  bool isOpen() const;

  // Takes one picture (or field pair) with the sequence and group headers in front of it.
  // kErrBadParam before open; kErrOutOfMemory. A refused picture is counted, not returned.
  int decode(const uint8_t* data, size_t size);
  // The next frame in display order: kNoErr with pic filled, kErrEndOfData when none is ready.
  int receive(Mpeg2Picture& pic);
  // Ends the stream: the frames still held back become available through receive().
  int flush();
  // Forgets every picture (after a seek); the codec stays open.
  void reset();

  // Pictures the codec refused since open.
  uint64_t damagedPictures() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kelvo
