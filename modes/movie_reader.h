// The source side of every mode: a movie whose samples are read one by one with the sound that
// lies before each. The AVI reader is the first implementation; each container's reader wraps
// its own file code behind this one shape, so the loops do not know which container they read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "containers/avi/avi_writer.h"
#include "core/fourcc.h"
#include "core/image.h"
#include "core/result_codes.h"
#include "modes/display_aspect.h"

namespace kelvo {

// How a source sample becomes a picture.
enum class MovieCodec {
  Dv,            // DV25 frames: decoded by the DV decoder, or passed through unchanged
  Uncompressed,  // bottom-up BGR rows
  Compressed,    // another codec, named by MovieFormat::handler and its description
};

// Which field of an interlaced frame is shown first, or that both fields are one instant.
enum class FieldOrder { Unknown, UpperFirst, LowerFirst, Progressive };

// What the loops need to know of an opened source's pictures.
struct MovieFormat {
  int width = 0;             // frame width in pixels
  int height = 0;            // frame height in lines
  uint32_t rate = 0;         // time units per second
  uint32_t scale = 0;        // time units per frame
  MovieCodec codec = MovieCodec::Dv;
  FieldOrder fieldOrder = FieldOrder::Unknown;
  DisplayAspect displayAspect;  // what the source says its frames are shown at
  int bitsPerPixel = 24;     // of an uncompressed sample
  // The sample description a decoder is opened with (compressed sources).
  FourCC handler;                  // the codec's handler code
  FourCC compression;              // the codec's compression code
  int codedWidth = 0;              // the description's own size (a negative height marks
  int codedHeight = 0;             // top-down rows)
  int planes = 1;                  // bitmap planes
  int bitCount = 24;               // bits per pixel of the coded picture
  uint32_t imageSize = 0;          // bytes of one coded picture, 0 when not known
  std::vector<uint8_t> extraData;  // the codec's own description bytes
  // The sound's format, as a wave format (its blocks are copied to the output as they are).
  // A reader that knows the source has no sound it hands on says so with 0 channels.
  AviAudioFormat sound;
};

// Receives the sound the reader passes on its way to a sample, in file order.
class MovieSoundSink {
 public:
  virtual ~MovieSoundSink() = default;
  // One block of sound in the source's own format; false stops the reader.
  virtual bool soundBlock(const uint8_t* data, size_t size) = 0;
};

// The outcome of one sample read.
struct SampleRead {
  int64_t size = 0;        // bytes of the sample; 0 for none, negative after a read error
  bool delivered = false;  // a sample (maybe an empty one) was found; false at the data's end
  bool cutShort = false;   // the data ended before the frame count the headers promise
};

class MovieReader {
 public:
  virtual ~MovieReader() = default;

  // Opens path; an empty result, or the message that refuses it.
  virtual std::string open(const std::string& path) = 0;
  // Checks the opened source before anything is written; with salvage, a damaged file is
  // limited to its whole frames (with a notice) instead of refused. An empty result, or the
  // refusal.
  virtual std::string check(bool salvage) = 0;
  virtual void close() = 0;

  // Frames the loops run over (after check, the salvaged count).
  virtual int64_t frameCount() const = 0;
  virtual const MovieFormat& format() const = 0;

  // Reads sample k into buffer (capacity bytes), handing the sound passed before it to sound
  // (may be null). Samples are read in order, k = 0, 1, ... (a reader may refuse any other k
  // with a read error); reading k = frameCount() finds the data's end.
  virtual SampleRead readSample(int64_t k, uint8_t* buffer, size_t capacity,
                                MovieSoundSink* sound) = 0;
  // Hands the sound between the last sample read and the end of the source to sound; false
  // when a block could not be taken. A source cut at damage hands nothing, so the sound ends
  // with the pictures.
  virtual bool transferRemainingSound(MovieSoundSink& sound) = 0;

  // Pictures the reader decodes itself.
  //
  // Some sources are decoded by the reader rather than by the loop: codecs whose pictures lean
  // on one another (a sample alone is not a picture, and picture k may need samples after k),
  // and codecs only the reader's platform decodes. For such a reader decodesPictures() is true
  // and the loops, after readSample(k) (which still hands the sound and may still give a sample
  // to pass through unchanged), call decodePicture(k) instead of decoding the sample
  // themselves. For every other reader the loops decode the samples (DV, uncompressed, an AVI
  // compressor) and decodePicture is never called.
  virtual bool decodesPictures() const { return false; }
  // Decodes picture k (display order, 0 .. frameCount() - 1) into image, scaled to the image's
  // size and in its pixel format. sample and size are what readSample(k) just delivered: a
  // reader of stand-alone pictures may decode them directly, one of dependent pictures decodes
  // from its own reads. Any k may be asked, in any order and more than once (picture k is
  // always picture k). Called on the thread that reads samples. 0, or a negative result code
  // (kErrNoCodec when nothing decodes the pictures, kErrBadParam for an image the decoder
  // cannot fill).
  virtual int decodePicture(int64_t k, const uint8_t* sample, size_t size, const Image& image) {
    (void)k;
    (void)sample;
    (void)size;
    (void)image;
    return kErrNoCodec;
  }
};

}  // namespace kelvo
