// The QuickTime writer as a MovieWriter: one video track of the output's codec type and timing,
// a sound track at the rate the output's sound is labelled with ('sowt' as begin planned it,
// made with the first sound, or the source's own description from beginSoundTrack), and the timecode track when a start timecode
// is given. Pictures and sound become media samples in the order they come.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "containers/quicktime/mov_writer.h"
#include "modes/movie_writer.h"
#include "modes/sound_source.h"

namespace kelvo {

// The QuickTime time scale and frame duration for a frame rate of rate / scale: 2400/100 for
// 24.000, 2997/125 for 23.976, 2997/100 for 29.97 and 2500/100 for 25 frames per second, else
// rate and scale themselves. false when rate or scale is 0 or does not fit a time scale.
bool quickTimeTiming(uint32_t rate, uint32_t scale, int32_t& timeScale, int32_t& frameDuration);

class MovMovieWriter : public MovieWriter, public SoundTrackHost, public SoundTrackOutput {
 public:
  MovMovieWriter() = default;
  ~MovMovieWriter() override;

  bool begin(const std::string& path, const MovieOutputSpec& plan) override;
  bool writeSourceSample(const uint8_t* data, size_t size) override;
  bool writeEncodedFrame(const uint8_t* data, size_t size) override;
  bool writeSound(const uint8_t* data, size_t size) override;
  bool padSoundToPictures() override;
  bool finish() override;
  SoundTrackHost* soundTrackHost() override { return this; }

  // The sound track in the source's description, instead of the 'sowt' track begin planned
  // (kErrBadParam once sound was written). 'sowt' and 'twos' (8 to 32 bits), 8-bit 'raw ' and
  // packed 'lpcm' are stored; any other layout gives kErrBadParam.
  int beginSoundTrack(const SoundDescription& description, uint32_t rate,
                      SoundTrackOutput** track) override;
  void routeWrittenSound(MovieSoundSink* sink) override { route_ = sink; }
  // Appends to the sound track; a block need not end on a sample frame.
  int addSoundSamples(const uint8_t* data, size_t size, int64_t sampleCount,
                      const SoundDescription& description) override;

  // The video media's time scale and frame duration of the output begun last.
  int32_t timeScale() const { return timeScale_; }
  int32_t frameDuration() const { return frameDuration_; }
  // Pictures written into the output begun last.
  uint32_t picturesWritten() const { return pictures_; }

 private:
  bool writePicture(const uint8_t* data, size_t size);
  int appendSound(const uint8_t* data, size_t size);
  // Notes the format of the sound track just made.
  void soundTrackMade(const MovSoundFormat& format);
  void drop();

  std::unique_ptr<MovWriter> movie_;
  MovWriter::TrackId video_ = -1;
  MovWriter::TrackId sound_ = -1;  // -1: the output has no sound track
  MovieSoundSink* route_ = nullptr;  // where writeSound's blocks go instead of the track
  bool soundPending_ = false;        // begin's 'sowt' track is made with the first sound
  MovSoundFormat pendingSound_;
  int32_t timeScale_ = 0;
  int32_t frameDuration_ = 0;
  bool rawRgb_ = false;         // pictures arrive as bottom-up BGR and are stored top-down RGB
  int width_ = 0, height_ = 0;
  std::vector<uint8_t> rgb_;    // one top-down RGB picture (uncompressed output)
  size_t soundFrameBytes_ = 0;
  MovSoundFormat soundFormat_;  // of the sound track, once made
  int64_t soundFrames_ = 0;     // sample frames added to the sound track
  std::vector<uint8_t> carry_;  // the start of a sound frame split between two blocks
  size_t carried_ = 0;
  uint32_t pictures_ = 0;
  bool writeTimecode_ = false;
  MovTimecode start_;
};

}  // namespace kelvo
