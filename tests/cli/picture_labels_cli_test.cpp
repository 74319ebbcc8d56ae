// Every output says the display aspect and the scan of what it holds: a 16:9 source stays 16:9
// and a 4:3 one 4:3 in every container and codec, and frames the run made progressive are
// labelled so, in the container ('fiel', read by ffprobe) and inside every DV frame (its
// source-control pack, read from the output's first frame).
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "containers/avi/avi_reader.h"
#include "modes/avi_movie_reader.h"
#include "modes/dv_audio_blocks.h"
#include "modes/mov_movie_reader.h"
#include "tests/app/driver_fixtures.h"
#include "tests/cli/cli_runner.h"
#include "tests/support/temp_dir.h"

namespace kelvo {

// Readable failure messages.
void PrintTo(const DisplayAspect& a, std::ostream* os) { *os << a.num << ":" << a.den; }
void PrintTo(FieldOrder order, std::ostream* os) {
  static constexpr const char* kNames[] = {"Unknown", "UpperFirst", "LowerFirst", "Progressive"};
  *os << kNames[static_cast<int>(order)];
}

namespace {

using test::runCli;
using test::TempDir;

// ffprobe's display aspect and field order of the first video stream.
std::map<std::string, std::string> probeVideo(const std::string& path) {
  auto r = test::runProgram({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                             "stream=display_aspect_ratio,sample_aspect_ratio,field_order", "-of",
                             "compact=p=0", path});
  std::map<std::string, std::string> fields;
  if (!r || r->exitCode != 0) return fields;
  std::istringstream parts(r->output.substr(0, r->output.find('\n')));
  std::string part;
  while (std::getline(parts, part, '|')) {
    const size_t eq = part.find('=');
    if (eq != std::string::npos) fields[part.substr(0, eq)] = part.substr(eq + 1);
  }
  return fields;
}

// What the output's first DV frame says in its own source-control pack: its aspect and whether
// its fields are interlaced. false when the frame could not be read or has no pack.
bool firstDvFrameSays(const std::string& path, DisplayAspect& aspect, bool& interlaced) {
  std::vector<uint8_t> frame(1 << 20);
  SampleRead read;
  if (path.size() > 4 && path.compare(path.size() - 4, 4, ".avi") == 0) {
    auto source = std::make_unique<AviSource>();
    AviMovieReader reader(*source);
    if (reader.open(path).empty()) read = reader.readSample(0, frame.data(), frame.size(), nullptr);
    reader.close();
  } else {
    MovMovieReader reader;
    if (reader.open(path).empty()) read = reader.readSample(0, frame.data(), frame.size(), nullptr);
    reader.close();
  }
  return read.size > 0 &&
         readDvFrameLabels(frame.data(), static_cast<size_t>(read.size), aspect, interlaced);
}

bool make(const std::vector<std::string>& args) { return test::ffmpegMakes(args); }

// A 0.3 s clip of lavfi's test pattern at size, shown at aspect, with the codec options given.
bool makeClip(const std::string& path, const std::string& size, const std::string& rate,
              const std::string& aspect, std::vector<std::string> codec) {
  std::vector<std::string> args{"-f", "lavfi", "-i",      "testsrc2=size=" + size + ":rate=" + rate,
                                "-t", "0.3",   "-aspect", aspect};
  args.insert(args.end(), codec.begin(), codec.end());
  args.push_back(path);
  return make(args);
}

struct Sources {
  std::string ntsc169, pal169, ntsc43, prores169, mpeg169, dv50169, hd720;
};

Sources makeSources(const TempDir& dir) {
  Sources s;
  const std::vector<std::string> dv411{"-c:v", "dvvideo", "-pix_fmt", "yuv411p"};
  const std::vector<std::string> dv420{"-c:v", "dvvideo", "-pix_fmt", "yuv420p"};
  if (makeClip(dir.file("ntsc169.avi"), "720x480", "30000/1001", "16:9", dv411))
    s.ntsc169 = dir.file("ntsc169.avi");
  if (makeClip(dir.file("pal169.avi"), "720x576", "25", "16:9", dv420))
    s.pal169 = dir.file("pal169.avi");
  if (makeClip(dir.file("ntsc43.avi"), "720x480", "30000/1001", "4:3", dv411))
    s.ntsc43 = dir.file("ntsc43.avi");
  if (makeClip(dir.file("prores169.mov"), "720x480", "30000/1001", "16:9", {"-c:v", "prores"}))
    s.prores169 = dir.file("prores169.mov");
  if (makeClip(dir.file("dv50.mov"), "720x480", "30000/1001", "16:9",
               {"-c:v", "dvvideo", "-pix_fmt", "yuv422p"}))
    s.dv50169 = dir.file("dv50.mov");
  if (makeClip(dir.file("hd720.mov"), "960x720", "60000/1001", "16:9",
               {"-c:v", "dvvideo", "-pix_fmt", "yuv422p"}))
    s.hd720 = dir.file("hd720.mov");
  if (makeClip(dir.file("m169.mpg"), "720x480", "30000/1001", "16:9",
               {"-c:v", "mpeg2video", "-flags", "+ildct+ilme", "-f", "dvd"}))
    s.mpeg169 = dir.file("m169.mpg");
  return s;
}

struct Case {
  const char* what;
  std::string Sources::*source;
  std::vector<std::string> args;
  const char* output;      // the output's name in the output folder
  const char* aspect;      // ffprobe's display_aspect_ratio
  const char* fieldOrder;  // ffprobe's field_order (QuickTime outputs; "" for AVI)
  int dv;                  // DV frames: 1 interlaced, 0 progressive; -1 not DV
};

void runCases(const std::vector<Case>& cases) {
  TempDir dir;
  const Sources sources = makeSources(dir);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string& source = sources.*c.source;
    if (source.empty()) {
      ADD_FAILURE() << "ffmpeg could not make the source";
      continue;
    }
    TempDir out;
    std::vector<std::string> args{"--quiet", "--output-folder", out.file("")};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back(source);
    const test::CliResult r = runCli(args, out);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string path = out.file(c.output);
    const auto video = probeVideo(path);
    ASSERT_FALSE(video.empty()) << path;
    EXPECT_EQ(video.at("display_aspect_ratio"), c.aspect);
    if (*c.fieldOrder) {
      EXPECT_EQ(video.at("field_order"), c.fieldOrder);
    }
    if (c.dv >= 0) {
      DisplayAspect aspect;
      bool interlaced = false;
      ASSERT_TRUE(firstDvFrameSays(path, aspect, interlaced));
      EXPECT_EQ(aspect, std::string(c.aspect) == "16:9" ? kAspect16x9 : kAspect4x3);
      EXPECT_EQ(interlaced, c.dv == 1);
    }
  }
}

const std::vector<std::string> kMov{"--set", "alwaysMakeQuickTime=1"};

std::vector<std::string> movWith(std::vector<std::string> more) {
  std::vector<std::string> a = kMov;
  a.insert(a.end(), more.begin(), more.end());
  return a;
}

TEST(CliPictureLabels, EveryOutputKeepsTheSourcesDisplayAspect) {
  if (!test::programOnPath("ffmpeg") || !test::programOnPath("ffprobe"))
    GTEST_SKIP() << "ffmpeg is not installed";
  runCases({
      {"DV-AVI re-encoded with dvsd",
       &Sources::ntsc169,
       {"--compressor", "dvsd"},
       "ntsc169.avi",
       "16:9",
       "",
       1},
      {"FFV1 AVI", &Sources::ntsc169, {"--compressor", "FFV1"}, "ntsc169.avi", "16:9", "", -1},
      {"full frames", &Sources::ntsc169, {"--compressor", "full"}, "ntsc169.avi", "16:9", "", -1},
      {"PAL MJPG", &Sources::pal169, {"--compressor", "MJPG"}, "pal169.avi", "16:9", "", -1},
      {"4:3 HuffYUV says 4:3",
       &Sources::ntsc43,
       {"--compressor", "HFYU"},
       "ntsc43.avi",
       "4:3",
       "",
       -1},
      {"DVCPRO50 movie", &Sources::ntsc169, movWith({"--compressor", "dv50"}), "ntsc169.mov",
       "16:9", "bt", 1},
      {"PAL ProRes movie", &Sources::pal169, movWith({"--compressor", "apcn"}), "pal169.mov",
       "16:9", "bt", -1},
      {"uncompressed movie", &Sources::ntsc169, movWith({"--compressor", "raw"}), "ntsc169.mov",
       "16:9", "bt", -1},
      {"4:3 H.264 movie", &Sources::ntsc43, movWith({"--compressor", "avc1"}), "ntsc43.mov", "4:3",
       "bt", -1},
      {"squeezed to a letterbox: 4:3", &Sources::ntsc169,
       movWith({"--set", "letterboxSqueeze=1", "--compressor", "mjpa"}), "ntsc169.mov", "4:3", "bt",
       -1},
  });
}

TEST(CliPictureLabels, FramesMadeProgressiveAreLabelledProgressive) {
  if (!test::programOnPath("ffmpeg") || !test::programOnPath("ffprobe"))
    GTEST_SKIP() << "ffmpeg is not installed";
  const std::vector<std::string> deinterlace{"--set", "deinterlace=1"};
  auto with = [](std::vector<std::string> a, std::vector<std::string> b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  runCases({
      {"deinterlaced DV movie", &Sources::ntsc169, movWith(deinterlace), "ntsc169.mov", "16:9",
       "progressive", 0},
      {"deinterlaced ProRes movie", &Sources::pal169,
       movWith(with(deinterlace, {"--compressor", "apcn"})), "pal169.mov", "16:9", "progressive",
       -1},
      {"24P DV movie", &Sources::ntsc169, movWith({"--set", "remove32=1"}), "ntsc169.mov", "16:9",
       "progressive", 0},
      {"film motion stays interlaced", &Sources::ntsc169, movWith({"--set", "filmMotion24=1"}),
       "ntsc169.mov", "16:9", "bt", 1},
      {"DV-AVI deinterlaced with dvsd", &Sources::ntsc169,
       with(deinterlace, {"--compressor", "dvsd"}), "ntsc169.avi", "16:9", "", 0},
      {"ProRes source into DV-AVI", &Sources::prores169, deinterlace, "prores169.avi", "16:9", "",
       0},
      {"DVCPRO50 source into DV-AVI", &Sources::dv50169, deinterlace, "dv50.avi", "16:9", "", 0},
      {"MPEG-2 source into DV-AVI", &Sources::mpeg169, deinterlace, "m169.avi", "16:9", "", 0},
      // Re-encoded (the red boost changes every picture), 720p frames stay progressive.
      {"DVCPRO HD 720p movie", &Sources::hd720, movWith({"--set", "redBoost=1"}), "hd720.mov",
       "16:9", "progressive", 0},
      {"MPEG-2 source into a DVCPRO50 movie", &Sources::mpeg169,
       movWith(with(deinterlace, {"--compressor", "dv50"})), "m169.mov", "16:9", "progressive", 0},
  });
}

// Outputs read back as what they say: a 16:9 FFV1 AVI (labelled by its properties header only)
// and a deinterlaced DV-AVI (labelled by its frames) stay 16:9 and progressive when converted
// again with nothing done to them.
TEST(CliPictureLabels, OutputsConvertedAgainKeepTheirLabels) {
  if (!test::programOnPath("ffmpeg") || !test::programOnPath("ffprobe"))
    GTEST_SKIP() << "ffmpeg is not installed";
  TempDir dir;
  const Sources sources = makeSources(dir);
  ASSERT_FALSE(sources.ntsc169.empty());
  struct Step {
    const char* what;
    std::vector<std::string> first, second;
    const char* firstName;
    const char* secondName;
    const char* fieldOrder;
  };
  const Step steps[] = {
      {"FFV1 into ProRes",
       {"--compressor", "FFV1"},
       movWith({"--compressor", "apcn"}),
       "ntsc169.avi",
       "ntsc169.mov",
       "bt"},
      {"deinterlaced DV into a movie",
       {"--set", "deinterlace=1"},
       kMov,
       "ntsc169.avi",
       "ntsc169.mov",
       "progressive"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    TempDir first, second;
    std::vector<std::string> args{"--quiet", "--output-folder", first.file("")};
    args.insert(args.end(), s.first.begin(), s.first.end());
    args.push_back(sources.ntsc169);
    ASSERT_EQ(runCli(args, first).exitCode, 0);
    args = {"--quiet", "--output-folder", second.file("")};
    args.insert(args.end(), s.second.begin(), s.second.end());
    args.push_back(first.file(s.firstName));
    const test::CliResult r = runCli(args, second);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto video = probeVideo(second.file(s.secondName));
    ASSERT_FALSE(video.empty());
    EXPECT_EQ(video.at("display_aspect_ratio"), "16:9");
    EXPECT_EQ(video.at("field_order"), s.fieldOrder);
  }
}

}  // namespace
}  // namespace kelvo
