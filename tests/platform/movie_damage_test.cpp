// Damaged, truncated and foreign files given to the movie reader: our negative codes, never a
// crash, and no sample read past what the file holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/result_codes.h"
#include "platform/movie/movie_file.h"
#include "platform/movie/picture_cache.h"
#include "tests/platform/movie_fixtures.h"
#include "tests/support/samples.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

using Bytes = std::vector<uint8_t>;

// Reads every sample and decodes every picture of every media; counts the failures.
int readEverything(Movie& movie) {
  int failures = 0;
  Bytes buffer, pixels(160 * 120 * 3);
  MediaSample s;
  for (int i = 0; i < movie.trackCount(); ++i) {
    Media& m = *movie.trackMedia(i);
    if (m.type() == MediaType::Video) {
      MediaDecompressor dec;
      const bool canDecode = dec.open(m) == kNoErr;
      for (int64_t k = 0; k < m.sampleCount(); ++k) {
        const int r = m.GetMediaSample(m.sampleTime(k), 1, buffer, s);
        EXPECT_LE(r, kNoErr);
        failures += r != kNoErr;
        WorkingImage img{pixels.data(), 160, 120, 160 * 3, PixelFormat::Rgb24};
        if (canDecode) {
          const int d = dec.DecompressSample(k, img);
          EXPECT_LE(d, kNoErr);
          failures += d != kNoErr;
        }
      }
    } else if (m.type() == MediaType::Sound) {
      for (int64_t t = 0;;) {
        const int r = m.GetMediaSample(t, 4000, buffer, s);
        EXPECT_LE(r, kNoErr);
        if (r != kNoErr) {
          failures += r != kErrEndOfData;
          break;
        }
        EXPECT_LE(s.size, buffer.size());
        t += s.numSamples;
      }
    }
  }
  return failures;
}

std::string makeMovie(const test::TempDir& dir, const std::string& name, bool faststart) {
  const std::string path = dir.file(name);
  std::vector<std::string> args = {"-f",   "lavfi",    "-i",   "testsrc2=s=160x120:r=25",
                                   "-f",   "lavfi",    "-i",   "sine=r=48000",
                                   "-t",   "1",        "-c:v", "libx264",
                                   "-bf",  "2",        "-g",   "5",
                                   "-c:a", "pcm_s16le"};
  if (faststart) args.insert(args.end(), {"-movflags", "+faststart"});
  args.push_back(path);
  return test::runFfmpeg(args) ? path : std::string();
}

TEST(MovieDamage, FilesThatAreNoMovie) {
  test::TempDir dir;
  test::writeFile(dir.file("empty.mov"), "");
  test::writeFile(dir.file("text.mov"), "this is not a movie at all, just some words\n");
  test::writeFile(dir.file("empty.dv"), "");
  test::writeFile(dir.file("short.dv"), std::string(60000, '\x1f'));
  std::filesystem::create_directory(dir.file("folder.mov"));
  struct Case {
    std::string path;
    int expected;
  };
  for (const Case& c :
       {Case{dir.file("missing.mov"), kErrFile}, Case{dir.file("folder.mov"), kErrFile},
        Case{dir.file("empty.mov"), kErrFormat}, Case{dir.file("text.mov"), kErrFormat},
        Case{dir.file("empty.dv"), kErrFormat}, Case{dir.file("short.dv"), kErrFormat}}) {
    std::unique_ptr<Movie> movie;
    EXPECT_EQ(Movie::OpenMovie(c.path, movie), c.expected) << c.path;
    EXPECT_EQ(movie, nullptr);
  }
}

// A movie whose header is at the end loses it when cut; one whose header comes first keeps its
// tables, and the samples past the cut fail as reads, not as pictures of garbage.
TEST(MovieDamage, TruncatedMovies) {
  KELVO_SKIP_WITHOUT_FFMPEG();
  test::TempDir dir;
  const std::string atEnd = makeMovie(dir, "end.mov", false);
  const std::string atStart = makeMovie(dir, "start.mov", true);
  ASSERT_FALSE(atEnd.empty());
  ASSERT_FALSE(atStart.empty());
  std::unique_ptr<Movie> movie;
  std::filesystem::resize_file(atEnd, std::filesystem::file_size(atEnd) * 7 / 10);
  EXPECT_EQ(Movie::OpenMovie(atEnd, movie), kErrFormat);

  std::filesystem::resize_file(atStart, std::filesystem::file_size(atStart) * 6 / 10);
  ASSERT_EQ(Movie::OpenMovie(atStart, movie), kNoErr);
  Media* video = movie->GetMovieIndTrackType(MediaType::Video);
  Media* sound = movie->GetMovieIndTrackType(MediaType::Sound);
  ASSERT_TRUE(video && sound);
  Bytes buffer;
  MediaSample s;
  EXPECT_EQ(video->GetMediaSample(0, 1, buffer, s), kNoErr);
  EXPECT_EQ(video->GetMediaSample(video->sampleTime(video->sampleCount() - 1), 1, buffer, s),
            kErrFile);
  MediaDecompressor dec;
  ASSERT_EQ(dec.open(*video), kNoErr);
  Bytes pixels(160 * 120 * 3);
  WorkingImage img{pixels.data(), 160, 120, 160 * 3, PixelFormat::Rgb24};
  EXPECT_EQ(dec.DecompressSample(0, img), kNoErr);
  EXPECT_EQ(dec.DecompressSample(video->sampleCount() - 1, img), kErrFile);
  EXPECT_EQ(dec.DecompressSample(1, img), kNoErr);  // a failure leaves the decoder usable
  EXPECT_GT(readEverything(*movie), 0);
  // Sound stops at the cut, with what was there delivered first.
  EXPECT_EQ(sound->GetMediaSample(sound->sampleCount() - 4, 4, buffer, s), kErrFile);
}

// Bytes changed anywhere in a movie, its header included: whatever the reader makes of it, it
// returns our codes and reads nothing past the file.
TEST(MovieDamage, ScrambledBytesNeverCrash) {
  KELVO_SKIP_WITHOUT_FFMPEG();
  test::TempDir dir;
  const std::string original = makeMovie(dir, "clip.mov", true);
  ASSERT_FALSE(original.empty());
  const std::string bytes = test::readFile(original);
  const size_t header = std::min<size_t>(bytes.size(), 4096);  // the tables come first
  uint32_t seed = 2024;
  auto next = [&] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
  for (int variant = 0; variant < 40; ++variant) {
    std::string damaged = bytes;
    const int changes = 1 + static_cast<int>(next() % 12);
    for (int i = 0; i < changes; ++i) {
      const size_t at = variant % 2 ? next() % header : next() % damaged.size();
      damaged[at] = static_cast<char>(next());
    }
    const std::string path = dir.file("damaged.mov");
    test::writeFile(path, damaged);
    std::unique_ptr<Movie> movie;
    const int r = Movie::OpenMovie(path, movie);
    EXPECT_LE(r, kNoErr);
    if (r == kNoErr) readEverything(*movie);
  }
}

// A raw DV stream with a partial frame at its end: the whole frames only.
TEST(MovieDamage, DvStreamWithPartialLastFrame) {
  const char* name = "dvtoolbox_sony_good_quality.dv";
  KELVO_SKIP_WITHOUT_SAMPLE(name);
  test::TempDir dir;
  const std::string path = dir.file("cut.dv");
  test::writeFile(path, test::readFile(test::samplePath(name)).substr(0, 4 * 120000 + 50000));
  std::unique_ptr<Movie> movie;
  ASSERT_EQ(Movie::OpenMovie(path, movie), kNoErr);
  Media* video = movie->GetMovieIndTrackType(MediaType::Video);
  ASSERT_NE(video, nullptr);
  EXPECT_EQ(video->sampleCount(), 4);
  EXPECT_EQ(readEverything(*movie), 0);
}

}  // namespace
}  // namespace kelvo
