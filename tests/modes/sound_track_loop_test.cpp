// An AVI source's sound through a real frame loop into a movie: the blocks the loop writes as
// the reader passes them reach the movie's sound track, with the delay's silence or drop.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "modes/convert_avi.h"
#include "modes/mov_movie_writer.h"
#include "modes/sound_track.h"
#include "platform/movie/image_codec.h"
#include "platform/movie/movie_file.h"
#include "tests/modes/modes_fixtures.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

// The sound media's bytes of a movie, as our own reader finds them.
std::vector<uint8_t> movieSound(const std::string& path, int64_t& rate) {
  std::vector<uint8_t> all;
  std::unique_ptr<Movie> movie;
  if (Movie::OpenMovie(path, movie) != 0) return all;
  Media* sound = movie->GetMovieIndTrackType(MediaType::Sound);
  if (!sound) return all;
  rate = sound->timeScale();
  std::vector<uint8_t> buffer;
  for (int64_t t = 0; t < sound->sampleCount();) {
    MediaSample got;
    if (sound->GetMediaSample(t, 48000, buffer, got) != 0 || got.numSamples <= 0) break;
    all.insert(all.end(), buffer.begin(), buffer.begin() + got.size);
    t += got.numSamples;
  }
  return all;
}

TEST(SoundTrackLoop, DvAviSoundReachesTheMovieThroughTheProgressiveLoop) {
  if (!test::haveFfmpeg()) GTEST_SKIP() << "ffmpeg/ffprobe not installed";
  test::TempDir dir;
  const std::string src = dir.file("clip.avi");
  ASSERT_TRUE(test::makeDvAvi(src, 0.4));
  const test::AviContents in = test::readAviContents(src);
  ASSERT_EQ(in.openResult, 0);
  ASSERT_GT(in.audio.size(), 16000u);

  const std::vector<uint8_t> silence(16000, 0);  // 2 frames of delay: 4,000 sample frames
  std::vector<uint8_t> delayed = silence;
  delayed.insert(delayed.end(), in.audio.begin(), in.audio.end());
  const std::vector<uint8_t> early(in.audio.begin() + 16000, in.audio.end());
  struct Case {
    int delay;
    const std::vector<uint8_t>* sound;
  } cases[] = {{0, &in.audio}, {2, &delayed}, {-2, &early}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.delay);
    test::ModeJob mj(src, dir.path().string());
    allocateFrameStores(mj.frames);
    mj.options.audioDelayFrames = c.delay;
    mj.source.sourceIsAvi = 1;
    mj.source.sourceViaQuickTime = 1;
    mj.job.outputIsAvi = 0;
    MovMovieWriter movie;
    ModeContext ctx{mj.options,
                    mj.job,
                    mj.source,
                    mj.frames,
                    mj.reader,
                    movie,
                    src,
                    dir.path().string() + "/",
                    dir.file("newmovie.mov"),
                    "clip",
                    {},
                    {},
                    {},
                    {},
                    {}};
    ctx.aviOutput.form = AviOutputForm::DvAvi;
    ctx.aviOutput.codecType = kCodecDvNtsc;
    ctx.aviOutput.width = 720;
    ctx.aviOutput.height = 480;
    ASSERT_EQ(mj.reader.open(src), "");
    ASSERT_EQ(mj.reader.check(false), "");
    const MovieFormat& format = mj.reader.format();
    MovieOutputSpec plan;
    plan.form = MovieOutputForm::Dv;
    plan.width = format.width;
    plan.height = format.height;
    plan.rate = format.rate;
    plan.scale = format.scale;
    plan.sound = format.sound;
    plan.soundRate = 48000;
    ASSERT_TRUE(movie.begin(ctx.outputPath, plan));

    SoundTrack track;
    SoundTrackSetup setup;
    setup.origin = SoundOrigin::Avi;
    ASSERT_EQ(track.begin(ctx, setup), 1) << mj.messages();
    EXPECT_TRUE(ctx.sound.readerPasses);
    EXPECT_EQ(ctx.sound.outputAudioRate, 48000u);
    ASSERT_EQ(processAviFrames(ctx, 480, 720), 1) << mj.messages();
    ASSERT_EQ(track.end(ctx), 1);
    ASSERT_TRUE(movie.finish()) << mj.messages();
    mj.reader.close();
    EXPECT_EQ(mj.messages(), "");

    int64_t rate = 0;
    const std::vector<uint8_t> stored = movieSound(ctx.outputPath, rate);
    EXPECT_EQ(rate, 48000);
    EXPECT_EQ(stored.size(), c.sound->size());
    EXPECT_TRUE(stored == *c.sound);
    std::istringstream probed(test::runFfprobe(
        {"-ignore_editlist", "1", "-select_streams", "a:0", "-show_entries", "stream=duration_ts",
         "-of", "default=noprint_wrappers=1:nokey=1", ctx.outputPath}));
    std::string samples;
    probed >> samples;
    EXPECT_EQ(samples, std::to_string(c.sound->size() / 4));
  }
}

}  // namespace
}  // namespace kelvo
