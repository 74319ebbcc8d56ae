// Reading movie files: OpenMovie, the movie's tracks and their media, and GetMediaSample by
// media time. QuickTime movies (.mov/.mp4; any other name too), raw DV streams (.dv, .dif),
// AIFF sound files (.aif, .aiff, .aifc) and still images (.jpg, .jpeg, .png, .bmp) are read,
// the format picked by the file's ending.
//
// Media time is counted in the media's own time scale from the media's first picture (video)
// or first sample frame (sound). Video sample k is the k-th picture in display order: for
// codecs with reordered frames (H.264, long-GOP MPEG-2) the data of sample k is the coded
// picture that shows k, which alone is not a whole picture; MediaDecompressor
// (picture_cache.h) decodes picture k of such media.
//
// Every call returns 0 or a negative code from core/result_codes.h; a damaged or truncated file
// gives kErrFormat at open or kErrFile/kErrEndOfData at the read that meets the damage. One
// Movie and its Media are used by one thread at a time; separate Movies are independent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/movie/sample_description.h"

namespace kelvo {

// What kind of samples a media holds.
enum class MediaType { Video, Sound, Other };

// What GetMediaSample delivered.
struct MediaSample {
  size_t size = 0;          // bytes written to the buffer
  int64_t sampleIndex = 0;  // video: picture index (display order); sound: first sample frame
  int64_t sampleTime = 0;   // media time of the first delivered sample
  int64_t duration = 0;     // media time the delivered samples cover
  int64_t numSamples = 0;   // pictures (1) or sample frames delivered
  bool keyFrame = false;    // video: the picture decodes on its own
};

namespace movie_detail {
struct MediaTables;
}

// One track's media.
class Media {
 public:
  ~Media();
  Media(const Media&) = delete;
  Media& operator=(const Media&) = delete;

  // Video, sound or any other kind.
  MediaType type() const;
  // Time units per second of media time.
  int64_t timeScale() const;
  // Media time covered by all samples.
  int64_t duration() const;
  // Pictures (video) or sample frames (sound); 0 for other media.
  int64_t sampleCount() const;
  // Media time of video sample 0 (always 0) and the time from one picture to the next (the
  // first picture's duration).
  int64_t firstSampleTime() const { return 0; }
  int64_t sampleTimeStep() const;
  // Media time at which video sample k starts.
  int64_t sampleTime(int64_t k) const;
  // The video sample (or sound sample frame) shown at media time t, clamped to the samples.
  int64_t sampleIndexAt(int64_t t) const;
  // True when the pictures depend on each other (decode through MediaDecompressor).
  bool interFrame() const;
  // The description of a video media (codecType zero for other media).
  const ImageDescription& imageDescription() const;
  // The description of a sound media (format zero for other media).
  const SoundDescription& soundDescription() const;

  // Reads at media time t: one video sample, or up to maxSamples sound sample frames (fewer at
  // the end of the sound, and at most one packet of a compressed sound). buffer grows when it is
  // too small and is never shrunk, so a steady loop allocates nothing after its first reads.
  // t beyond the media: kErrEndOfData; t negative: kErrBadParam.
  int GetMediaSample(int64_t t, int64_t maxSamples, std::vector<uint8_t>& buffer,
                     MediaSample& sample);
  // The same for video sample k in decode order (what a decoder is fed).
  int readCodedSample(int64_t decodeIndex, std::vector<uint8_t>& buffer, size_t& size);

  // Tables of this media (internal to platform/).
  const movie_detail::MediaTables& tables() const { return *tables_; }

 private:
  friend class Movie;
  Media(int fd, std::unique_ptr<movie_detail::MediaTables> tables);
  int readAt(int64_t pos, size_t size, uint8_t* out) const;

  int fd_;
  std::unique_ptr<movie_detail::MediaTables> tables_;
};

// An open movie file and its tracks.
class Movie {
 public:
  ~Movie();
  Movie(const Movie&) = delete;
  Movie& operator=(const Movie&) = delete;

  // Opens path. kErrFile when it cannot be opened, kErrFormat when it is no movie we read or
  // its tables are damaged.
  static int OpenMovie(const std::string& path, std::unique_ptr<Movie>& movie);

  // Tracks in file order.
  int trackCount() const;
  // Track i's media (0-based), nullptr out of range.
  Media* trackMedia(int i);
  // The n-th (1-based) media of a type, nullptr when there is none.
  Media* GetMovieIndTrackType(MediaType type, int n = 1);
  // Whole frames per second of the first video media, as a movie with the usual movie time
  // scale of 600 shows it: 600 over the first picture's duration in whole movie units (29.97
  // gives 30, 23.976 gives 24, 59.94 gives 60). 0 without video or for a duration below one
  // movie unit.
  int roundedFrameRate();

  // The movie time scale roundedFrameRate counts in.
  static constexpr int64_t kMovieTimeScale = 600;
  // True for a raw DV stream (no movie header).
  bool isDvStream() const { return dvStream_; }

 private:
  Movie() = default;
  int fd_ = -1;
  bool dvStream_ = false;
  std::vector<std::unique_ptr<Media>> media_;
};

}  // namespace kelvo
