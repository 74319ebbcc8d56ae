// MXF files kelvo-cli does not take, in one batch: each gets its message, nothing crashes, and
// every later entry is still tried, down to a file cut inside its header.
#include <gtest/gtest.h>

#include <string>

#include "tests/cli/cli_runner.h"
#include "tests/support/samples.h"
#include "tests/support/temp_dir.h"

namespace kelvo::test {
namespace {

TEST(MxfSamplesCli, RefusedWithMessagesAndTheBatchGoesOn) {
  const char* names[] = {"mxflib_tests_small_wav.mxf", "filetype_fixture.mxf",
                         "exiftool_MXF.mxf"};
  for (const char* name : names) KELVO_SKIP_WITHOUT_SAMPLE(name);
  TempDir home;
  TempDir out;
  std::vector<std::string> args{"--quiet", "--output-folder", out.path().string()};
  for (const char* name : names) args.push_back(samplePath(name));
  // A file cut inside its header metadata.
  const std::string cut = home.file("0001AB.MXF");
  writeFile(cut, readFile(samplePath("exiftool_MXF.mxf")).substr(0, 100));
  args.push_back(cut);
  const CliResult r = runCli(args, home);
  EXPECT_EQ(r.exitCode, 1) << r.err;  // refused entries, no crash (a signal gives -1)
  for (const char* name : names) {
    EXPECT_NE(r.err.find(std::string("error: ") + name + ": MXF file"), std::string::npos)
        << name << "\n" << r.err;
  }
  EXPECT_NE(r.err.find("no output for " + cut), std::string::npos) << r.err;
}

}  // namespace
}  // namespace kelvo::test
