// Movie export into each container and codec pair, read back by ffprobe; and the scratch file
// that keeps a failed or cancelled export from leaving a half-written movie under the name.
#include "platform/export/movie_export.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "core/result_codes.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;

// A moving grey ramp of w x h.
struct Pictures {
  int w, h;
  std::vector<uint8_t> rgb;
  Pictures(int width, int height) : w(width), h(height), rgb(size_t(width) * height * 3) {}
  Image frame(int k) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < 3; ++c) rgb[(size_t(y) * w + x) * 3 + c] = uint8_t((x + y + 4 * k) * 3);
    return Image::packed(rgb.data(), w, h, PixelFormat::Rgb24);
  }
};

// Writes frames pictures (and their sound at rateHz, when given) into path as formatId.
int exportMovie(const std::string& path, const std::string& formatId, int frames, int w, int h,
                int rateHz) {
  MovieExport out;
  ExportVideo video{w, h, 30000, 1001};
  ExportSound sound{rateHz, 2};
  int rc = out.begin(path, formatId, video, sound);
  if (rc != kNoErr) return rc;
  Pictures pictures(w, h);
  std::vector<uint8_t> pcm(size_t(rateHz) * 1001 / 30000 * 4, 0);
  for (int k = 0; k < frames; ++k) {
    if ((rc = out.writeFrame(pictures.frame(k))) != kNoErr) return rc;
    if (rateHz > 0 && (rc = out.writeSound(pcm.data(), pcm.size() / 4)) != kNoErr) return rc;
  }
  return out.finish();
}

std::string probe(const std::string& path, const char* what) {
  auto r = test::runProgram({"ffprobe", "-v", "error", "-count_frames", "-show_entries", what,
                             "-of", "csv=p=0", path});
  return r && r->exitCode == 0 ? r->output : "";
}

TEST(MovieExport, EveryOfferedPairWritesAMovieAnotherProgramReads) {
  if (!test::programOnPath("ffprobe")) GTEST_SKIP() << "ffprobe is not available";
  struct Expect {
    const char* id;
    const char* video;
    const char* sound;
    const char* size;
  };
  const Expect expects[] = {
      {"h264-mp4", "h264", "aac", "64,48"},
      {"prores-mov", "prores", "pcm_s16le", "64,48"},
      {"ffv1-mkv", "ffv1", "pcm_s16le", "64,48"},
      {"dv-dv", "dvvideo", "pcm_s16le", "720,480"},  // DV has its own raster; sound at 48 kHz
  };
  const std::vector<ExportFormat> offered = listExportFormats();
  ASSERT_FALSE(offered.empty());
  test::TempDir dir;
  for (const ExportFormat& f : offered) {
    SCOPED_TRACE(f.id);
    const Expect* e = nullptr;
    for (const Expect& x : expects)
      if (f.id == x.id) e = &x;
    ASSERT_NE(e, nullptr);
    const std::string path = dir.file("out" + f.extension);
    ASSERT_EQ(exportMovie(path, f.id, 12, 64, 48, 44100), kNoErr);
    EXPECT_FALSE(fs::exists(path + ".part"));
    const std::string v = probe(path, "stream=codec_name,width,height,nb_read_frames");
    EXPECT_NE(v.find(std::string(e->video) + "," + e->size + ",12"), std::string::npos) << v;
    EXPECT_NE(v.find(e->sound), std::string::npos) << v;
  }
}

TEST(MovieExport, AFailedOrAbandonedExportLeavesTheTargetAsItWas) {
  test::TempDir dir;
  const std::string path = dir.file("keep.mkv");
  test::writeFile(path, "the file that was there");
  {
    MovieExport out;
    ASSERT_EQ(out.begin(path, "ffv1-mkv", ExportVideo{32, 32, 25, 1}, ExportSound{}), kNoErr);
    Pictures pictures(32, 32);
    ASSERT_EQ(out.writeFrame(pictures.frame(0)), kNoErr);
    EXPECT_TRUE(fs::exists(path + ".part"));
    // A picture of the wrong size is refused, not scaled into the movie.
    Pictures wrong(16, 16);
    EXPECT_EQ(out.writeFrame(wrong.frame(0)), kErrBadParam);
    out.abort();
  }
  EXPECT_FALSE(fs::exists(path + ".part"));
  EXPECT_EQ(test::readFile(path), "the file that was there");
  {
    MovieExport out;  // going out of scope unfinished abandons it too
    ASSERT_EQ(out.begin(path, "ffv1-mkv", ExportVideo{32, 32, 25, 1}, ExportSound{}), kNoErr);
  }
  EXPECT_FALSE(fs::exists(path + ".part"));
  EXPECT_EQ(test::readFile(path), "the file that was there");

  struct Bad {
    const char* id;
    ExportVideo video;
    int rc;
  };
  const Bad bad[] = {
      {"gif-avi", {32, 32, 25, 1}, kErrNoCodec},
      {"ffv1-mkv", {0, 32, 25, 1}, kErrBadParam},
      {"ffv1-mkv", {32, 32, 0, 1}, kErrBadParam},
  };
  for (const Bad& b : bad) {
    MovieExport out;
    EXPECT_EQ(out.begin(path, b.id, b.video, ExportSound{}), b.rc) << b.id;
  }
  MovieExport out;
  EXPECT_EQ(out.begin(dir.file("no/such/folder/x.mkv"), "ffv1-mkv", ExportVideo{32, 32, 25, 1},
                      ExportSound{}),
            kErrFile);
  EXPECT_EQ(test::readFile(path), "the file that was there");
}

}  // namespace
}  // namespace kelvo
