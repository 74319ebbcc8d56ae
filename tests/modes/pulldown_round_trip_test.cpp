// Round trips through the whole 24P editing loop on synthetic frames: progressive film frames
// with pulldown added, cut at every point of the cadence, and the pulldown removed again. Every
// film frame the cut clip still carries whole must come back once and in order, the first
// included, and the sound of every source sample must be written once, in order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modes/process_pulldown.h"
#include "platform/movie/image_codec.h"
#include "tests/modes/scripted_movie.h"
#include "tests/support/field_frames.h"

namespace kelvo {
namespace {

using test::Bytes;

struct Size {
  int width, height;
};

// Film frame `id` as a bottom-up BGR sample; every row and byte its own.
Bytes filmSample(int id, Size s) {
  Bytes b(static_cast<size_t>(s.width) * s.height * 3);
  for (int r = 0; r < s.height; ++r)
    for (int i = 0; i < s.width * 3; ++i)
      b[static_cast<size_t>(r) * s.width * 3 + i] = test::filmByte(id, r, i);
  return b;
}

std::vector<Bytes> filmSamples(int count, Size s) {
  std::vector<Bytes> film;
  for (int i = 0; i < count; ++i) film.push_back(filmSample(i, s));
  return film;
}

std::string show(const std::vector<int>& ids) {
  std::string s;
  for (int id : ids) s += std::to_string(id) + " ";
  return s;
}

// Which film frame each output frame is; -1 for one that is none of them.
std::vector<int> identify(const std::vector<Bytes>& out, const std::vector<Bytes>& film) {
  std::vector<int> ids;
  for (const Bytes& f : out) {
    int id = -1;
    for (size_t j = 0; j < film.size() && id < 0; ++j)
      if (f == film[j]) id = static_cast<int>(j);
    ids.push_back(id);
  }
  return ids;
}

// True when every row of frame is a row of film at the same place or next to it: a picture
// rebuilt from one field of that film frame, never a weave of two.
bool rowsOf(const Bytes& frame, const Bytes& film, Size s) {
  const size_t rb = static_cast<size_t>(s.width) * 3;
  for (int r = 0; r < s.height; ++r) {
    bool found = false;
    for (int d = -1; d <= 1 && !found; ++d) {
      const int fr = r + d;
      if (fr < 0 || fr >= s.height) continue;
      found =
          std::equal(frame.begin() + r * rb, frame.begin() + (r + 1) * rb, film.begin() + fr * rb);
    }
    if (!found) return false;
  }
  return true;
}

using SetEdit = void (*)(ProcessingOptions&);

// Runs one edit over samples (uncompressed in and out, sound passed by the reader) and checks
// that the sound of every sample was written once, in order. The output frames.
std::vector<Bytes> runEdit(const std::vector<Bytes>& samples, Size size, SetEdit set) {
  test::ScriptedJob sj(size.width, size.height, MovieCodec::Uncompressed);
  set(sj.options);
  sj.reader.samples = samples;
  EXPECT_EQ(processPulldown(sj.ctx, size.height, size.width), 1) << sj.messages();
  EXPECT_EQ(sj.messages(), "");
  EXPECT_EQ(test::soundNumbers(sj.writer.sound), test::allSoundNumbers(samples.size()));
  return sj.writer.frames;
}

TEST(PulldownRoundTrip, RemovalGivesBackEveryWholeFilmFrameAtEveryPhase) {
  struct Case {
    const char* name;
    Size size;  // 720 wide: lower field first; wider: upper field first
    SetEdit add, remove;
    int firstWhole[5];  // per cut: the first film frame the cut clip carries whole
    bool halfFirst[5];  // per cut: the clip starts inside the film frame before it
  };
  const Case cases[] = {
      {"3:2 lower first",
       {720, 480},
       [](ProcessingOptions& o) { o.add32 = 1; },
       [](ProcessingOptions& o) { o.remove32 = 1; },
       {0, 1, 2, 3, 3},
       {false, false, false, true, false}},
      {"3:2 upper first",
       {960, 96},
       [](ProcessingOptions& o) { o.add32 = 1; },
       [](ProcessingOptions& o) { o.remove32 = 1; },
       {0, 1, 2, 3, 3},
       {false, false, false, true, false}},
      {"2:3:3:2",
       {720, 480},
       [](ProcessingOptions& o) { o.add2332 = 1; },
       [](ProcessingOptions& o) { o.remove2332 = 1; },
       {0, 1, 2, 2, 3},
       {false, false, false, false, false}},
  };
  constexpr int kFilm = 16;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Bytes> film = filmSamples(kFilm, c.size);
    const std::vector<Bytes> video = runEdit(film, c.size, c.add);
    ASSERT_EQ(video.size(), 20u);
    for (int cut = 0; cut < 5; ++cut) {
      SCOPED_TRACE("cut at " + std::to_string(cut));
      const std::vector<Bytes> clip(video.begin() + cut, video.end());
      const std::vector<Bytes> out = runEdit(clip, c.size, c.remove);
      // Whole groups of four; the last one completed from the last frame.
      ASSERT_EQ(out.size(), (clip.size() + 4) / 5 * 4);
      std::vector<int> want;
      size_t i = 0;
      if (c.halfFirst[cut]) {
        // The half film frame at the start comes out rebuilt from the field the clip holds.
        EXPECT_TRUE(rowsOf(out[0], film[static_cast<size_t>(c.firstWhole[cut] - 1)], c.size));
        want.push_back(-1);
        i = 1;
      }
      for (int f = c.firstWhole[cut]; i < out.size(); ++i)
        want.push_back(f < kFilm ? f++ : kFilm - 1);
      EXPECT_EQ(identify(out, film), want);
    }
  }
}

// Telecined film cut at four points of the cadence, as an editor of 60i leaves it. Beside a
// cut a group of four may lose or repeat a film frame, and a frame whose other field was cut
// away comes out rebuilt from the field it holds; the film stays in order, the last group
// (completed from repeated frames) is whole, and at most one frame in all is woven from two.
TEST(PulldownRoundTrip, EditedFilmStaysInOrderAndHardlyEverWoven) {
  const Size size{720, 480};
  const std::vector<Bytes> film = filmSamples(48, size);
  const std::vector<Bytes> video = runEdit(film, size, [](ProcessingOptions& o) { o.add32 = 1; });
  std::vector<Bytes> edited;
  const int cuts[][2] = {{7, 9}, {23, 24}, {37, 40}, {48, 52}};
  for (int i = 0; i < static_cast<int>(video.size()); ++i) {
    bool cut = false;
    for (const auto& c : cuts) cut = cut || (i >= c[0] && i < c[1]);
    if (!cut) edited.push_back(video[static_cast<size_t>(i)]);
  }
  const std::vector<Bytes> out =
      runEdit(edited, size, [](ProcessingOptions& o) { o.remove32 = 1; });
  const std::vector<int> ids = identify(out, film);
  int woven = 0;
  int last = -1;
  for (size_t i = 0; i < out.size(); ++i) {
    int id = ids[i];
    for (size_t j = 0; id < 0 && j < film.size(); ++j)
      if (rowsOf(out[i], film[j], size)) id = static_cast<int>(j);
    if (id < 0) {
      ++woven;
      continue;
    }
    EXPECT_GE(id, last) << "output " << i;
    last = id;
  }
  EXPECT_LE(woven, 1) << show(ids);
  // The last group: film frames 44 to 47.
  EXPECT_EQ(std::vector<int>(ids.end() - 4, ids.end()), (std::vector<int>{44, 45, 46, 47}))
      << show(ids);
}

// A smooth moving ramp, which DV keeps well, as a top-down RGB working image.
Bytes rampPicture(int id, Size s) {
  Bytes b(static_cast<size_t>(s.width) * s.height * 3);
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x)
      for (int ch = 0; ch < 3; ++ch)
        b[(static_cast<size_t>(y) * s.width + x) * 3 + ch] =
            static_cast<uint8_t>((x / 2 + y / 3 + id * 23 + ch * 60) & 0xFF);
  return b;
}

std::vector<Bytes> filmAsDvFrames(int count, Size s) {
  ImageCompressor encoder;
  EXPECT_EQ(encoder.open(kCodecDvNtsc, s.width, s.height), 0);
  std::vector<Bytes> out;
  for (int i = 0; i < count; ++i) {
    Bytes pic = rampPicture(i, s);
    Bytes dv(encoder.maxCompressionSize());
    size_t size = 0;
    EXPECT_EQ(
        encoder.CompressImage(Image::packed(pic.data(), s.width, s.height, PixelFormat::Rgb24),
                              dv.data(), dv.size(), size),
        0);
    dv.resize(size);
    out.push_back(dv);
  }
  return out;
}

// Runs one edit DV to DV-AVI; the written frames and whether each went out unchanged.
test::RecordingMovie runDvEdit(const std::vector<Bytes>& samples, SetEdit set) {
  test::ScriptedJob sj(720, 480, MovieCodec::Dv);
  sj.ctx.aviOutput.form = AviOutputForm::DvAvi;
  sj.ctx.aviOutput.codecType = kCodecDvNtsc;
  sj.source.sourceIsAvi = 1;
  set(sj.options);
  sj.reader.samples = samples;
  EXPECT_EQ(processPulldown(sj.ctx, 480, 720), 1) << sj.messages();
  EXPECT_EQ(test::soundNumbers(sj.writer.sound), test::allSoundNumbers(samples.size()));
  return sj.writer;
}

TEST(PulldownRoundTrip, TwoThreeThreeTwoDvToDvWritesTheSourcesOwnFrames) {
  constexpr int kFilm = 12;
  const std::vector<Bytes> film = filmAsDvFrames(kFilm, {720, 480});
  // Adding 2:3:3:2 passes four frames of five through and encodes the mixed one.
  const test::RecordingMovie video = runDvEdit(film, [](ProcessingOptions& o) { o.add2332 = 1; });
  ASSERT_EQ(video.frames.size(), 15u);
  for (size_t i = 0; i < video.frames.size(); ++i)
    EXPECT_EQ(video.passedThrough[i], i % 5 != 2) << i;
  EXPECT_EQ(identify(video.frames, film),
            (std::vector<int>{0, 1, -1, 2, 3, 4, 5, -1, 6, 7, 8, 9, -1, 10, 11}));

  // Removing it again gives back the film's DV frames byte for byte, at every cut.
  const int firstWhole[5] = {0, 1, 2, 2, 3};
  for (int cut = 0; cut < 5; ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    const std::vector<Bytes> clip(video.frames.begin() + cut, video.frames.end());
    const test::RecordingMovie out =
        runDvEdit(clip, [](ProcessingOptions& o) { o.remove2332 = 1; });
    ASSERT_EQ(out.frames.size(), (clip.size() + 4) / 5 * 4);
    std::vector<int> want;
    for (int f = firstWhole[cut]; want.size() < out.frames.size();)
      want.push_back(f < kFilm ? f++ : kFilm - 1);
    EXPECT_EQ(identify(out.frames, film), want);
    for (bool passed : out.passedThrough) EXPECT_TRUE(passed);
  }
}

}  // namespace
}  // namespace kelvo
