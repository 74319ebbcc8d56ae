// Writes a QuickTime movie: a video track of encoded frames ('dvc ', 'dvcp', 'dv50', 'AVd1' or
// any other codec type), a PCM sound track at any rate (48048 Hz included) and a 'tmcd'
// timecode track, each with the time scale and durations the caller gives.
//
// The calls follow the movie toolbox's: create the movie file, make a track and its media,
// append samples, add the timecode track, then store the movie resource. Sample data goes to
// the file as it arrives; the sample tables grow in memory (nothing else is allocated per
// sample) and the 'moov' atom is written after the data when the movie is stored.
//
// Results are the PlatformResult codes: 0 (kNoErr) or a negative code. A write that fails is
// remembered: every later call returns kErrFile and addMovieResource never reports a movie
// that was not written whole. A writer dropped without addMovieResource leaves a file without
// its movie resource, which no player opens.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "containers/quicktime/mov_timecode.h"
#include "containers/quicktime/mov_track.h"

namespace kelvo {

class OutputFile;

struct MovWriterOptions {
  // Chunk offsets beyond this use 'co64', and a media data atom longer than this uses a 64-bit
  // size. The 32-bit limit unless a test lowers it.
  uint64_t largeOffsetLimit = UINT32_MAX;
};

class MovWriter {
 public:
  using TrackId = int;

  // Creates (or truncates) the movie file at path with the movie's time scale. Null with
  // *result set to kErrFile when the file cannot be made, kErrBadParam for a time scale < 1.
  static std::unique_ptr<MovWriter> createMovieFile(const std::string& path, int32_t movieTimeScale,
                                                    int* result,
                                                    const MovWriterOptions& options = {});
  ~MovWriter();
  MovWriter(const MovWriter&) = delete;
  MovWriter& operator=(const MovWriter&) = delete;

  // A video track of volume 0 and its 'vide' media with mediaTimeScale.
  [[nodiscard]] int newVideoTrack(const MovVideoFormat& format, int32_t mediaTimeScale,
                                  TrackId* track);
  // A sound track of full volume and its 'soun' media; the time scale is the sample rate.
  [[nodiscard]] int newSoundTrack(const MovSoundFormat& format, TrackId* track);

  // Appends sampleCount samples of size / sampleCount bytes each, every one lasting duration
  // units of the track's media: one encoded frame (count 1, the output frame duration) or a
  // run of sound sample frames (count = frames, duration 1). sync is false for frames that
  // depend on others. The samples become one chunk of the file.
  [[nodiscard]] int addMediaSample(TrackId track, const void* data, size_t size, uint32_t duration,
                                   uint32_t sampleCount = 1, bool sync = true);

  // A 'tmcd' track for videoTrack: frames counted at timescale / frameDuration (rounded to
  // whole frames per second), starting at start, the drop-frame flag as start says and the
  // 24-hour flag always. Its media time scale is the movie's; its one sample lasts the whole
  // movie. The video track refers to it. Call once, after the video track exists.
  [[nodiscard]] int addTimecodeTrack(TrackId videoTrack, int32_t timeScale, int32_t frameDuration,
                                     const MovTimecode& start);

  // Writes the movie resource after the media data and closes the file. kNoErr only when
  // every byte of the movie was written; the writer takes no further calls afterwards.
  [[nodiscard]] int addMovieResource();

  // The movie's time scale, and a track's media duration in its own time scale.
  int32_t movieTimeScale() const { return movieTimeScale_; }
  uint64_t mediaDuration(TrackId track) const;

 private:
  MovWriter(std::unique_ptr<OutputFile> file, int32_t movieTimeScale,
            const MovWriterOptions& options);
  int newTrack(FourCC mediaType, int32_t timeScale, TrackId* track);
  uint64_t movieDuration() const;
  bool finishMediaData();

  std::unique_ptr<OutputFile> file_;
  int32_t movieTimeScale_;
  MovWriterOptions options_;
  int64_t mdatStart_ = 0;  // file position of the 'wide' atom the media data atom may grow into
  int64_t tcSampleOffset_ = 0;  // file position of the timecode sample
  TrackId tcSampleTrack_ = -1;  // the timecode track, once added
  std::vector<MovTrack> tracks_;
  bool closed_ = false;
};

}  // namespace kelvo
