// The two ends of a sound copy: a source read by sound time, and the QuickTime output's sound
// track with the output that makes it. (An AVI output's sound goes through
// MovieWriter::writeSound.)
#pragma once

#include <cstddef>
#include <cstdint>

#include "modes/movie_reader.h"
#include "platform/movie/sample_description.h"

namespace kelvo {

// What one read of a sound source delivered.
struct SoundRead {
  size_t bytes = 0;   // bytes written into the caller's buffer
  int64_t frames = 0; // sample frames those bytes hold (0 at the sound's end)
  SoundDescription description;  // the description of the sound read
};

// A source sound media, read as GetMediaSample reads sound.
class SoundSource {
 public:
  virtual ~SoundSource() = default;
  // Reads up to maxFrames sample frames starting at sound time (in sample frames) into buffer,
  // never more than capacity bytes. 0 or a negative PlatformResult.
  virtual int readSound(int64_t time, int64_t maxFrames, uint8_t* buffer, size_t capacity,
                        SoundRead& read) = 0;
};

// The sound media of a QuickTime output.
class SoundTrackOutput {
 public:
  virtual ~SoundTrackOutput() = default;
  // Appends sampleCount sample frames (size bytes, each lasting one unit of the media's time
  // scale, the sample rate) described by description. 0 or a negative PlatformResult.
  virtual int addSoundSamples(const uint8_t* data, size_t size, int64_t sampleCount,
                              const SoundDescription& description) = 0;
};

// A movie output whose sound track is made after the output was begun, in the source's own
// description.
class SoundTrackHost {
 public:
  virtual ~SoundTrackHost() = default;
  // Makes the output's one sound track for samples as description lays them out, labelled
  // rate sample frames per second (the track's time scale). 0 or a negative PlatformResult;
  // on success *track is the track, which takes samples until the output is finished.
  virtual int beginSoundTrack(const SoundDescription& description, uint32_t rate,
                              SoundTrackOutput** track) = 0;
  // The blocks the output's MovieWriter::writeSound is given go to sink from now on (null: onto
  // the sound track as they come). The sink must outlive the routing.
  virtual void routeWrittenSound(MovieSoundSink* sink) = 0;
};

}  // namespace kelvo
