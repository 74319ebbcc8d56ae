// The movie writer's refusals: files it cannot make or write, arguments that do not fit, and
// calls after the movie was stored. A movie whose bytes did not all reach the file is never
// reported stored.
#include <gtest/gtest.h>

#include <filesystem>

#include "containers/quicktime/mov_writer.h"
#include "core/result_codes.h"
#include "tests/support/temp_dir.h"

namespace kelvo::test {
namespace {

MovVideoFormat dvFormat() { return MovVideoFormat{}; }

TEST(MovWriterErrors, FileThatCannotBeCreated) {
  TempDir dir;
  int result = 0;
  EXPECT_FALSE(MovWriter::createMovieFile(dir.file("missing/movie.mov"), 2400, &result));
  EXPECT_EQ(result, kErrFile);
  EXPECT_FALSE(MovWriter::createMovieFile(dir.file("movie.mov"), 0, &result));
  EXPECT_EQ(result, kErrBadParam);
  EXPECT_FALSE(std::filesystem::exists(dir.file("movie.mov")));
}

// /dev/full takes the open and refuses every write: the failure shows when the buffered
// bytes go out, either at a large sample or when the movie is stored.
TEST(MovWriterErrors, FullDiskIsNeverAStoredMovie) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const std::string frame(120000, '\x22');
  for (int frames : {1, 100}) {
    SCOPED_TRACE(frames);
    int result = -1;
    auto movie = MovWriter::createMovieFile("/dev/full", 2400, &result);
    ASSERT_TRUE(movie);
    MovWriter::TrackId t = -1;
    ASSERT_EQ(movie->newVideoTrack(dvFormat(), 2400, &t), kNoErr);
    int last = kNoErr;
    for (int k = 0; k < frames && last == kNoErr; ++k)
      last = movie->addMediaSample(t, frame.data(), frame.size(), 100);
    if (frames > 1) {
      EXPECT_EQ(last, kErrFile);  // 100 frames pass the write buffer
      EXPECT_EQ(movie->addMediaSample(t, frame.data(), frame.size(), 100), kErrFile);
    }
    EXPECT_EQ(movie->addMovieResource(), kErrFile);
  }
}

TEST(MovWriterErrors, ArgumentsThatDoNotFit) {
  TempDir dir;
  int result = -1;
  auto movie = MovWriter::createMovieFile(dir.file("m.mov"), 2997, &result);
  ASSERT_TRUE(movie);
  MovWriter::TrackId video = -1, sound = -1, other = -1;
  MovVideoFormat noSize;
  noSize.width = 0;
  EXPECT_EQ(movie->newVideoTrack(noSize, 2997, &other), kErrBadParam);
  EXPECT_EQ(movie->newVideoTrack(dvFormat(), 0, &other), kErrBadParam);
  EXPECT_EQ(movie->newSoundTrack({FourCC("sowt"), 2, 16, 65536}, &other), kErrBadParam);
  EXPECT_EQ(movie->newSoundTrack({FourCC("lpcm"), 2, 16, 48000}, &other), kErrBadParam);
  EXPECT_EQ(movie->newSoundTrack({FourCC("sowt"), 0, 16, 48000}, &other), kErrBadParam);
  ASSERT_EQ(movie->newVideoTrack(dvFormat(), 2997, &video), kNoErr);
  ASSERT_EQ(movie->newSoundTrack({FourCC("sowt"), 2, 16, 48048}, &sound), kNoErr);

  const std::string bytes(4004, '\x01');
  EXPECT_EQ(movie->addMediaSample(7, bytes.data(), 4, 1), kErrBadParam);        // no track
  EXPECT_EQ(movie->addMediaSample(video, bytes.data(), 0, 100), kErrBadParam);  // empty
  EXPECT_EQ(movie->addMediaSample(sound, bytes.data(), 4004, 1, 1000),
            kErrBadParam);  // 4.004 bytes
  EXPECT_EQ(movie->addMediaSample(sound, bytes.data(), 4004, 1, 1001), kNoErr);
  EXPECT_EQ(movie->addMediaSample(sound, bytes.data(), 4000, 1, 2000), kErrBadParam);  // 2 bytes

  EXPECT_EQ(movie->addTimecodeTrack(sound, 2997, 100, {}), kErrBadParam);  // not video
  EXPECT_EQ(movie->addTimecodeTrack(video, 2997, 0, {}), kErrBadParam);
  ASSERT_EQ(movie->addTimecodeTrack(video, 2997, 100, {}), kNoErr);
  EXPECT_EQ(movie->addTimecodeTrack(video, 2997, 100, {}), kErrBadParam);  // only one
  EXPECT_EQ(movie->addMediaSample(2, bytes.data(), 4, 1), kErrBadParam);   // the timecode's

  EXPECT_EQ(movie->addMovieResource(), kNoErr);
  EXPECT_EQ(movie->mediaDuration(sound), 1001u);
  EXPECT_EQ(movie->addMediaSample(sound, bytes.data(), 4, 1), kErrBadParam);
  EXPECT_EQ(movie->addMovieResource(), kErrBadParam);
}

}  // namespace
}  // namespace kelvo::test
