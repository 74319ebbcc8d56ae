// The sound of a real QuickTime movie copied through MediaSoundSource: big-endian 'twos' sound
// reaches an AVI output as the little-endian samples an independent decoder gives, and a
// QuickTime output as it is stored.
#include "modes/media_sound_source.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "modes/sound_copy.h"
#include "tests/modes/modes_fixtures.h"
#include "tests/modes/sound_fakes.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

// ffmpeg's decode of path's sound as 16-bit little-endian stereo samples.
std::string decodedSound(const std::string& path) {
  const auto r = test::runProgram({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin",
                                   "-i", path, "-map", "0:a", "-f", "s16le", "-"});
  return r && r->exitCode == 0 ? r->output : std::string();
}

TEST(MediaSoundSource, BigEndianMovieSoundIntoAviAndQuickTime) {
  if (!test::haveFfmpeg()) GTEST_SKIP() << "ffmpeg is not on PATH";
  test::TempDir dir;
  const std::string mov = dir.file("twos.mov");
  ASSERT_TRUE(test::runFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=1",
                               "-f", "lavfi", "-i", "sine=frequency=1000:sample_rate=48000:duration=1",
                               "-filter_complex", "[0:a][1:a]join=inputs=2:channel_layout=stereo",
                               "-c:a", "pcm_s16be", mov}));
  const std::string expected = decodedSound(mov);
  ASSERT_EQ(expected.size(), 48000u * 4);

  for (bool avi : {true, false}) {
    std::unique_ptr<Movie> movie;
    ASSERT_EQ(Movie::OpenMovie(mov, movie), 0);
    Media* media = movie->GetMovieIndTrackType(MediaType::Sound);
    ASSERT_NE(media, nullptr);
    ASSERT_EQ(media->soundDescription().format, FourCC("twos"));
    MediaSoundSource source(*media);
    SoundCopyState state;
    test::SoundRecordingWriter writer;
    test::RecordingTrack track;
    SoundCopyTarget target;
    if (avi) target.aviWriter = &writer;
    else target.track = &track;
    ASSERT_EQ(prepareSoundCopy(state, source, nullptr, 0, 0), 1);
    for (int64_t n : {8008, 10010, 333, 1601601}) ASSERT_EQ(copySound(state, target, n), 1);
    std::vector<uint8_t> got = avi ? writer.all() : track.bytes;
    ASSERT_EQ(got.size(), expected.size()) << (avi ? "AVI" : "QuickTime");
    if (!avi)
      for (size_t i = 0; i + 1 < got.size(); i += 2) std::swap(got[i], got[i + 1]);
    EXPECT_TRUE(std::equal(got.begin(), got.end(),
                           reinterpret_cast<const uint8_t*>(expected.data())))
        << (avi ? "AVI" : "QuickTime");
  }
}

}  // namespace
}  // namespace kelvo
