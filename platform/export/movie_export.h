// Movie export: writes a movie into one of the container and codec pairs the codec library can
// write (H.264 in .mp4, ProRes in .mov, FFV1 in .mkv, DV in .dv), picture by picture and with
// its sound, for the desktop program's File > Export.
//
// The file is written under a scratch name beside the target ("<target>.part") and renamed
// onto the target only when finish has written all of it, so an export that fails or is
// cancelled leaves no half-written movie under the chosen name (and an existing file there is
// kept until the new one is whole). Every call returns 0 or a negative code of
// core/result_codes.h; nothing above this layer sees the library's own errors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/image.h"

namespace kelvo {

// One pair the export offers.
struct ExportFormat {
  std::string id;         // "h264-mp4", "prores-mov", "ffv1-mkv", "dv-dv"
  std::string name;       // what the dialog shows
  std::string extension;  // ".mp4", ...
};

// The pairs whose muxer and encoders this build of the library has, in the dialog's order.
std::vector<ExportFormat> listExportFormats();

// What is exported.
struct ExportVideo {
  int width = 0, height = 0;  // of the pictures handed to writeFrame
  int rate = 0, scale = 1;    // frames per second = rate / scale
};
struct ExportSound {
  int rateHz = 0;    // 0: the movie has no sound
  int channels = 0;  // of the 16-bit samples handed to writeSound
};

class MovieExport {
 public:
  MovieExport();
  ~MovieExport();  // an export not finished is abandoned (see abort)
  MovieExport(const MovieExport&) = delete;
  MovieExport& operator=(const MovieExport&) = delete;

  // Opens the encoders and the scratch file for target. kErrNoCodec for an unknown format id or
  // a missing encoder, kErrBadParam for a size or rate the format cannot take, kErrFile when
  // the file cannot be made. DV is written at its own raster (720x480 at 29.97, or 720x576 at 25
  // for pictures taller than 500 lines); the pictures are scaled to it.
  int begin(const std::string& target, const std::string& formatId, const ExportVideo& video,
            const ExportSound& sound);
  // The next picture: width x height RGB24, top row first.
  int writeFrame(const Image& rgb);
  // frames sample frames of interleaved 16-bit little-endian sound.
  int writeSound(const uint8_t* pcm, size_t frames);
  // Drains the encoders, writes the trailer, closes the file and renames it onto the target.
  int finish();
  // Stops and removes the scratch file; the target is left as it was.
  void abort();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kelvo
