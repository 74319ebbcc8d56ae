// The shared sample media (real camera and encoder files) that some tests read. They are not part
// of the repository: the folder is taken from $KELVO_SAMPLES_DIR at run time, else the build's
// default (`../shared/samples` beside the source tree). A test whose sample is absent skips, so
// a clone on its own passes.
#pragma once

#include <string>

namespace kelvo::test {

// The samples folder: $KELVO_SAMPLES_DIR when set and not empty, else the build's default.
std::string samplesDir();
// The path of sample `name` in that folder, whether or not the file is there.
std::string samplePath(const std::string& name);
// Empty when sample `name` is a readable file; else one line naming the file, the folder looked
// in and the variable that points there, for a skip.
std::string missingSample(const std::string& name);

}  // namespace kelvo::test

// Skips the current test when sample `name` is absent, with missingSample's line. In a
// SetUpTestSuite it skips the whole suite.
#define KELVO_SKIP_WITHOUT_SAMPLE(name)                                    \
  do {                                                                     \
    const std::string kelvo_missing_ = ::kelvo::test::missingSample(name); \
    if (!kelvo_missing_.empty()) GTEST_SKIP() << kelvo_missing_;           \
  } while (0)
