// MPEG-2 streams through kelvo-cli: an HDV-like transport stream deinterlaced and down-converted
// into DV-AVI and into a QuickTime movie, and a DVD-like program stream, each with every picture
// and its sound as long as the pictures. The outputs keep the source's name. A job that fails
// part way leaves no output behind.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/cli_runner.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace kelvo::test {
namespace {

std::string probe(const std::string& path, const char* stream, const char* entries) {
  const auto r = runProgram({"ffprobe", "-v", "error", "-count_frames", "-select_streams", stream,
                             "-show_entries", entries, "-of", "csv=p=0", path});
  if (!r || r->exitCode != 0) return "unreadable";
  std::string out = r->output;
  while (!out.empty() && (out.back() == '\n' || out.back() == ',')) out.pop_back();
  return out;
}

double soundSeconds(const std::string& path) {
  const auto r = runProgram({"ffmpeg", "-v", "error", "-i", path, "-map", "0:a:0", "-f", "s16le",
                             "-ac", "2", "-ar", "48000", "-"});
  return r ? static_cast<double>(r->output.size()) / 4.0 / 48000.0 : -1.0;
}

struct Case {
  const char* name;
  std::vector<std::string> make;  // ffmpeg arguments after the inputs
  const char* file;
  std::vector<std::string> options;
  const char* output;  // the output's name beside the source
  const char* video;   // codec,width,height,frames
};

TEST(Mpeg2Cli, StreamsBecomeDvWithEveryPictureAndTheirSound) {
  if (!programOnPath("ffmpeg") || !programOnPath("ffprobe")) GTEST_SKIP() << "ffmpeg is not installed";
  const std::vector<std::string> down{"--set", "deinterlace=1", "--set", "resizeEnabled=1",
                                      "--set", "resizeWidth=720", "--set", "resizeHeight=480"};
  const std::vector<std::string> hdv{"-vf", "interlace", "-c:v", "mpeg2video", "-flags",
                                     "+ildct+ilme", "-b:v", "15M", "-c:a", "mp2", "-ac", "2", "-f", "mpegts",
                                     "-streamid", "0:0x810", "-streamid", "1:0x814"};
  std::vector<std::string> hdvMovie = down;
  hdvMovie.insert(hdvMovie.end(), {"--set", "alwaysMakeQuickTime=1"});
  const Case cases[] = {
      {"hdv_to_avi", hdv, "clip.m2t", down, "clip.avi", "dvvideo,720,480,60"},
      {"hdv_to_movie", hdv, "clip.m2t", hdvMovie, "clip.mov", "dvvideo,720,480,60"},
      {"dvd_to_avi", {"-c:v", "mpeg2video", "-c:a", "ac3", "-ac", "2", "-f", "dvd"}, "VTS_01_1.VOB", {},
       "VTS_01_1.avi", "dvvideo,720,480,60"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    TempDir home;
    const bool hd = std::string(c.file).find("m2t") != std::string::npos;
    const std::string src = dir.file(c.file);
    std::vector<std::string> make{"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                  hd ? "testsrc2=size=1440x1080:rate=60000/1001"
                                     : "testsrc2=size=720x480:rate=30000/1001",
                                  "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000",
                                  "-t", "2.002"};
    make.insert(make.end(), c.make.begin(), c.make.end());
    make.push_back(src);
    const auto made = runProgram(make);
    if (!made || made->exitCode != 0) GTEST_SKIP() << "ffmpeg could not make " << c.file;
    std::vector<std::string> args{"--quiet"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(src);
    const CliResult r = runCli(args, home);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::string out = dir.file(c.output);
    ASSERT_TRUE(std::filesystem::exists(out)) << r.err;
    EXPECT_EQ(probe(out, "v:0", "stream=codec_name,width,height,nb_read_frames"), c.video);
    // The sound lasts as long as the 60 pictures, within a frame.
    EXPECT_NEAR(soundSeconds(out), 60 * 1001.0 / 30000, 1001.0 / 30000);
  }
}

// Writes of the programs started while it lives fail with EFBIG past a size, as on a disk that
// has filled up (the limit and the ignored SIGXFSZ are inherited by a child).
class ChildFileSizeLimit {
 public:
  explicit ChildFileSizeLimit(rlim_t bytes) {
    old_ = ::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit lim = saved_;
    lim.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &lim);
  }
  ~ChildFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, old_);
  }
  ChildFileSizeLimit(const ChildFileSizeLimit&) = delete;
  ChildFileSizeLimit& operator=(const ChildFileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  sighandler_t old_;
};

// A two-pass removal whose output fills the disk part way through its output pass fails: the
// source is untouched and no output is left, neither under the output's name nor as a work file.
TEST(Mpeg2Cli, AnOutputPassThatFailsLeavesNoOutputAndNoWorkFile) {
  if (!programOnPath("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  struct FailCase {
    const char* name;
    const char* file;
    std::vector<std::string> make;  // ffmpeg arguments after the inputs
    std::vector<std::string> options;
  };
  const std::vector<std::string> removal{"--set", "remove32=1", "--set", "twoPassRemoval=1"};
  std::vector<std::string> movie = removal;
  movie.insert(movie.end(), {"--set", "alwaysMakeQuickTime=1"});
  const std::vector<std::string> ts{"-c:a",   "mp2",       "-ac",     "2",         "-f",
                                    "mpegts", "-streamid", "0:0x810", "-streamid", "1:0x814"};
  const FailCase cases[] = {
      {"ts_to_avi", "clip.m2t", ts, removal},
      {"vob_to_avi", "VTS_01_1.VOB", {"-c:a", "ac3", "-ac", "2", "-f", "dvd"}, removal},
      {"ts_to_movie", "clip.m2t", ts, movie},
  };
  for (const FailCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    TempDir home;
    const std::string src = dir.file(c.file);
    std::vector<std::string> make{"ffmpeg",
                                  "-nostdin",
                                  "-v",
                                  "error",
                                  "-y",
                                  "-f",
                                  "lavfi",
                                  "-i",
                                  "testsrc2=size=720x480:rate=30000/1001",
                                  "-f",
                                  "lavfi",
                                  "-i",
                                  "sine=frequency=440:sample_rate=48000",
                                  "-t",
                                  "2.002",
                                  "-c:v",
                                  "mpeg2video",
                                  "-flags",
                                  "+ildct+ilme",
                                  "-b:v",
                                  "6M"};
    make.insert(make.end(), c.make.begin(), c.make.end());
    make.push_back(src);
    const auto made = runProgram(make);
    if (!made || made->exitCode != 0) GTEST_SKIP() << "ffmpeg could not make " << c.file;
    const auto sourceSize = std::filesystem::file_size(src);
    std::vector<std::string> args{"--quiet"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(src);
    CliResult r;
    {
      // Room for the sound's work files and the first few of the 48 DV frames.
      const ChildFileSizeLimit limit(1 << 20);
      r = runCli(args, home);
    }
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("error: "), std::string::npos) << r.err;
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
      left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{c.file}) << r.err;
    EXPECT_EQ(std::filesystem::file_size(src), sourceSize);
  }
}

}  // namespace
}  // namespace kelvo::test
