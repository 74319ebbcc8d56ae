// The frame pipeline sizes its decode threads and encode workers by the processors the process
// may run on; the output must not depend on them. A DV job (with dropped frames, deinterlaced)
// run with this thread bound to one processor gives the same frames and sound as one run with
// every processor the test may use.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

#include "modes/convert_avi.h"
#include "tests/modes/modes_fixtures.h"
#include "tests/support/avi_bytes.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

#if defined(__linux__)
// What a deinterlacing job makes of src: the pictures as ffmpeg decodes them (the DV frames'
// own recording date may tick between two runs) and the sound as our reader finds it.
struct JobResult {
  std::string pictures;
  std::vector<uint8_t> audio;
};

JobResult convertDeinterlaced(const std::string& src, const std::string& folder) {
  test::ModeJob job(src, folder);
  job.options.deinterlace = 1;
  EXPECT_EQ(convertAviToAvi(job.ctx), 1) << job.messages();
  return {test::ffmpegPictures(job.ctx.outputPath),
          test::readAviContents(job.ctx.outputPath).audio};
}

TEST(ConvertAviThreads, OneProcessorGivesTheSameOutputAsMany) {
  if (!test::haveFfmpeg()) GTEST_SKIP() << "ffmpeg/ffprobe not installed";
  cpu_set_t all;
  CPU_ZERO(&all);
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  if (CPU_COUNT(&all) < 2) GTEST_SKIP() << "only one processor to run on";

  test::TempDir dir;
  const std::string made = dir.file("ntsc.avi");
  ASSERT_TRUE(test::makeDvAvi(made, 0.5));
  const test::AviContents in = test::readAviContents(made);
  ASSERT_GE(in.frames.size(), 12u);
  // The sound in pieces of 6400 bytes before the frames (a frame's worth at 48 kHz).
  test::AviSpec desc;
  const size_t piece = 6400;
  for (size_t i = 0; i < in.frames.size(); ++i) {
    desc.frames.emplace_back(i == 5 ? std::string()
                                    : std::string(in.frames[i].begin(), in.frames[i].end()));
    const size_t at = i * piece;
    desc.audio.emplace_back(at + piece <= in.audio.size()
                                ? std::string(in.audio.begin() + at, in.audio.begin() + at + piece)
                                : std::string());
  }

  test::TempDir manyDir, oneDir;
  const std::string many = manyDir.file("clip.avi"), one = oneDir.file("clip.avi");
  test::writeFile(many, test::buildAvi(desc));
  test::writeFile(one, test::buildAvi(desc));
  const JobResult fromMany = convertDeinterlaced(many, manyDir.path().string());

  int first = 0;
  while (!CPU_ISSET(first, &all)) ++first;
  cpu_set_t single;
  CPU_ZERO(&single);
  CPU_SET(first, &single);
  ASSERT_EQ(sched_setaffinity(0, sizeof single, &single), 0);
  const JobResult fromOne = convertDeinterlaced(one, oneDir.path().string());
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);

  ASSERT_EQ(fromMany.pictures.size(), in.frames.size() * 720 * 480 * 3);
  EXPECT_TRUE(fromOne.pictures == fromMany.pictures);
  ASSERT_FALSE(fromMany.audio.empty());
  EXPECT_TRUE(fromOne.audio == fromMany.audio);
}
#endif

}  // namespace
}  // namespace kelvo
