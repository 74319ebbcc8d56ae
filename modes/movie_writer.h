// The output side of every mode: a movie file begun with its form, filled with pictures and
// sound in order, and finished. The AVI writer is the first implementation; a QuickTime writer
// takes the same calls.
//
// A picture reaches the writer either as a source sample passed through unchanged (DV to DV
// with nothing changed in the picture) or as a frame the mode's encoders made from a working
// image. The encoders run side by side ahead of the ordered write step, so compressing is not
// the writer's work; the writer only stores what it is given, in order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "containers/avi/avi_writer.h"
#include "core/fourcc.h"
#include "modes/movie_reader.h"

namespace kelvo {

class SoundTrackHost;

// How the output's pictures are stored.
enum class MovieOutputForm {
  Dv,            // DV25 frames (720 x 480 or 720 x 576)
  Uncompressed,  // 24-bit BGR frames, bottom-up
  Compressed,    // frames of the user's compressor, described by the fields below
};

// A start timecode: hours, minutes, seconds and frames, and the drop-frame flag.
struct MovieTimecode {
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
  int frames = 0;
  bool dropFrame = false;
};

// Everything a writer needs to begin one output.
struct MovieOutputSpec {
  MovieOutputForm form = MovieOutputForm::Dv;
  int width = 0;             // output frame width
  int height = 0;            // output frame height
  uint32_t rate = 0;         // time units per second
  uint32_t scale = 0;        // time units per frame
  uint32_t frameCount = 0;   // frames expected (the writer patches the real count at the end)
  std::string tapeName;      // the tape name recorded in the file
  // The sound, in the source's own format (its blocks are written as they are).
  AviAudioFormat sound;
  // Compressed: the compressor's output description.
  FourCC compression;
  int planes = 1;
  int bitCount = 24;
  uint32_t imageSize = 0;
  std::vector<uint8_t> extraData;

  // QuickTime output only (the AVI writer ignores these).
  // The video media's time scale and frame duration; 0 derives them from rate and scale.
  int32_t timeScale = 0;
  int32_t frameDuration = 0;
  // The sample rate the sound track is labelled with (48048 for 24.000 frames per second made
  // from 48000 Hz sound); 0 writes no sound track.
  uint32_t soundRate = 0;
  // The video sample description's codec type ('dvc ', 'dvcp', 'dv50', 'AVd1', ...); zero takes
  // the form's: DV by frame height, 'raw ' for uncompressed, else compression.
  FourCC codecType;
  // How the pictures are labelled (both outputs): the field order and the display aspect, from
  // which the pixel aspect of the output raster follows (modes/picture_labels).
  FieldOrder fieldOrder = FieldOrder::Unknown;
  DisplayAspect displayAspect;
  // A timecode track starting at startTimecode.
  bool writeTimecode = false;
  MovieTimecode startTimecode;
};

class MovieWriter {
 public:
  virtual ~MovieWriter() = default;

  // Creates path and writes what precedes the first picture. false after showing the message
  // (nothing is open then).
  virtual bool begin(const std::string& path, const MovieOutputSpec& plan) = 0;
  // Appends a source sample unchanged as the next picture.
  virtual bool writeSourceSample(const uint8_t* data, size_t size) = 0;
  // Appends a frame the mode's encoder made as the next picture.
  virtual bool writeEncodedFrame(const uint8_t* data, size_t size) = 0;
  // Appends one block of sound in the source's format.
  virtual bool writeSound(const uint8_t* data, size_t size) = 0;
  // Carries the sound written so far to the end of the pictures written so far with silence
  // (modes/sound_to_picture_end.h): for a loop that completed its last group from repeated
  // frames, which have no sound of their own. PCM sound only; sound that reaches that far, or
  // none at all, is left as it is. false after a write failure (its message shown).
  virtual bool padSoundToPictures() { return true; }
  // Completes the file; true when all of it was written. Does nothing (false) when none is open.
  virtual bool finish() = 0;
  // A movie output that makes its sound track after begin; null for an output whose sound
  // stream is laid out at begin (AVI).
  virtual SoundTrackHost* soundTrackHost() { return nullptr; }
};

}  // namespace kelvo
