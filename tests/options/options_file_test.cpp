#include "options/options_file.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

const std::string kHeader(kOptionsFileHeader);
const std::string kDefaultLine2 =
    "0 0 0 0 0 0 50 0 0 3 0 7 0 4 0 1 0 0 0 0 0 0 0 0 0 0 0 0 1 0 0 1440 1080 \n";

ProcessingOptions loaded(const std::string& path) {
  ProcessingOptions opts;
  EXPECT_TRUE(readOptionsFile(path, opts));
  return opts;
}

TEST(OptionsFile, DefaultsAreWrittenAsThreeLinesWithTrailingBlankAndEmptyFolderLine) {
  EXPECT_EQ(formatOptionsText(ProcessingOptions{}), kHeader + kDefaultLine2 + "\n");
}

TEST(OptionsFile, MissingFileKeepsTheDefaultsAndReportsNotOpen) {
  TempDir dir;
  ProcessingOptions opts;
  OptionsFile file;
  EXPECT_FALSE(file.load(dir.file("Kelvo.cfg"), opts));
  EXPECT_FALSE(file.isOpen());
  EXPECT_EQ(opts.motionSensitivity, 50);
  EXPECT_EQ(opts.grainAmount, 4);
  EXPECT_EQ(opts.redBoostAmount, 7);
  EXPECT_EQ(opts.blurAmount, 1);
  EXPECT_EQ(opts.output23976, 1);
  EXPECT_EQ(opts.resizeWidth, 1440);
  EXPECT_EQ(opts.resizeHeight, 1080);
  EXPECT_EQ(opts.resizeEnabled, 0);
  // Saving without an open file writes nothing.
  EXPECT_FALSE(file.save(opts));
  EXPECT_FALSE(std::filesystem::exists(dir.file("Kelvo.cfg")));
}

TEST(OptionsFile, EveryFieldAndTheFolderSurviveASaveAndALoad) {
  TempDir dir;
  ProcessingOptions saved;
  int v = 2;
  for (const OptionField& field : kOptionFields) {
    saved.*field.member = v % 2 ? -v : v;  // distinct values, some negative
    ++v;
  }
  saved.setOutputFolder("/media/out folder");
  OptionsFile file;
  ASSERT_TRUE(file.saveFromGuide(dir.file("Kelvo.cfg"), saved));

  ProcessingOptions back;
  OptionsFile reader;
  ASSERT_TRUE(reader.load(dir.file("Kelvo.cfg"), back));
  for (const OptionField& field : kOptionFields) {
    EXPECT_EQ(back.*field.member, saved.*field.member) << field.name;
  }
  EXPECT_EQ(back.outputFolderText(), "/media/out folder");
}

TEST(OptionsFile, GuideSaveFailsWhenTheFolderIsMissing) {
  TempDir dir;
  OptionsFile file;
  EXPECT_FALSE(file.saveFromGuide(dir.file("Quorvid/Kelvo.cfg"), ProcessingOptions{}));
  EXPECT_FALSE(file.isOpen());
}

// What a hand-made or older file gives when loaded.
struct LoadCase {
  const char* label;
  std::string text;
  int32_t motionSensitivity;  // field 6
  int32_t grainAmount;        // field 13
  int32_t resizeHeight;       // field 32, the last
  std::string folder;
};

class OptionsFileLoad : public ::testing::TestWithParam<LoadCase> {};

TEST_P(OptionsFileLoad, ReadsWhatItCanAndKeepsTheRest) {
  const LoadCase& c = GetParam();
  TempDir dir;
  writeFile(dir.file("Kelvo.cfg"), c.text);
  const ProcessingOptions opts = loaded(dir.file("Kelvo.cfg"));
  EXPECT_EQ(opts.motionSensitivity, c.motionSensitivity);
  EXPECT_EQ(opts.grainAmount, c.grainAmount);
  EXPECT_EQ(opts.resizeHeight, c.resizeHeight);
  EXPECT_EQ(opts.outputFolderText(), c.folder);
}

const std::string kLong300(300, 'f');

INSTANTIATE_TEST_SUITE_P(
    Cases, OptionsFileLoad,
    ::testing::Values(
        LoadCase{"full",
                 kHeader + "0 0 0 0 0 0 70 0 0 3 0 7 0 9 0 1 0 0 0 0 0 0 0 0 0 0 0 0 1 0 0 "
                           "720 480 \n/out\n",
                 70, 9, 480, "/out"},
        LoadCase{"crlf",
                 kHeader + "0 0 0 0 0 0 70 0 0 3 0 7 0 9 0 1 0 0 0 0 0 0 0 0 0 0 0 0 1 0 "
                           "0 720 480 \r\n/out\r\n",
                 70, 9, 480, "/out"},
        // An older file with fewer numbers: the trailing fields keep their defaults and the
        // folder still comes from line 3.
        LoadCase{"short", kHeader + "0 0 0 0 0 0 70 \n/old\n", 70, 4, 1080, "/old"},
        // Parsing stops at the first token that is no number; the folder is the rest of line 2.
        LoadCase{"garbage", kHeader + "0 0 0 0 0 0 70 x 5 6\n/ignored\n", 70, 4, 1080, "x 5 6"},
        LoadCase{"empty line 2", kHeader + "\n/f\n", 50, 4, 1080, "/f"},
        // Only 255 characters are read, and the last of them is dropped as if it were the
        // line end.
        LoadCase{"long folder", kHeader + kDefaultLine2 + kLong300 + "\n", 50, 4, 1080,
                 std::string(254, 'f')},
        LoadCase{"no folder line", kHeader + kDefaultLine2, 50, 4, 1080, ""},
        LoadCase{"header only", kHeader, 50, 4, 1080, ""}),
    [](const auto& info) {
      std::string name = info.param.label;
      for (char& ch : name) {
        if (ch == ' ') ch = '_';
      }
      return name;
    });

TEST(OptionsFile, ShorterSaveLeavesAStaleTailThatLoadingIgnores) {
  TempDir dir;
  const std::string path = dir.file("Kelvo.cfg");
  ProcessingOptions opts;
  opts.setOutputFolder("/a/very/long/output/folder/name");
  OptionsFile file;
  ASSERT_TRUE(file.saveFromGuide(path, opts));
  const std::string longText = readFile(path);

  opts.setOutputFolder("/b");
  opts.motionSensitivity = 7;  // one digit fewer on line 2 as well
  ASSERT_TRUE(file.save(opts));
  const std::string bytes = readFile(path);
  const std::string fresh = formatOptionsText(opts);
  ASSERT_EQ(bytes.size(), longText.size());  // rewritten in place, not truncated
  EXPECT_EQ(bytes.substr(0, fresh.size()), fresh);
  EXPECT_EQ(bytes.substr(fresh.size()), longText.substr(fresh.size()));

  const ProcessingOptions back = loaded(path);
  EXPECT_EQ(back.outputFolderText(), "/b");
  EXPECT_EQ(back.motionSensitivity, 7);

  // An empty folder after a long one: line 3 is empty, and the stale bytes behind it are not
  // taken for the folder.
  opts.setOutputFolder("");
  ASSERT_TRUE(file.save(opts));
  EXPECT_EQ(loaded(path).outputFolderText(), "");
}

TEST(OptionsFile, ReadingForTheCommandLineNeverWritesTheFile) {
  TempDir dir;
  const std::string path = dir.file("Kelvo.cfg");
  const std::string text = kHeader + "1 \n/x\n";
  writeFile(path, text);
  std::filesystem::permissions(path, std::filesystem::perms::owner_read);
  ProcessingOptions opts;
  EXPECT_TRUE(readOptionsFile(path, opts));
  EXPECT_EQ(opts.letterboxCrop, 1);
  EXPECT_EQ(readFile(path), text);
}

// Only a regular file is an options file: a folder opens on this system and reads as nothing,
// so it was taken for an empty file. (A FIFO and /dev/zero, which would block or never end, are
// run through kelvo-cli in tests/cli, where a stuck read cannot stop the test program.)
TEST(OptionsFile, AFolderIsNoOptionsFile) {
  TempDir dir;
  const std::string folder = dir.file("Kelvo.cfg");
  std::filesystem::create_directory(folder);
  ProcessingOptions opts;
  opts.letterboxCrop = 5;
  EXPECT_FALSE(readOptionsFile(folder, opts));
  OptionsFile file;
  EXPECT_FALSE(file.load(folder, opts));
  EXPECT_FALSE(file.isOpen());
  EXPECT_EQ(opts.letterboxCrop, 5);
  // A link to a regular file is read as that file.
  const std::string real = dir.file("real.cfg"), link = dir.file("link.cfg");
  writeFile(real, kHeader + "1 \n/x\n");
  std::filesystem::create_symlink(real, link);
  EXPECT_EQ(loaded(link).letterboxCrop, 1);
}

TEST(OptionsFilePath, FollowsXdgConfigHomeThenHome) {
  EXPECT_EQ(optionsFilePath("/x/cfg", "/home/u"), "/x/cfg/Quorvid/Kelvo.cfg");
  EXPECT_EQ(optionsFilePath("", "/home/u"), "/home/u/.config/Quorvid/Kelvo.cfg");
  EXPECT_EQ(optionsFilePath(nullptr, "/home/u"), "/home/u/.config/Quorvid/Kelvo.cfg");
  EXPECT_EQ(optionsFilePath(nullptr, nullptr), "");
}

}  // namespace
}  // namespace kelvo
