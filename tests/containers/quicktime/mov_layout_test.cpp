// The atoms of written movies where readers depend on them: 64-bit chunk offsets and media
// data size, the timecode definition, the field and picture geometry atoms, and sample tables
// of frames that differ in size and kind.
#include <gtest/gtest.h>

#include "tests/containers/quicktime/mov_cases.h"

namespace kelvo::test {
namespace {

constexpr const char* kChunkOffsets = "moov/trak/mdia/minf/stbl/co64";
constexpr const char* kShortChunkOffsets = "moov/trak/mdia/minf/stbl/stco";

TEST(MovLayout, ShortMoviesUse32BitOffsets) {
  TempDir dir;
  const std::string path = dir.file("short.mov");
  std::vector<std::string> frames(3, std::string(120000, '\x5a'));
  ASSERT_FALSE(writeMovie(path, kCases[0], frames).first.empty());
  const std::string file = readFile(path);
  EXPECT_EQ(findAtoms(file, kShortChunkOffsets).size(), 3u);
  EXPECT_TRUE(findAtoms(file, kChunkOffsets).empty());
  EXPECT_EQ(findAtoms(file, "wide").size(), 1u);
  ASSERT_EQ(findAtoms(file, "mdat").size(), 1u);
}

// Past the offset limit every track's chunks are listed in 'co64' and the media data atom
// takes the 64-bit size that covers the 'wide' atom; the movie still reads back whole.
TEST(MovLayout, OffsetsPastTheLimitUse64Bits) {
  if (!programOnPath("ffprobe") || !programOnPath("ffmpeg"))
    GTEST_SKIP() << "ffprobe/ffmpeg not on PATH";
  TempDir dir;
  const MovieCase& c = kCases[3];  // 29.97
  auto frames = makeDvFrames(dir, c.kind, kFrames);
  ASSERT_EQ(frames.size(), static_cast<size_t>(kFrames));
  const std::string path = dir.file("large.mov");
  MovWriterOptions options;
  options.largeOffsetLimit = 500000;  // the first frames lie below it, the later ones above
  auto [video, sound] = writeMovie(path, c, frames, options);
  ASSERT_FALSE(video.empty());

  const std::string file = readFile(path);
  EXPECT_TRUE(findAtoms(file, kShortChunkOffsets).empty());
  auto offsets = findAtoms(file, kChunkOffsets);
  ASSERT_EQ(offsets.size(), 3u);  // video, sound, timecode
  EXPECT_EQ(be32At(file, offsets[0].payload + 4), static_cast<uint32_t>(kFrames));
  EXPECT_TRUE(findAtoms(file, "wide").empty());
  auto mdat = findAtoms(file, "mdat");
  ASSERT_EQ(mdat.size(), 1u);
  EXPECT_EQ(be32At(file, mdat[0].payload - 16), 1u);  // the 64-bit size form

  auto v = probeStream(path, "v:0");
  EXPECT_EQ(v["nb_read_frames"], std::to_string(kFrames));
  EXPECT_EQ(v["TAG:timecode"], c.timecode);
  EXPECT_TRUE(copiedStream(path, "v:0", "rawvideo") == video);
  EXPECT_TRUE(copiedStream(path, "a:0", "s16le") == sound);
}

// The timecode definition: flags (1 drop frame, 2 the 24-hour maximum), time scale, frame
// duration and whole frames per second; the video track refers to the timecode track.
TEST(MovLayout, TimecodeDefinitionPerRate) {
  TempDir dir;
  std::vector<std::string> frames(2, std::string(1000, '\x11'));
  for (const MovieCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file(std::string(c.name) + ".mov");
    ASSERT_FALSE(writeMovie(path, c, frames).first.empty());
    const std::string file = readFile(path);
    auto tmcd = findAtoms(file, "moov/trak/mdia/minf/stbl/stsd/tmcd");
    ASSERT_EQ(tmcd.size(), 1u);
    const uint64_t p = tmcd[0].payload;
    EXPECT_EQ(be32At(file, p + 12), c.start.dropFrame ? 3u : 2u);
    EXPECT_EQ(be32At(file, p + 16), static_cast<uint32_t>(c.timeScale));
    EXPECT_EQ(be32At(file, p + 20), static_cast<uint32_t>(c.frameDuration));
    EXPECT_EQ(static_cast<int>(static_cast<uint8_t>(file[p + 24])),
              timecodeFramesPerSecond(c.timeScale, c.frameDuration));
    auto ref = findAtoms(file, "moov/trak/tref/tmcd");
    ASSERT_EQ(ref.size(), 1u);
    EXPECT_EQ(be32At(file, ref[0].payload), 3u);  // the third track
  }
}

struct GeometryCase {
  MovFieldOrder order;
  bool pal;
  bool wide;
  std::string fiel;           // payload bytes, empty for none
  uint32_t aspectH, aspectV;  // 'pasp'
};

TEST(MovLayout, FieldOrderAndPictureGeometry) {
  const GeometryCase cases[] = {
      {MovFieldOrder::kUnknown, false, false, "", 10, 11},
      {MovFieldOrder::kProgressive, false, true, std::string("\x01\x00", 2), 40, 33},
      {MovFieldOrder::kUpperFirst, true, false, "\x02\x09", 59, 54},
      {MovFieldOrder::kLowerFirst, true, true, "\x02\x0e", 118, 81},
  };
  TempDir dir;
  for (const GeometryCase& g : cases) {
    const std::string path = dir.file("g.mov");
    int result = -1;
    auto movie = MovWriter::createMovieFile(path, 2997, &result);
    ASSERT_TRUE(movie);
    MovVideoFormat f;
    f.codec = g.pal ? FourCC("dvcp") : FourCC("dvc ");
    f.height = g.pal ? 576 : 480;
    f.fieldOrder = g.order;
    setDvPictureGeometry(f, g.wide);
    MovWriter::TrackId t = -1;
    ASSERT_EQ(movie->newVideoTrack(f, 2997, &t), kNoErr);
    ASSERT_EQ(movie->addMediaSample(t, "x", 1, 100), kNoErr);
    ASSERT_EQ(movie->addMovieResource(), kNoErr);
    const std::string file = readFile(path);
    const std::string desc = std::string("moov/trak/mdia/minf/stbl/stsd/") + f.codec.str();
    auto fiel = findAtoms(file, desc + "/fiel");
    if (g.fiel.empty()) {
      EXPECT_TRUE(fiel.empty());
    } else {
      ASSERT_EQ(fiel.size(), 1u);
      EXPECT_EQ(file.substr(fiel[0].payload, fiel[0].size), g.fiel);
    }
    auto pasp = findAtoms(file, desc + "/pasp");
    ASSERT_EQ(pasp.size(), 1u);
    EXPECT_EQ(be32At(file, pasp[0].payload), g.aspectH);
    EXPECT_EQ(be32At(file, pasp[0].payload + 4), g.aspectV);
    auto clap = findAtoms(file, desc + "/clap");
    ASSERT_EQ(clap.size(), 1u);
    EXPECT_EQ(be32At(file, clap[0].payload), 704u);
    EXPECT_EQ(be32At(file, clap[0].payload + 8), static_cast<uint32_t>(f.height));
  }
}

// Frames of a chosen codec may differ in size and some may depend on others: ffprobe sees
// each size and which ones are key frames (for a codec that is not intra-only, whose frames
// ffprobe would call key frames whatever the movie says).
TEST(MovLayout, FramesOfDifferentSizeAndKind) {
  if (!programOnPath("ffprobe")) GTEST_SKIP() << "ffprobe not on PATH";
  TempDir dir;
  const std::string path = dir.file("mixed.mov");
  int result = -1;
  auto movie = MovWriter::createMovieFile(path, 2400, &result);
  ASSERT_TRUE(movie);
  MovVideoFormat f;
  f.codec = FourCC("mp4v");
  MovWriter::TrackId t = -1;
  ASSERT_EQ(movie->newVideoTrack(f, 2400, &t), kNoErr);
  const std::string data(300, '\x33');
  const struct {
    size_t size;
    bool sync;
  } samples[] = {{100, true}, {200, false}, {200, false}, {300, true}};
  for (const auto& s : samples)
    ASSERT_EQ(movie->addMediaSample(t, data.data(), s.size, 100, 1, s.sync), kNoErr);
  ASSERT_EQ(movie->addMovieResource(), kNoErr);
  auto r = runProgram(
      {"ffprobe", "-v", "error", "-show_entries", "packet=size,flags,pts", "-of", "csv=p=0", path});
  ASSERT_TRUE(r && r->exitCode == 0);
  EXPECT_EQ(r->output, "0,100,K_\n100,200,__\n200,200,__\n300,300,K_\n");
}

}  // namespace
}  // namespace kelvo::test
