#include "modes/mxf_movie_reader.h"

#include <algorithm>
#include <cmath>

#include "containers/mxf/mxf_dv_audio.h"
#include "core/messages.h"
#include "core/result_codes.h"
#include "modes/dv_audio_blocks.h"
#include "modes/mode_messages.h"
#include "modes/mxf_sound.h"
#include "modes/mxf_source_checks.h"

namespace kelvo {
namespace {

// 30-frame video becomes 24P: the timecode's frame number is scaled.
bool convertsTo24p(const ProcessingOptions& o) {
  return o.remove2332 || o.remove32 || o.convert60iTo24p;
}

FieldOrder fieldOrderOf(int formatCode) {
  switch (formatCode) {
    case kMxfFormatHd1080A:
    case kMxfFormatHd1080B:
      return FieldOrder::UpperFirst;
    case kMxfFormatHd720A:
    case kMxfFormatHd720B:
      return FieldOrder::Progressive;
    default:
      return FieldOrder::LowerFirst;  // DV25 and DVCPRO50
  }
}

}  // namespace

void mxfRateAndScale(float editRate, uint32_t& rate, uint32_t& scale) {
  if (!(editRate >= 1.0f) || editRate > 1000.0f) {
    rate = 0;
    scale = 0;
  } else if (editRate == 25.0f) {
    rate = 2500;
    scale = 100;
  } else if (editRate == 50.0f) {
    rate = 5000;
    scale = 100;
  } else {
    rate = static_cast<uint32_t>(std::lround(static_cast<double>(editRate) * 1001.0));
    scale = 1001;
  }
}

std::string MxfMovieReader::open(const std::string& path) {
  close();
  {
    // The reader refuses what it reads with messages of its own; a file that cannot be read at
    // all gets one here.
    MxfFile probe;
    if (!probe.open(path)) {
      const std::string text = "MXF file cannot be read: " + path;
      errorBox(text);
      return text;
    }
  }
  MxfOpenInfo info;
  const int rc = openMxf(src_, path, info, MxfOpenPurpose::kVideo);
  if (rc != kMxfVideoFile) {
    closeMxf(src_);
    while (src_.audioFileCount > 0) closeMxfAudio(src_);
    return "MXF file refused: " + path;
  }
  if (!decoder_.setUp(src_)) {
    closeMxf(src_);
    return "MXF clip cannot be decoded: " + path;
  }
  decodes_ = src_.decoder.decoder != MxfDecoder::kDv;
  framesHaveSound_ = false;
  firstFrameLabelled_ = false;
  if (readMxfFrame(src_, 0, src_.compressedFrame.data(), src_.compressedFrame.size()) > 0) {
    framesHaveSound_ = extractDvAudio(src_.compressedFrame.data(),
                                      static_cast<size_t>(src_.frameBytes), soundOut_) > 0;
    const size_t bytes =
        std::min(static_cast<size_t>(src_.frameBytes), src_.compressedFrame.size());
    firstFrameLabelled_ =
        readDvFrameLabels(src_.compressedFrame.data(), bytes, firstAspect_, firstInterlaced_);
  }
  publishFormat();
  return {};
}

void MxfMovieReader::publishFormat() {
  format_ = MovieFormat{};
  format_.width = src_.width;
  format_.height = src_.height;
  mxfRateAndScale(src_.rate, format_.rate, format_.scale);
  format_.fieldOrder = fieldOrderOf(src_.formatCode);
  if (src_.height > 576) {
    format_.displayAspect = kAspect16x9;  // HD DV is 16:9 whatever its stored raster
  } else if (firstFrameLabelled_) {
    // DV25 and DVCPRO50 frames say their own shape and scan.
    format_.displayAspect = firstAspect_;
    if (!firstInterlaced_) format_.fieldOrder = FieldOrder::Progressive;
  }
  const bool stored = !decodes_ || passSamples_;
  if (!decodes_) {
    format_.codec = MovieCodec::Dv;
  } else if (stored) {
    format_.codec = MovieCodec::Compressed;
  } else {
    format_.codec = MovieCodec::Uncompressed;
  }
  format_.bitsPerPixel = 24;
  format_.bitCount = 24;
  format_.handler = format_.compression =
      src_.formatCode == kMxfFormatDv50Pal || src_.formatCode == kMxfFormatDv50Ntsc
          ? FourCC("dv50")
          : src_.decoder.descriptionType;
  format_.codedWidth = src_.width;
  format_.codedHeight = src_.height;
  format_.imageSize = stored ? static_cast<uint32_t>(src_.frameBytes)
                             : static_cast<uint32_t>(src_.width * src_.height * 3);
  const bool sound = soundFromFiles_ ? src_.audioFileCount > 0 : framesHaveSound_;
  format_.sound = AviAudioFormat(2, static_cast<int>(kMxfSoundRate), 16);
  if (!sound) format_.sound.channels = 0;
}

std::string MxfMovieReader::check(bool salvage) {
  if (!src_.videoFile.isOpen()) return "No MXF clip is open";
  const bool fromFiles = soundFromFiles_ && format_.sound.channels > 0;
  std::string cut = checkMxfClip(src_, format_.rate, format_.scale, fromFiles, salvage, salvaged_);
  if (!cut.empty()) return cut;
  return src_.duration > 0 ? std::string() : std::string(kMsgZeroLength);
}

void MxfMovieReader::close() {
  decoder_.close();
  closeMxf(src_);
  while (src_.audioFileCount > 0) closeMxfAudio(src_);
  format_ = MovieFormat{};
  decodes_ = false;
  passSamples_ = false;
  framesForImages_ = false;
  soundFromFiles_ = false;
  framesHaveSound_ = false;
  salvaged_ = false;
}

void MxfMovieReader::setSoundFromAudioFiles(bool fromFiles) {
  soundFromFiles_ = fromFiles;
  publishFormat();
}

void MxfMovieReader::passSamples(bool pass) {
  passSamples_ = pass;
  if (src_.videoFile.isOpen()) publishFormat();
}

int MxfMovieReader::decodeSample(const uint8_t* sample, size_t size, uint8_t* dst, int field) {
  return decoder_.decode(sample, size, dst, src_.width, src_.height, field);
}

MxfTimecode MxfMovieReader::startTimecode(const ProcessingOptions& options) {
  if (src_.compressedFrame.empty()) return {};
  const int64_t got =
      readMxfFrame(src_, 0, src_.compressedFrame.data(), src_.compressedFrame.size());
  if (got <= 0) return {};
  return readDvStartTimecode(src_.compressedFrame.data(), static_cast<size_t>(got),
                             src_.framesPerSecond, convertsTo24p(options));
}

bool MxfMovieReader::handFrameSound(int64_t k, const uint8_t* frame, size_t size,
                                    MovieSoundSink& sink) {
  if (format_.sound.channels == 0) return true;
  if (!soundFromFiles_) {
    const int samples = extractDvAudio(frame, size, soundOut_);
    return samples <= 0 || sink.soundBlock(soundOut_, static_cast<size_t>(samples) * 4);
  }
  const int64_t first = mxfSoundSamplesBefore(k, format_.rate, format_.scale);
  const int64_t count = std::min<int64_t>(
      mxfSoundSamplesBefore(k + 1, format_.rate, format_.scale) - first, kMxfMaxFrameSamples);
  const int64_t got = readMxfStereo(src_, first, count, soundIn_, soundOut_);
  if (got < 0) return false;
  return got == 0 || sink.soundBlock(soundOut_, static_cast<size_t>(got) * 4);
}

SampleRead MxfMovieReader::readSample(int64_t k, uint8_t* buffer, size_t capacity,
                                      MovieSoundSink* sound) {
  SampleRead r;
  if (!src_.videoFile.isOpen() || k < 0) {
    r.size = -1;
    return r;
  }
  if (k >= src_.duration) return r;  // the data's end
  const bool decode = decodes_ && !passSamples_ && !framesForImages_;
  uint8_t* raw = decode ? src_.compressedFrame.data() : buffer;
  const size_t rawCapacity = decode ? src_.compressedFrame.size() : capacity;
  const int64_t got = readMxfFrame(src_, k, raw, rawCapacity);
  r.delivered = true;
  if (got <= 0) {
    r.size = got < 0 ? -1 : 0;
    return r;
  }
  if (sound && !handFrameSound(k, raw, static_cast<size_t>(got), *sound)) {
    r.size = -1;
    return r;
  }
  if (!decode) {
    r.size = got;
    return r;
  }
  const size_t pictureBytes = static_cast<size_t>(src_.width) * src_.height * 3;
  if (pictureBytes > capacity ||
      decoder_.decode(raw, static_cast<size_t>(got), buffer, src_.width, src_.height, 0) !=
          kNoErr) {
    r.size = -1;
    return r;
  }
  r.size = static_cast<int64_t>(pictureBytes);
  return r;
}

bool MxfMovieReader::transferRemainingSound(MovieSoundSink& sound) {
  // A salvaged clip: the sound behind its last whole frame belongs to the frames it dropped.
  if (!soundFromFiles_ || format_.sound.channels == 0 || salvaged_) return true;
  int64_t first = mxfSoundSamplesBefore(src_.duration, format_.rate, format_.scale);
  for (;;) {
    const int64_t got = readMxfStereo(src_, first, kMxfMaxFrameSamples, soundIn_, soundOut_);
    if (got < 0) return false;
    if (got == 0) return true;
    if (!sound.soundBlock(soundOut_, static_cast<size_t>(got) * 4)) return false;
    first += got;
  }
}

}  // namespace kelvo
