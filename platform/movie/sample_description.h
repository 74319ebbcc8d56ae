// What a movie's media say about their samples: the image description of a video media and the
// sound description of a sound media, as GetMediaSample hands them out.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/fourcc.h"

namespace kelvo {

// Which field of an interlaced picture the file says is shown first.
enum class ImageFieldOrder { Unstated, UpperFirst, LowerFirst, Progressive };

// The description of the pictures of one video media.
struct ImageDescription {
  FourCC codecType;     // the sample entry's codec type ('dvc ', 'apcn', 'avc1', ...)
  int width = 0;        // stored picture width
  int height = 0;       // stored picture height
  int depth = 24;       // bits per pixel the file declares (24 when it declares none)
  size_t dataSize = 0;  // bytes of the sample last read (0 before the first read)
  ImageFieldOrder fieldOrder = ImageFieldOrder::Unstated;  // the 'fiel' atom's, or the codec's
  int pixelAspectH = 0;  // the pixels' spacing ('pasp', or the codec's), 0:0 when unstated
  int pixelAspectV = 0;
};

// The description of the sound of one sound media.
struct SoundDescription {
  FourCC format;            // 'sowt', 'twos', 'raw ', 'lpcm', or a compressed format's code
  int channels = 0;         // channels per sample frame
  int sampleSize = 0;       // bits per channel sample (16 for a compressed format)
  uint32_t sampleRate = 0;  // sample frames per second as 16.16 fixed point (a rate above
                            // 65,535 Hz, which 16.16 cannot hold, is kept as 65535.0)
  uint32_t rateHz = 0;      // sample frames per second, whole
  int bytesPerFrame = 0;    // bytes of one sample frame as stored (0 for a compressed format)
  bool bigEndian = false;   // PCM bytes are stored most significant first
  bool isSigned = true;     // PCM samples are signed ('raw ' 8-bit is unsigned)
  bool isFloat = false;     // PCM samples are IEEE floats ('lpcm', 'fl32', ...)
  bool compressed = false;  // the samples need a sound decoder
};

}  // namespace kelvo
