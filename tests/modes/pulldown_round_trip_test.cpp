// Round trips through the whole 24P editing loop on synthetic frames: progressive film frames
// with pulldown added, cut at every point of the cadence, and the pulldown removed again. Every
// film frame the cut clip still carries whole must come back once and in order, the first
// included, and the sound of every source sample must be written once, in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

// Film frame `id` with vertical bars that move one pixel right per frame, as a bottom-up BGR
// sample: the fields of two film frames woven together comb.
Bytes barsSample(int id, Size s) {
  Bytes b(static_cast<size_t>(s.width) * s.height * 3);
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x)
      for (int ch = 0; ch < 3; ++ch)
        b[(static_cast<size_t>(y) * s.width + x) * 3 + ch] =
            static_cast<uint8_t>(118 + 90 * std::sin((x - id) / 6.0) + 10 * ch);
  return b;
}

// frame with noise of -8..8 on every byte, its own for each seed: repeated fields of the
// telecine then differ about a fifth as much as the fields of neighbouring film frames, as
// coded video leaves them.
Bytes withNoise(Bytes frame, int seed) {
  for (size_t i = 0; i < frame.size(); ++i) {
    const int v = frame[i] + test::filmByte(seed, 0, static_cast<int>(i)) % 17 - 8;
    frame[i] = static_cast<uint8_t>(std::clamp(v, 0, 255));
  }
  return frame;
}

// Mean squared difference of the rows of parity q of two pictures of the same size.
double fieldDistance(const Bytes& a, const Bytes& b, Size s, int q) {
  const size_t rb = static_cast<size_t>(s.width) * 3;
  double sum = 0;
  for (int r = q; r < s.height; r += 2)
    for (size_t i = 0; i < rb; ++i) {
      const double d = double(a[r * rb + i]) - b[r * rb + i];
      sum += d * d;
    }
  return sum / (rb * (s.height / 2));
}

// The parity of the rows a picture was rebuilt from (each row of the other parity a copy of a
// row next to it), or -1 when both fields are its own: a weave.
int rebuiltFrom(const Bytes& frame, Size s) {
  const size_t rb = static_cast<size_t>(s.width) * 3;
  const auto row = [&](int r) { return frame.begin() + r * rb; };
  for (int q = 0; q < 2; ++q) {
    bool copies = true;
    for (int r = 1 - q; r < s.height && copies; r += 2) {
      const bool above = r > 0 && std::equal(row(r), row(r) + rb, row(r - 1));
      const bool below = r + 1 < s.height && std::equal(row(r), row(r) + rb, row(r + 1));
      copies = above || below;
    }
    if (copies) return q;
  }
  return -1;
}

// A clip that starts inside a film frame: its first frame shows first a field of a film frame
// whose other fields were cut away, and second a field of the next one. That frame comes out
// rebuilt from its first field, whatever phase its group takes: the group's own (the one that
// drops the clip's fifth frame), or in a two-pass run the clip's, which a later cut in the
// cadence decides. The repeated fields are noisy, so only the pictures tell the half frame.
TEST(PulldownRoundTrip, AClipThatStartsInsideAFilmFrameNeverStartsCombed) {
  const Size size{720, 480};
  std::vector<Bytes> film;
  for (int i = 0; i < 40; ++i) film.push_back(barsSample(i, size));
  const std::vector<Bytes> video = runEdit(film, size, [](ProcessingOptions& o) { o.add32 = 1; });
  ASSERT_EQ(video.size(), 50u);
  // Cut 3 frames into the cadence (the first frame holds film frames 2 and 3), and one frame
  // more after frame 13, so that most of the clip runs on another phase.
  std::vector<Bytes> clip;
  for (int i = 3; i < 50; ++i)
    if (i != 13) clip.push_back(withNoise(video[static_cast<size_t>(i)], i));
  for (bool twoPass : {false, true}) {
    SCOPED_TRACE(twoPass ? "two passes" : "one pass");
    test::ScriptedJob sj(size.width, size.height, MovieCodec::Uncompressed);
    sj.options.remove32 = 1;
    sj.options.twoPassRemoval = twoPass ? 1 : 0;
    sj.job.passCount = twoPass ? 2 : 1;
    sj.reader.samples = clip;
    ASSERT_EQ(processPulldown(sj.ctx, size.height, size.width), 1) << sj.messages();
    ASSERT_EQ(sj.writer.frames.size(), (clip.size() + 4) / 5 * 4);
    const Bytes& first = sj.writer.frames[0];
    const int kept = rebuiltFrom(first, size);
    ASSERT_GE(kept, 0) << "the first frame is woven from two fields";
    EXPECT_LT(fieldDistance(first, film[2], size, kept), fieldDistance(first, film[3], size, kept))
        << "the first frame is not film frame 2's field";
  }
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
