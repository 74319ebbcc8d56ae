#include "app/shell/export_job.h"

#include <vector>

#include "core/result_codes.h"
#include "platform/export/movie_export.h"
#include "viewer/picture_rgb.h"

namespace kelvo {
namespace {

int finishWith(ExportProgress& progress, int result) {
  progress.result = result;
  progress.done = true;
  return result;
}

}  // namespace

int runExport(PlaybackSource& source, const std::string& target, const std::string& formatId,
              ExportProgress& progress) {
  progress.percent = 0;
  if (!source.begin()) {
    source.end();
    return finishWith(progress, kErrFile);
  }
  ExportVideo video{source.width(), source.height(), static_cast<int>(source.rate()),
                    static_cast<int>(source.scale())};
  // A still (no frame period) is exported as one second of pictures at 25 per second.
  int frames = source.frameCount();
  if (video.rate <= 0 || video.scale <= 0) {
    video.rate = 25;
    video.scale = 1;
  }
  const bool still = source.rate() == 0 || source.scale() == 0;
  const int written = still ? 25 : frames;
  ExportSound sound;
  source.soundFormat(sound.rateHz, sound.channels);
  MovieExport out;
  int rc = out.begin(target, formatId, video, sound);
  std::vector<uint8_t> rgb;
  PlaybackPicture picture;
  for (int k = 0; rc == kNoErr && k < written; ++k) {
    if (progress.cancel) {
      rc = kErrGeneric;
      break;
    }
    const int from = still ? 0 : k;
    if (k == 0 || !still) {
      const ShowResult shown = source.showFrame(from, false, picture);
      if (shown != ShowResult::Shown) {
        rc = shown == ShowResult::NotFound ? kErrEndOfData : kErrCodecFailed;
        break;
      }
    }
    rc = out.writeFrame(pictureToRgb24(picture, rgb));
    PlaybackSound pcm;
    if (rc == kNoErr && !still && source.soundForFrame(from, pcm) && pcm.channels == sound.channels)
      rc = out.writeSound(pcm.data, pcm.bytes / (2 * static_cast<size_t>(pcm.channels)));
    progress.percent = static_cast<int>((static_cast<int64_t>(k) + 1) * 99 / written);
  }
  if (rc == kNoErr) rc = out.finish();
  if (rc != kNoErr) out.abort();
  source.end();
  if (rc == kNoErr) progress.percent = 100;
  return finishWith(progress, rc);
}

std::string exportFailureText(int result, const std::string& target) {
  const char* what = "the movie could not be written";
  switch (result) {
    case kErrNoCodec: what = "this format cannot be written by this installation"; break;
    case kErrBadParam: what = "the movie's picture size or rate does not fit this format"; break;
    case kErrFile: what = "the file could not be read or written"; break;
    case kErrEndOfData: what = "the movie ended before its last frame"; break;
    case kErrCodecFailed: what = "a frame of the movie could not be decoded"; break;
    case kErrOutOfMemory: what = "out of memory"; break;
    default: break;
  }
  return std::string("Export failed: ") + what + " (" + target + ")";
}

}  // namespace kelvo
