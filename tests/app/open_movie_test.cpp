#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "app/engine.h"
#include "app/job_control.h"
#include "app/job_texts.h"
#include "containers/avi/avi_reader.h"
#include "core/messages.h"
#include "tests/support/avi_bytes.h"
#include "tests/support/samples.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

using test::AviSpec;
using test::TempDir;
using test::writeFile;

struct OpenMovieTest : ::testing::Test {
  TempDir dir;
  RecordingSink sink;
  CQuickTime engine;
  int whitened = 0;

  void SetUp() override {
    installMessageSink(&sink);
    engine.hooks().clearWindowToWhite = [this] { ++whitened; };
  }
  void TearDown() override { installMessageSink(nullptr); }

  std::string aviFile(const std::string& name, AviSpec desc) {
    desc.frames = {test::patternBytes(desc.imageSize, 1), test::patternBytes(desc.imageSize, 2)};
    const std::string path = dir.file(name);
    writeFile(path, test::buildAvi(desc));
    return path;
  }
  std::string onlyMessage() const {
    EXPECT_EQ(sink.entries.size(), 1u);
    return sink.entries.empty() ? "" : sink.entries[0].text;
  }
};

TEST_F(OpenMovieTest, DvAviIsCheckedByTheReaderAndMarkedForTheToolbox) {
  const std::string path = aviFile("clip.AVI", AviSpec{});
  ASSERT_EQ(engine.openMovie(path), 1);
  EXPECT_TRUE(sink.entries.empty());
  EXPECT_EQ(engine.source().sourceIsAvi, 1);
  EXPECT_EQ(engine.source().sourceViaQuickTime, 1);
  EXPECT_EQ(engine.source().sourceExternalDecode, 0);
  EXPECT_EQ(engine.job().roundedFrameRate, 30);  // 30000/1001 rounded
  EXPECT_FALSE(engine.records().avi.isOpen());
  EXPECT_EQ(engine.getMoviePath(), path);
  EXPECT_EQ(engine.sourceDirectory(), dir.path().string() + "/");
  EXPECT_EQ(engine.getMovieFileName(), "clip.AVI");
  EXPECT_TRUE(engine.movieOpen());
  // A "\\" is an ordinary character of the name.
  const std::string odd = aviFile("take\\1.avi", AviSpec{});
  ASSERT_EQ(engine.openMovie(odd), 1);
  EXPECT_EQ(engine.getMovieFileName(), "take\\1.avi");
  EXPECT_EQ(engine.sourceDirectory(), dir.path().string() + "/");
}

TEST_F(OpenMovieTest, UncompressedAviIsDecodedOutsideTheToolbox) {
  AviSpec desc;
  desc.handler = "DIB ";
  desc.compression = "";
  desc.width = 64;
  desc.height = 48;
  desc.imageSize = 64 * 48 * 3;
  desc.rate = 25;
  desc.scale = 1;
  ASSERT_EQ(engine.openMovie(aviFile("rgb.avi", desc)), 1);
  EXPECT_EQ(engine.source().sourceIsAvi, 1);
  EXPECT_EQ(engine.source().sourceExternalDecode, 1);
  EXPECT_EQ(engine.source().sourceViaQuickTime, 0);
  EXPECT_EQ(engine.source().sourceIsUncompressedAvi, 1);
  EXPECT_EQ(engine.job().roundedFrameRate, 25);
}

TEST_F(OpenMovieTest, Type1DvAviIsRefusedWithANotice) {
  AviSpec desc;
  desc.videoType = "iavs";
  desc.audioStream = false;
  const std::string path = aviFile("t1.avi", desc);
  EXPECT_EQ(engine.openMovie(path), 0);
  // The refusal, then a notice of ours naming the command that converts the file.
  ASSERT_EQ(sink.entries.size(), 2u);
  EXPECT_EQ(sink.entries[0].text, std::string(kTextType1Avi) + "\nPress OK to continue.");
  EXPECT_EQ(sink.entries[1].text, "Convert it to a Type 2 DV-AVI with: kelvo-cli --to-type2 " +
                                      path + "\nPress OK to continue.");
  EXPECT_FALSE(sink.entries[0].isError);
  EXPECT_FALSE(sink.entries[1].isError);
  EXPECT_EQ(engine.source().sourceIsType1Avi, 1);
  EXPECT_EQ(engine.job().jobFailed, 0);
  EXPECT_FALSE(engine.records().avi.isOpen());
}

// Opens that fail with an error, the path cleared and the window painted white.
struct FailCase {
  const char* label;
  std::function<std::string(OpenMovieTest&)> make;  // the path to open
  std::function<std::string(const std::string&)> message;
  const char* sample = nullptr;  // the shared sample the case opens, if any
};

struct OpenMovieFails : OpenMovieTest, ::testing::WithParamInterface<FailCase> {};

TEST_P(OpenMovieFails, ShowsTheErrorAndLeavesNoMovieOpen) {
  if (GetParam().sample != nullptr) KELVO_SKIP_WITHOUT_SAMPLE(GetParam().sample);
  const std::string path = GetParam().make(*this);
  EXPECT_EQ(engine.openMovie(path), 0);
  EXPECT_EQ(onlyMessage(), GetParam().message(path));
  EXPECT_TRUE(sink.entries[0].isError);
  EXPECT_EQ(engine.job().jobFailed, 1);
  EXPECT_EQ(engine.getMoviePath(), "");
  EXPECT_FALSE(engine.movieOpen());
  EXPECT_EQ(whitened, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OpenMovieFails,
    ::testing::Values(
        FailCase{"missing_avi", [](OpenMovieTest& t) { return t.dir.file("gone.avi"); },
                 [](const std::string&) { return std::string(aviErrorMessage(kAviCannotOpen)); }},
        FailCase{"not_riff_avi",
                 [](OpenMovieTest& t) {
                   writeFile(t.dir.file("junk.avi"), "this is not a RIFF file at all");
                   return t.dir.file("junk.avi");
                 },
                 [](const std::string&) { return std::string(aviErrorMessage(kAviFormatError)); }},
        FailCase{
            "rgba_avi",
            [](OpenMovieTest& t) {
              AviSpec desc;
              desc.handler = "DIB ";
              desc.compression = "";
              desc.bitCount = 32;
              desc.width = desc.height = 8;
              desc.imageSize = 8 * 8 * 4;
              return t.aviFile("rgba.avi", desc);
            },
            [](const std::string&) { return std::string(aviErrorMessage(kAviAlphaNotSupported)); }},
        FailCase{"unreadable", [](OpenMovieTest& t) { return t.dir.file("gone.mov"); },
                 [](const std::string& p) { return formatText(kTextCouldNotOpenFormat, p); }},
        FailCase{"welcome", [](OpenMovieTest& t) { return t.dir.file("welcome.jpg"); },
                 [](const std::string&) { return std::string(kTextWelcomeMissing); }},
        FailCase{"mxf",
                 [](OpenMovieTest& t) {
                   writeFile(t.dir.file("clip.MXF"), std::string(64, '\0'));
                   return t.dir.file("clip.MXF");
                 },
                 [](const std::string& p) {
                   return "MXF file holds no clip-wrapped DV-DIF or AES3 essence: " + p;
                 }},
        FailCase{"other_taken_as_mpeg2",
                 [](OpenMovieTest& t) {
                   writeFile(t.dir.file("odd.mov"), "readable, but no movie atoms here");
                   return t.dir.file("odd.mov");
                 },
                 [](const std::string&) {
                   return std::string("Cannot open odd.mov: no MPEG-2 video sequence was found");
                 }}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(OpenMovieTest, EmptyPathIsAnError) {
  EXPECT_EQ(engine.openMovie(""), 0);
  EXPECT_EQ(onlyMessage(), kTextEmptyPath);
  EXPECT_EQ(engine.job().jobFailed, 1);
}

TEST_F(OpenMovieTest, WithTheBatchWindowShownAPathIsCollectedInsteadOfOpened) {
  int refreshed = 0;
  engine.hooks().batchWindowShown = [] { return true; };
  engine.hooks().batchListChanged = [&] { ++refreshed; };
  EXPECT_EQ(engine.openMovie("/nowhere/a.avi"), 1);
  EXPECT_EQ(engine.openMovie("/nowhere/b.mov"), 1);
  EXPECT_EQ(engine.batchList(), "/nowhere/a.avi\r\n/nowhere/b.mov\r\n");
  EXPECT_EQ(refreshed, 2);
  EXPECT_TRUE(sink.entries.empty());
  EXPECT_FALSE(engine.movieOpen());
}

TEST_F(OpenMovieTest, UncompressedSourceWithYuvProcessingIsRefusedInABatch) {
  AviSpec desc;
  desc.handler = "DIB ";
  desc.compression = "";
  desc.width = 16;
  desc.height = 16;
  desc.imageSize = 16 * 16 * 3;
  const std::string path = aviFile("rgb.avi", desc);
  engine.options().yuvProcessing = 1;
  engine.batchList() = path + "\r\n";
  engine.job().batchMode = 1;
  runJob(engine);
  ASSERT_EQ(sink.entries.size(), 2u);
  EXPECT_EQ(sink.entries[0].text, std::string(kTextYuvUncompressed) + "\nPress OK to continue.");
  EXPECT_TRUE(sink.entries[0].dropped);
  EXPECT_EQ(sink.entries[1].text, kTextBatchEmpty);
  EXPECT_FALSE(std::filesystem::exists(dir.file("newmovie.avi")));
}

// An unsaved result is not processed again: the engine refuses it before any mode runs.
TEST_F(OpenMovieTest, AnUnsavedResultIsNotConvertedAgain) {
  const std::string made = aviFile("newmovie.avi", AviSpec{});
  ASSERT_EQ(engine.openMovie(made), 1);
  const std::string bytes = test::readFile(made);
  EXPECT_EQ(engine.convertAviToAvi(), 0);
  EXPECT_EQ(onlyMessage(), kTextNewmovieMustBeRenamed);
  EXPECT_EQ(test::readFile(made), bytes);
}

TEST(EngineSlots, PascalStringsRoundTrip) {
  CQuickTime engine;
  char text[300] = "clip.avi";
  engine.cToPascal(text);
  EXPECT_EQ(static_cast<unsigned char>(text[0]), 8);
  EXPECT_EQ(std::string(text + 1, 8), "clip.avi");
  engine.pascalToC(text);
  EXPECT_STREQ(text, "clip.avi");
}

}  // namespace
}  // namespace kelvo

namespace kelvo {
namespace {

TEST_F(OpenMovieTest, SaveAsMovesTheMovieAndAddsTheExtension) {
  const std::string made = aviFile("newmovie.avi", AviSpec{});
  ASSERT_EQ(engine.openMovie(made), 1);
  ASSERT_EQ(engine.saveMovieAs(dir.file("take1")), 1);
  EXPECT_TRUE(std::filesystem::exists(dir.file("take1.avi")));
  EXPECT_FALSE(std::filesystem::exists(made));
  EXPECT_EQ(engine.getMoviePath(), dir.file("take1.avi"));
  // Another spelling of the same file is not a different name: the movie stays.
  const std::string bytes = test::readFile(dir.file("take1.avi"));
  ASSERT_EQ(engine.saveMovieAs(dir.path().string() + "/./take1.avi"), 1);
  EXPECT_EQ(test::readFile(dir.file("take1.avi")), bytes);
  EXPECT_TRUE(sink.entries.empty());
}

}  // namespace
}  // namespace kelvo

namespace kelvo {
namespace {

// Save As replaces a file at the new name in one move, never by deleting it first: when the move
// cannot be made, the file at the new name is still there and the movie stays under its old one.
TEST_F(OpenMovieTest, SaveAsReplacesAFileAtTheNewNameOrLeavesIt) {
  const std::string made = aviFile("newmovie.avi", AviSpec{});
  const std::string bytes = test::readFile(made);
  test::writeFile(dir.file("take1.avi"), "an older take");
  ASSERT_EQ(engine.openMovie(made), 1);
  ASSERT_EQ(engine.saveMovieAs(dir.file("take1.avi")), 1);
  EXPECT_TRUE(test::readFile(dir.file("take1.avi")) == bytes);
  EXPECT_FALSE(std::filesystem::exists(made));

  // A move of the unsaved result to another file system is not made (it is moved, not copied).
  const std::string remade = aviFile("newmovie.avi", AviSpec{});
  ASSERT_EQ(engine.openMovie(remade), 1);
  char shm[] = "/dev/shm/kelvo-saveas-XXXXXX";
  if (::mkdtemp(shm) == nullptr) GTEST_SKIP() << "no /dev/shm for a second file system";
  struct stat here {
  }, there{};
  if (::stat(dir.path().c_str(), &here) != 0 || ::stat(shm, &there) != 0 ||
      here.st_dev == there.st_dev) {
    std::filesystem::remove_all(shm);
    GTEST_SKIP() << "/dev/shm is not a second file system";
  }
  const std::string other = std::string(shm) + "/take2.avi";
  test::writeFile(other, "an older take");
  sink.entries.clear();
  EXPECT_EQ(engine.saveMovieAs(other), 0);
  EXPECT_EQ(test::readFile(other), "an older take");
  EXPECT_TRUE(test::readFile(remade) == bytes);
  EXPECT_EQ(engine.getMoviePath(), remade);
  ASSERT_FALSE(sink.entries.empty());
  EXPECT_EQ(sink.entries[0].text.rfind("Could not rename", 0), 0u);
  std::filesystem::remove_all(shm);
}

}  // namespace
}  // namespace kelvo

namespace kelvo {
namespace {

// Save As moves only the job's unsaved result; the user's own movie stays where it is and the
// new name gets a copy of it, also over a file already there.
TEST_F(OpenMovieTest, SaveAsCopiesTheUsersMovieAndMovesOnlyTheUnsavedResult) {
  struct Case {
    const char* opened;
    const char* chosen;
    const char* saved;
    bool takenAway;        // the opened file is gone afterwards
    const char* existing;  // what the new name held before, nullptr for nothing
  };
  const Case cases[] = {
      {"clip.avi", "take1", "take1.avi", false, nullptr},
      {"clip.avi", "take2.avi", "take2.avi", false, "an older take"},
      {"NEWclip.avi", "take3.AVI", "take3.AVI", false, nullptr},  // a batch's renamed output
      {"newmovie.avi", "take4", "take4.avi", true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.opened) + " saved as " + c.chosen);
    const std::string opened = aviFile(c.opened, AviSpec{});
    const std::string bytes = test::readFile(opened);
    const std::string saved = dir.file(c.saved);
    if (c.existing != nullptr) writeFile(saved, c.existing);
    ASSERT_EQ(engine.openMovie(opened), 1);
    ASSERT_EQ(engine.saveMovieAs(dir.file(c.chosen)), 1);
    EXPECT_TRUE(sink.entries.empty());
    EXPECT_TRUE(test::readFile(saved) == bytes) << "the new name holds the movie";
    EXPECT_EQ(engine.getMoviePath(), saved);
    if (c.takenAway) {
      EXPECT_FALSE(std::filesystem::exists(opened));
    } else {
      EXPECT_TRUE(test::readFile(opened) == bytes) << "the user's file is where it was, unchanged";
    }
    engine.closeMovie();
    std::filesystem::remove(saved);
    std::filesystem::remove(opened);
  }
  // Only the movies are left: no work file of a copy stays behind.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// A copy that cannot be made leaves the user's file as it was, open under its name, and nothing
// at the new name.
TEST_F(OpenMovieTest, ACopyThatCannotBeMadeLeavesTheMovieOpenWhereItWas) {
  const std::string opened = aviFile("clip.avi", AviSpec{});
  const std::string bytes = test::readFile(opened);
  const std::string target = dir.file("no such folder/take1.avi");
  ASSERT_EQ(engine.openMovie(opened), 1);
  EXPECT_EQ(engine.saveMovieAs(target), 0);
  EXPECT_EQ(onlyMessage(),
            formatText(kTextCopyFailedFormat, opened, target, std::strerror(ENOENT)));
  EXPECT_TRUE(test::readFile(opened) == bytes);
  EXPECT_EQ(engine.getMoviePath(), opened);
  EXPECT_TRUE(engine.movieOpen());
  EXPECT_FALSE(std::filesystem::exists(target));
}

}  // namespace
}  // namespace kelvo
