// The MPEG-2 path's work files: names of their own, never a file that was there, gone with
// the job.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "containers/mpeg2/mpeg2_work_file.h"
#include "tests/support/temp_dir.h"

namespace kelvo::test {
namespace {

namespace fs = std::filesystem;

TEST(Mpeg2WorkFile, NamesAreTheProcesssOwnAndNeverTakeAnExistingFile) {
  TempDir dir;
  const std::string folder = dir.path().string() + "/";
  const std::string stem = "temp-" + std::to_string(::getpid()) + "-";
  std::string kept;
  {
    Mpeg2WorkFile a;
    ASSERT_EQ(a.create(folder, "temp", ".mp2"), 0);
    const std::string name = fs::path(a.path()).filename().string();
    ASSERT_EQ(name.rfind(stem, 0), 0u) << name;
    ASSERT_EQ(name.substr(name.size() - 4), ".mp2");
    EXPECT_EQ(fs::file_size(a.path()), 0u);
    const unsigned n = static_cast<unsigned>(std::stoul(name.substr(stem.size())));
    // Files of the next names are there already (an earlier process with the same id).
    for (unsigned k = n + 1; k <= n + 3; ++k)
      writeFile(folder + stem + std::to_string(k) + ".mp2", "old");
    Mpeg2WorkFile b;
    ASSERT_EQ(b.create(folder, "temp", ".mp2"), 0);
    EXPECT_NE(b.path(), a.path());
    for (unsigned k = n + 1; k <= n + 3; ++k) {
      EXPECT_NE(b.path(), folder + stem + std::to_string(k) + ".mp2");
      EXPECT_EQ(readFile(folder + stem + std::to_string(k) + ".mp2"), "old");
    }
    // A move hands the file on; the moved-from object removes nothing.
    Mpeg2WorkFile c(std::move(b));
    EXPECT_TRUE(b.path().empty());
    kept = c.path();
    EXPECT_TRUE(fs::exists(kept));
    Mpeg2WorkFile d;
    ASSERT_EQ(d.create(folder, "temp", ".aiff"), 0);
    EXPECT_EQ(d.path().substr(d.path().size() - 5), ".aiff");
    const std::string dPath = d.path();
    d.remove();
    EXPECT_FALSE(fs::exists(dPath));
    EXPECT_TRUE(fs::exists(a.path()));
  }
  EXPECT_FALSE(fs::exists(kept));  // gone when the job's objects go
  Mpeg2WorkFile none;
  EXPECT_NE(none.create(folder + "missing/", "temp", ".mp2"), 0);
  EXPECT_TRUE(none.path().empty());
}

}  // namespace
}  // namespace kelvo::test
