// QuickTime movies and raw DV streams as a MovieReader, through the platform's movie reading:
// the first video media gives the pictures, the first sound media the sound.
//
// The sound handed with sample k is the sound media's time before picture k starts, as a share
// of the media time proportional to the pictures' (reading k = frameCount() hands what plays
// with the last picture); transferRemainingSound hands whatever follows the pictures' end. It
// always arrives as 16-bit little-endian PCM of the media's channels and rate, whatever the
// movie stores ('sowt', 'twos', 8-bit 'raw ' or 'twos' are widened or byte-swapped).
//
// DV25 samples ('dvc ', 'dvcp', 'dvsd') are left to the loops' DV decoders. Every other codec is
// decoded by the reader (decodesPictures): DVCPRO HD and Avid DV frames by the HD DV decoder,
// the rest (DVCPRO50, ProRes, H.264, DNxHD, MJPEG, uncompressed, ...) through the media's
// picture cache, which gives picture k for codecs with reordered pictures too.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "modes/movie_reader.h"
#include "platform/decoders/brivane_decoder.h"
#include "platform/movie/movie_file.h"
#include "platform/movie/picture_cache.h"

namespace kelvo {

class MovMovieReader : public MovieReader {
 public:
  MovMovieReader() = default;
  ~MovMovieReader() override;

  std::string open(const std::string& path) override;
  std::string check(bool salvage) override;
  void close() override;
  int64_t frameCount() const override { return frames_; }
  const MovieFormat& format() const override { return format_; }
  // Any k may be read; the sound moves forward only, so reading back hands none. Without a
  // sink the sound before k is passed over unread.
  SampleRead readSample(int64_t k, uint8_t* buffer, size_t capacity,
                        MovieSoundSink* sound) override;
  bool transferRemainingSound(MovieSoundSink& sound) override;
  bool decodesPictures() const override;
  int decodePicture(int64_t k, const uint8_t* sample, size_t size, const Image& image) override;

  // True when the source's frames go through the HD DV decoder (DVCPRO HD, Avid DV).
  bool hdDvFrames() const { return hdDv_; }

  // The n-th sound media of the open movie (1 the first), whatever its format; null when there
  // is none. The movie owns it; it lives until close.
  Media* soundMedia(int n);
  int soundMediaCount() const;
  // The right channel when the movie carries stereo as two mono sound tracks (exactly two, of
  // one format, sample size and rate): the second sound media; else null.
  Media* rightChannelMedia();

 private:
  int decodeHdDv(const uint8_t* sample, size_t size, const Image& image);
  // Takes the display aspect and scan of DV frames from the first frame's source-control pack.
  void readDvLabels();

  // Hands the sound from the sound position up to sample frame end (-1: the media's end).
  // false when the sink refused a block; a read error ends the sound silently.
  bool handSound(int64_t end, MovieSoundSink* sink);
  // The sound sample frame at which picture k starts (k = frames_: the pictures' end).
  int64_t soundTimeOf(int64_t k) const;

  std::unique_ptr<Movie> movie_;
  Media* video_ = nullptr;
  Media* sound_ = nullptr;  // null when the movie has no sound the reader hands on
  MovieFormat format_;
  int64_t frames_ = 0;
  int64_t soundPos_ = 0;     // the next sound sample frame to hand
  bool soundEnded_ = false;  // the sound met its end or a read error
  std::vector<uint8_t> sample_;
  std::vector<uint8_t> soundIn_;
  std::vector<uint8_t> soundOut_;

  bool hdDv_ = false;                // frames decoded by the HD DV decoder
  MediaDecompressor pictures_;       // the other codecs; opened at the first picture asked
  bool picturesOpen_ = false;
  BrivaneDecoder brivane_;           // HD DV frames; initialised at the first picture asked
  std::vector<uint8_t> bgr_;         // one bottom-up BGR picture from the HD DV decoder
};

}  // namespace kelvo
