// Pulldown removal through kelvo-cli on telecined clips made by the ffmpeg command line, each
// output frame told apart against the progressive frames the clip was made from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/cli/cli_runner.h"
#include "tests/pulldown_quality/luma_clip.h"
#include "tests/pulldown_quality/removal_check.h"
#include "tests/pulldown_quality/telecine_fixture.h"
#include "tests/pulldown_quality/telecine_layout.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace kelvo::pulldown {
namespace {

// What kelvo-cli says while this build cannot run the 24P edits.
bool notBuiltYet(const std::string& err) {
  return err.find("The 24P editing options cannot be used yet") != std::string::npos ||
         err.find("This conversion is not available yet") != std::string::npos;
}

// Runs kelvo-cli --set option=1 on src and returns NEW<src> (an AVI, whatever the source); empty
// after a skip or a failure (recorded), with skip set when this build cannot run the option yet.
std::string runRemoval(const std::string& option, const std::string& src, const test::TempDir& home,
                       std::string& skip) {
  const test::CliResult r = test::runCli({"--quiet", "--set", option + "=1", src}, home);
  if (r.exitCode != 0 && notBuiltYet(r.err)) {
    skip = "kelvo-cli cannot run " + option + " yet: " + r.err;
    return {};
  }
  const std::filesystem::path in(src);
  const std::string out = (in.parent_path() / ("NEW" + in.stem().string() + ".avi")).string();
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(std::filesystem::exists(out)) << r.err;
  return std::filesystem::exists(out) ? out : std::string();
}

LumaClip filmFrames(const std::vector<int>& expected) {
  LumaClip film;
  EXPECT_TRUE(readLuma(filmSourceGraph(), kWidth, kHeight, film, true, expected.back() + 8));
  return film;
}

LumaClip decoded(const std::string& path) {
  LumaClip clip;
  EXPECT_TRUE(readLuma(path, kWidth, kHeight, clip));
  return clip;
}

// Frames per second of the video, the sound's rate and channels as ffprobe reads them, and the
// sound's sample frames as ffmpeg decodes them.
struct Timing {
  double framesPerSecond = 0;
  int soundRate = 0;
  int channels = 0;
  size_t soundSamples = 0;
};

Timing timingOf(const std::string& path) {
  Timing t;
  const auto video =
      test::runProgram({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                        "stream=r_frame_rate", "-of", "default=nw=1:nk=1", path});
  int num = 0, den = 0;
  if (video && std::sscanf(video->output.c_str(), "%d/%d", &num, &den) == 2 && den > 0) {
    t.framesPerSecond = double(num) / den;
  }
  const auto sound =
      test::runProgram({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                        "stream=sample_rate,channels", "-of", "default=nw=1:nk=1", path});
  if (sound) std::sscanf(sound->output.c_str(), "%d %d", &t.soundRate, &t.channels);
  const auto pcm = test::runProgram({"ffmpeg", "-nostdin", "-loglevel", "error", "-i", path, "-map",
                                     "0:a:0", "-f", "s16le", "-ac", "2", "pipe:1"});
  if (pcm && pcm->exitCode == 0) t.soundSamples = pcm->output.size() / 4;
  return t;
}

bool isWhole(int film, const std::vector<int>& whole) {
  return std::binary_search(whole.begin(), whole.end(), film);
}

// True when a film frame of the clip's frame is not whole in the clip (cut off by its edge).
bool halfFilmFrame(const FrameFields& f, const std::vector<int>& whole) {
  return !isWhole(f.top, whole) || !isWhole(f.bottom, whole);
}

// True when film is a film frame of the clip's frame that the clip holds one field of.
bool halfOf(int film, const FrameFields& f, const std::vector<int>& whole) {
  return !isWhole(film, whole) && (film == f.top || film == f.bottom);
}

// Output positions that are not the first appearance of a whole film frame: combed, no film
// frame, a film frame shown before, or one the clip holds only half of.
std::vector<int> faultyOutputs(const RemovalReport& r, const std::vector<int>& whole) {
  std::vector<int> out;
  std::set<int> seen;
  for (int i = 0; i < static_cast<int>(r.frames.size()); ++i) {
    const OutputFrame& o = r.frames[i];
    if (o.combed || o.film < 0 || !seen.insert(o.film).second || !isWhole(o.film, whole)) {
      out.push_back(i);
    }
  }
  return out;
}

struct Phase {
  bool topFirst;
  int skip;  // 60i frames trimmed off the start: the point of the cadence the clip starts at
};

std::string phaseName(const Phase& p) {
  return std::string(p.topFirst ? "top" : "bottom") + " field first, starting at frame " +
         std::to_string(p.skip) + " of the cadence";
}

std::vector<Phase> everyPhase() {
  std::vector<Phase> out;
  for (bool topFirst : {false, true}) {
    for (int skip = 0; skip < 5; ++skip) out.push_back({topFirst, skip});
  }
  return out;
}

// Every whole film frame of the clip comes back once and in order, the first included. A film
// frame cut in half by the clip's start or end has no whole picture to give back, so the one
// output frame beside that edge may be a repeat or half a picture: that film frame rebuilt from
// its one field, or no film frame at all; at the start, never a combed picture.
void expectEveryFilmFrameOnce(const RemovalReport& r, const std::vector<FrameFields>& clip,
                              const std::vector<int>& whole) {
  EXPECT_TRUE(r.lost.empty()) << r.summary() << ", first lost " << r.lost.front();
  EXPECT_EQ(r.outOfOrder, 0) << r.summary();
  const bool halfAtStart = halfFilmFrame(clip.front(), whole);
  const bool halfAtEnd = halfFilmFrame(clip.back(), whole);
  const int n = static_cast<int>(r.frames.size());
  for (int i = 0; i < n; ++i) {
    const int film = r.frames[i].film;
    if (film < 0 || isWhole(film, whole)) continue;
    const bool halfBesideEdge =
        (i <= 1 && halfOf(film, clip.front(), whole)) || (i >= n - 2 && halfOf(film, clip.back(), whole));
    EXPECT_TRUE(halfBesideEdge) << "output " << i << " is film frame " << film
                                << ", which the clip holds no whole picture of; " << r.summary();
  }
  for (int i : faultyOutputs(r, whole)) {
    const bool besideEdge = (halfAtStart && i <= 1) || (halfAtEnd && i >= n - 2);
    EXPECT_TRUE(besideEdge) << "output " << i << " (film " << r.frames[i].film << ", comb "
                            << r.frames[i].comb << ") is combed, no film frame or a repeat; "
                            << r.summary();
    // The start's half film frame is rebuilt from its field, never written combed.
    EXPECT_FALSE(i <= 1 && r.frames[i].combed)
        << "output " << i << " at the clip's start is combed (comb " << r.frames[i].comb << ")";
  }
}

TEST(PulldownRemoval, ThreeTwoGivesEveryFilmFrameOnceInOrderAtEveryPhase) {
  if (!test::programOnPath("ffmpeg")) GTEST_SKIP() << "ffmpeg is not available";
  const int frames = 60;
  for (const Phase& p : everyPhase()) {
    SCOPED_TRACE(phaseName(p));
    test::TempDir home;
    const Telecine telecine{"23", p.topFirst};
    const std::string src = home.file("clip" + clipExtension(telecine));
    ASSERT_TRUE(makeTelecinedClip(telecine, p.skip, frames, src));
    std::string skip;
    const std::string out = runRemoval("remove32", src, home, skip);
    if (!skip.empty()) GTEST_SKIP() << skip;
    ASSERT_FALSE(out.empty());

    const std::vector<FrameFields> clip = joinSegments(
        telecineFrames(telecine, p.skip + frames), {{p.skip, p.skip + frames}});
    const std::vector<int> whole = completeFilmFrames(clip);
    const RemovalReport r = checkRemoval(decoded(out), filmFrames(whole), whole);
    EXPECT_EQ(r.frames.size(), size_t(frames * 4 / 5));
    expectEveryFilmFrameOnce(r, clip, whole);

    // 23.976 frames/s ("Output 23.976 exact" is on by default), every sound sample, at 48 kHz.
    const Timing in = timingOf(src), got = timingOf(out);
    EXPECT_NEAR(got.framesPerSecond, 23.976, 0.001);
    EXPECT_EQ(got.soundRate, 48000);
    EXPECT_EQ(got.channels, 2);
    EXPECT_EQ(got.soundSamples, in.soundSamples);
  }
}

// The join of the edited clip each lost or repeated film frame belongs to: the nearest by film
// frame, when it is within two film frames of the ones the join's two frames show.
std::optional<int> joinOf(int film, const std::vector<FrameFields>& clip,
                          const std::vector<int>& joins) {
  std::optional<int> best;
  int bestDistance = 3;
  for (size_t j = 0; j < joins.size(); ++j) {
    const FrameFields& before = clip[joins[j] - 1];
    const FrameFields& after = clip[joins[j]];
    const int lo = std::min(before.top, before.bottom), hi = std::max(after.top, after.bottom);
    const int distance = film < lo ? lo - film : film > hi ? film - hi : 0;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = static_cast<int>(j);
    }
  }
  return best;
}

// The clips are the ones of `kelvo-pulldown-quality make edited:23:bff:300:7` (and tff); the
// tool's check with --frames shows what each output frame is.
TEST(PulldownRemoval, EditedMaterialLosesOrRepeatsAtMostOneFilmFramePerCutAndNeverCombs) {
  if (!test::programOnPath("ffmpeg")) GTEST_SKIP() << "ffmpeg is not available";
  // DV lower field first, and an upper-field-first movie.
  for (bool topFirst : {false, true}) {
    SCOPED_TRACE(topFirst ? "top field first" : "bottom field first");
    test::TempDir home;
    const Telecine telecine{"23", topFirst};
    const std::vector<Segment> segments = editedSegments(telecine, 300, 45, 120, 7);
    const std::string src = home.file("edited" + clipExtension(telecine));
    ASSERT_TRUE(makeEditedClip(telecine, segments, src));
    std::string skip;
    const std::string out = runRemoval("remove32", src, home, skip);
    if (!skip.empty()) GTEST_SKIP() << skip;
    ASSERT_FALSE(out.empty());

    const std::vector<FrameFields> clip =
        joinSegments(telecineFrames(telecine, segments.back().end), segments);
    std::vector<int> joins;  // clip frame after each cut
    for (size_t i = 1, at = 0; i < segments.size(); ++i) {
      at += segments[i - 1].end - segments[i - 1].begin;
      joins.push_back(static_cast<int>(at));
    }
    const std::vector<int> whole = completeFilmFrames(clip);
    const RemovalReport r = checkRemoval(decoded(out), filmFrames(whole), whole);
    EXPECT_EQ(r.combed, 0) << r.summary();
    EXPECT_EQ(r.unidentified, 0) << r.summary();
    EXPECT_EQ(r.outOfOrder, 0) << r.summary();
    std::map<int, int> faultsPerJoin;
    std::vector<int> faults = r.lost;
    faults.insert(faults.end(), r.repeated.begin(), r.repeated.end());
    for (int film : faults) {
      const std::optional<int> join = joinOf(film, clip, joins);
      EXPECT_TRUE(join.has_value())
          << "film frame " << film << " lost or repeated away from any cut; " << r.summary();
      if (join) {
        EXPECT_LE(++faultsPerJoin[*join], 1)
            << "cut " << *join << " loses or repeats film frames up to " << film << "; "
            << r.summary();
      }
    }
  }
}

// The RGB24 frames ffmpeg decodes from input (a lavfi graph when lavfi is set).
std::vector<std::string> rgbFrames(const std::string& input, bool lavfi, int maxFrames = 0) {
  std::vector<std::string> argv{"ffmpeg", "-nostdin", "-loglevel", "error"};
  if (lavfi) argv.insert(argv.end(), {"-f", "lavfi"});
  argv.insert(argv.end(), {"-i", input, "-map", "0:v:0"});
  if (maxFrames > 0) argv.insert(argv.end(), {"-frames:v", std::to_string(maxFrames)});
  argv.insert(argv.end(), {"-f", "rawvideo", "-pix_fmt", "rgb24", "pipe:1"});
  const auto r = test::runProgram(argv);
  std::vector<std::string> out;
  if (!r || r->exitCode != 0) return out;
  const size_t frameBytes = size_t(kWidth) * kHeight * 3;
  for (size_t pos = 0; pos + frameBytes <= r->output.size(); pos += frameBytes)
    out.push_back(r->output.substr(pos, frameBytes));
  return out;
}

// Colour film telecined in RGB, so that no picture of the source is ever converted, into an
// uncompressed AVI, and the removal written losslessly: every film frame comes back byte for
// byte, the one woven from two source frames' fields as well as the ones taken whole. A frame
// that went through another pixel conversion than its neighbours would show here.
TEST(PulldownRemoval, ThreeTwoGivesColourFilmBackExactlyWovenFramesIncluded) {
  if (!test::programOnPath("ffmpeg")) GTEST_SKIP() << "ffmpeg is not available";
  constexpr int kFilm = 12;
  const std::string film =
      "testsrc2=size=720x480:rate=24000/1001,format=rgb24,"
      "scroll=horizontal=0.005:vertical=0.004";
  test::TempDir home;
  const std::string src = home.file("colour.avi");
  const std::string video = film + ",telecine=first_field=bottom:pattern=23,trim=end_frame=" +
                            std::to_string(kFilm * 5 / 4) + ",setfield=bff";
  const std::string sound = "sine=frequency=1000:sample_rate=48000:duration=0.5005";
  const auto made = test::runProgram({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f",
                                      "lavfi", "-i", video, "-f", "lavfi", "-i", sound, "-c:v",
                                      "rawvideo", "-pix_fmt", "bgr24", "-c:a", "pcm_s16le", "-ac",
                                      "2", src});
  ASSERT_TRUE(made && made->exitCode == 0 && std::filesystem::exists(src));
  const test::CliResult r =
      test::runCli({"--quiet", "--set", "remove32=1", "--compressor", "FFV1", src}, home);
  if (r.exitCode != 0 && notBuiltYet(r.err)) GTEST_SKIP() << r.err;
  const std::string out = home.file("NEWcolour.avi");
  ASSERT_EQ(r.exitCode, 0) << r.err;

  const std::vector<std::string> want = rgbFrames(film, true, kFilm);
  const std::vector<std::string> got = rgbFrames(out, false);
  ASSERT_EQ(want.size(), size_t(kFilm));
  ASSERT_EQ(got.size(), size_t(kFilm));
  for (int i = 0; i < kFilm; ++i)
    EXPECT_TRUE(got[i] == want[i]) << "output " << i << " is not film frame " << i;
}

// The DV frames of a DV-AVI's video stream, as stored.
std::vector<std::string> dvFrames(const std::string& path) {
  const auto r = test::runProgram({"ffmpeg", "-nostdin", "-loglevel", "error", "-i", path, "-map",
                                   "0:v:0", "-c", "copy", "-f", "rawvideo", "pipe:1"});
  std::vector<std::string> out;
  if (!r || r->exitCode != 0) return out;
  constexpr size_t kNtscDvFrame = 120000;
  for (size_t pos = 0; pos + kNtscDvFrame <= r->output.size(); pos += kNtscDvFrame) {
    out.push_back(r->output.substr(pos, kNtscDvFrame));
  }
  return out;
}

TEST(PulldownRemoval, TwoThreeThreeTwoDvToDvWritesTheSourcesOwnFramesOfWholeFilmFrames) {
  if (!test::programOnPath("ffmpeg")) GTEST_SKIP() << "ffmpeg is not available";
  const int frames = 60;
  for (int skipped = 0; skipped < 5; ++skipped) {
    const Phase p{false, skipped};
    SCOPED_TRACE(phaseName(p));
    test::TempDir home;
    const Telecine telecine{"2332", false};
    const std::string src = home.file("camera.avi");
    ASSERT_TRUE(makeTelecinedClip(telecine, p.skip, frames, src));
    std::string skip;
    const std::string out = runRemoval("remove2332", src, home, skip);
    if (!skip.empty()) GTEST_SKIP() << skip;
    ASSERT_FALSE(out.empty());

    const std::vector<FrameFields> clip = joinSegments(
        telecineFrames(telecine, p.skip + frames), {{p.skip, p.skip + frames}});
    const std::vector<std::string> source = dvFrames(src), written = dvFrames(out);
    ASSERT_EQ(source.size(), size_t(frames));
    ASSERT_EQ(written.size(), size_t(frames * 4 / 5));
    std::map<std::string, int> sourceIndex;
    for (int i = 0; i < frames; ++i) sourceIndex.emplace(source[i], i);
    int previous = -1;
    for (size_t i = 0; i < written.size(); ++i) {
      const auto found = sourceIndex.find(written[i]);
      ASSERT_NE(found, sourceIndex.end()) << "output frame " << i << " is no source DV frame";
      const FrameFields& f = clip[found->second];
      EXPECT_EQ(f.top, f.bottom) << "output frame " << i << " is the mixed source frame "
                                 << found->second;
      EXPECT_GT(found->second, previous) << "output frame " << i;
      previous = found->second;
    }
    const std::vector<int> whole = completeFilmFrames(clip);
    expectEveryFilmFrameOnce(checkRemoval(decoded(out), filmFrames(whole), whole), clip, whole);
  }
}

// Two-pass removal of an MPEG-2 stream, as of a DV clip: the pre-pass reads the whole clip and
// writes nothing, the output pass writes every film frame once with its sound, the same frames a
// single pass finds in a clip whose cadence never breaks.
TEST(PulldownRemoval, MpegTwoStreamsGiveEveryFilmFrameOnceInOneOrTwoPasses) {
  if (!test::programOnPath("ffmpeg")) GTEST_SKIP() << "ffmpeg is not available";
  struct Case {
    const char* name;
    Mpeg2Form form;
    bool topFirst;
    bool sound;
  };
  const Case cases[] = {
      {"transport stream", Mpeg2Form::kTransport, true, true},
      {"program stream", Mpeg2Form::kProgram, false, true},
      {"elementary stream", Mpeg2Form::kElementary, true, false},
  };
  const int frames = 60;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Telecine telecine{"23", c.topFirst};
    const std::vector<FrameFields> clip =
        joinSegments(telecineFrames(telecine, frames), {{0, frames}});
    const std::vector<int> whole = completeFilmFrames(clip);
    const LumaClip film = filmFrames(whole);
    std::vector<int> onePass;
    size_t onePassSound = 0;
    for (bool twoPass : {false, true}) {
      SCOPED_TRACE(twoPass ? "two passes" : "one pass");
      test::TempDir home;
      const std::string src = home.file("clip" + mpeg2Extension(c.form));
      ASSERT_TRUE(makeTelecinedMpeg2(telecine, c.form, frames, src));
      const test::CliResult r =
          test::runCli({"--quiet", "--set", "remove32=1", "--set",
                        std::string("twoPassRemoval=") + (twoPass ? "1" : "0"), src},
                       home);
      ASSERT_EQ(r.exitCode, 0) << r.err;
      // An MPEG-2 source's output keeps the source's name.
      const std::string out = home.file("clip.avi");
      ASSERT_TRUE(std::filesystem::exists(out)) << r.err;

      const RemovalReport report = checkRemoval(decoded(out), film, whole);
      EXPECT_EQ(report.frames.size(), size_t(frames * 4 / 5));
      expectEveryFilmFrameOnce(report, clip, whole);
      std::vector<int> films;
      for (const OutputFrame& f : report.frames) films.push_back(f.film);
      const Timing got = timingOf(out);
      EXPECT_NEAR(got.framesPerSecond, 23.976, 0.001);
      if (c.sound) {
        // As long as the pictures, within a frame.
        EXPECT_NEAR(double(got.soundSamples), frames * 4 / 5 * 48000.0 * 1001 / 24000, 2002.0);
      }
      if (!twoPass) {
        onePass = films;
        onePassSound = got.soundSamples;
      } else {
        EXPECT_EQ(films, onePass);
        EXPECT_EQ(got.soundSamples, onePassSound);
      }
    }
  }
}

}  // namespace
}  // namespace kelvo::pulldown
