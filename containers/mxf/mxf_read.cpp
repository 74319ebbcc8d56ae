// Reading an open MXF clip: frames by number and in sequence, the sound of the audio files,
// closing, and the format decision that precedes decoding.
#include <algorithm>
#include <cstring>

#include "containers/mxf/mxf_reader.h"
#include "core/messages.h"
#include "options/processing_options.h"

namespace kelvo {
namespace {

// The output is 24P made from 60i: the frame number of a 30-frame timecode is scaled to 24.
bool convertsTo24p(const ProcessingOptions& o) {
  return o.remove2332 || o.remove32 || o.convert60iTo24p;
}

}  // namespace

void closeMxf(MxfSource& src) {
  src.videoFile.close();
  src.videoEssenceStart = 0;
  src.videoEssenceLength = 0;
  src.frameBytes = 0;
  src.nextFrame = 0;
  src.width = 0;
  src.height = 0;
  src.duration = 0;
  src.statedDuration = 0;
  src.videoPath.clear();
  src.rate = 0.0f;
  src.framesPerSecond = 0;
  src.aspect = 0.0f;
  src.formatCode = kMxfFormatUnsupported;
  src.decoder = MxfDecoderPlan{};
  src.startTimecode = MxfTimecode{};
}

void closeMxfAudio(MxfSource& src) {
  if (src.audioFileCount == 0) return;
  src.audioFiles[--src.audioFileCount] = MxfAudioFile{};
  src.audioBytesPerFrame =
      src.audioFileCount > 0 ? src.audioFiles[src.audioFileCount - 1].bytesPerFrame : 0;
}

int64_t readMxfFrame(MxfSource& src, int64_t n, uint8_t* buffer, size_t capacity) {
  if (!src.videoFile.isOpen() || src.frameBytes <= 0 || n < 0) return 0;
  // The frame must lie wholly inside the essence; the division keeps n * frameBytes in range.
  if (n >= src.videoEssenceLength / src.frameBytes) return 0;
  if (static_cast<uint64_t>(src.frameBytes) > capacity) return kMxfFrameTooLarge;
  const int64_t position = src.videoEssenceStart + n * src.frameBytes;
  if (!src.videoFile.readAt(position, buffer, static_cast<size_t>(src.frameBytes)))
    return kMxfReadError;
  src.nextFrame = n + 1;
  return src.frameBytes;
}

int64_t readNextMxfFrame(MxfSource& src, const ProcessingOptions& options, uint8_t* buffer,
                         size_t capacity) {
  const int64_t n = src.nextFrame;
  const int64_t got = readMxfFrame(src, n, buffer, capacity);
  if (got > 0 && n == 0)
    src.startTimecode = readDvStartTimecode(buffer, static_cast<size_t>(got), src.framesPerSecond,
                                            convertsTo24p(options));
  return got;
}

void rewindMxf(MxfSource& src) { src.nextFrame = 0; }

int64_t readMxfAudio(MxfSource& src, int fileIndex, uint8_t* buffer, size_t n) {
  if (fileIndex < 1 || fileIndex > src.audioFileCount) return 0;
  MxfAudioFile& a = src.audioFiles[fileIndex - 1];
  const int64_t left = a.essenceLength - a.position;
  const size_t take =
      static_cast<size_t>(std::min<uint64_t>(n, static_cast<uint64_t>(std::max<int64_t>(left, 0))));
  if (take == 0) return 0;
  if (!a.file.readAt(a.essenceStart + a.position, buffer, take)) return kMxfReadError;
  a.position += static_cast<int64_t>(take);
  return static_cast<int64_t>(take);
}

int setUpMxfDecoding(MxfSource& src, int height, int width, int64_t frameBytes) {
  src.formatCode = mxfFormatCode(height, width, frameBytes);
  src.decoder = mxfDecoderPlan(src.formatCode, height, width, frameBytes);
  if (src.formatCode == kMxfFormatUnsupported) {
    errorBox(kMxfUnsupportedSizeText);
    return 0;
  }
  // Made once and kept: every frame of every clip fits it.
  if (src.compressedFrame.size() < static_cast<size_t>(kMxfMaxFrameBytes))
    src.compressedFrame.resize(static_cast<size_t>(kMxfMaxFrameBytes));
  // The decoders themselves (the DVCPRO HD decoder, the DVCPRO50 decompressor, the DV
  // decompressor) belong to the platform layer; each prepares itself from src.decoder.
  return 1;
}

}  // namespace kelvo
