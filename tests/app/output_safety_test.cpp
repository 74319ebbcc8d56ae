// Nothing is lost or mixed up between entries, runs and files that were there before: the work
// files, the rename over an output, and the entries the batch refuses to keep that promise.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "app/job_control.h"
#include "app/work_file.h"
#include "tests/app/fake_engine.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;
using test::FakeEngine;
using test::readFile;
using test::TempDir;
using test::writeFile;

ino_t inodeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST(WorkFileName, OnlyTheBatchWorkFilePatternMatches) {
  const std::pair<const char*, bool> cases[] = {
      {"newmovie-123-1.avi", true}, {"newmovie-9-40.mov", true}, {"NEWMOVIE-1-1.AVI", true},
      {"newmovie.avi", false},      {"newmovie-12.avi", false},  {"newmovie-a-1.avi", false},
      {"newmovie--1.avi", false},   {"newmovie-1-.avi", false},  {"newmovie-1-1.avi.bak", false},
      {"newmovie-1-1.mp4", false},  {"xnewmovie-1-1.avi", false}, {"NEWclip.avi", false},
  };
  for (const auto& [name, matches] : cases) EXPECT_EQ(isWorkFileName(name), matches) << name;
}

TEST(WorkFile, IsNewEveryTimeAndNeverAFileThatExisted) {
  TempDir dir;
  const std::string folder = dir.path().string() + "/";
  int error = 0;
  const std::string first = createWorkFile(folder, true, error);
  ASSERT_FALSE(first.empty()) << error;
  const std::string name = fs::path(first).filename().string();
  EXPECT_TRUE(isWorkFileName(name)) << name;
  EXPECT_EQ(name.rfind("newmovie-" + std::to_string(::getpid()) + "-", 0), 0u) << name;
  EXPECT_EQ(fs::file_size(first), 0u);

  // The name the next number would give is taken by a file of someone else's: it is skipped,
  // and that file is neither opened for writing nor truncated.
  const std::string stem = first.substr(0, first.rfind('-') + 1);
  const unsigned n = static_cast<unsigned>(std::stoul(first.substr(stem.size())));
  const std::string taken = stem + std::to_string(n + 1) + ".mov";
  writeFile(taken, "precious");
  const std::string second = createWorkFile(folder, false, error);
  ASSERT_FALSE(second.empty()) << error;
  EXPECT_NE(second, taken);
  EXPECT_EQ(fs::path(second).extension(), ".mov");
  EXPECT_EQ(readFile(taken), "precious");

  // No folder: no file, and the reason.
  EXPECT_TRUE(createWorkFile(folder + "missing/", true, error).empty());
  EXPECT_EQ(error, ENOENT);
}

TEST(ReplaceFile, SwapsTheWholeFileInOneStepOrLeavesTheTarget) {
  TempDir dir;
  const std::string work = dir.file("work.avi"), target = dir.file("NEWclip.avi");
  writeFile(work, "new bytes");
  writeFile(target, "old output");
  // A second name for the old output shows whether its bytes were overwritten in place.
  fs::create_hard_link(target, dir.file("old-link"));
  const ino_t workInode = inodeOf(work);
  ASSERT_EQ(replaceFile(work, target), 0);
  EXPECT_EQ(readFile(target), "new bytes");
  EXPECT_EQ(inodeOf(target), workInode);
  EXPECT_FALSE(fs::exists(work));
  EXPECT_EQ(readFile(dir.file("old-link")), "old output");

  // A move that cannot be made leaves the target as it was.
  EXPECT_EQ(replaceFile(dir.file("gone.avi"), target), ENOENT);
  EXPECT_EQ(readFile(target), "new bytes");
}

TEST(MoveToFreeName, MovesOnlyWhenNothingIsThere) {
  TempDir dir;
  const std::string work = dir.file("work.avi"), target = dir.file("clip.avi");
  writeFile(work, "new bytes");
  writeFile(target, "the capture");
  EXPECT_EQ(moveToFreeName(work, target), EEXIST);
  EXPECT_EQ(readFile(target), "the capture");
  EXPECT_EQ(readFile(work), "new bytes");
  const std::string free = dir.file("NEWclip.avi");
  ASSERT_EQ(moveToFreeName(work, free), 0);
  EXPECT_EQ(readFile(free), "new bytes");
  EXPECT_FALSE(fs::exists(work));
}

// One batch in a folder of its own, and every file the folder holds afterwards.
struct SafetyCase {
  const char* label;
  std::map<std::string, std::string> before;  // files there before the batch: name -> bytes
  std::vector<std::string> entries;           // the batch list, names in the folder
  std::function<void(FakeEngine&, const std::string& dir)> setup;
  // Every file afterwards, by name relative to the folder. A work file of this process shows
  // as "<work>.avi" or "<work>.mov".
  std::map<std::string, std::string> after;
  const char* message;  // a message some entry must have shown, or ""
};

void PrintTo(const SafetyCase& c, std::ostream* os) { *os << c.label; }

// The folder's files, recursively, with work files under their placeholder name and the
// folder's own path taken out of their bytes.
std::map<std::string, std::string> filesIn(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    std::string name = fs::relative(e.path(), root).string();
    const std::string leaf = e.path().filename().string();
    if (isWorkFileName(leaf)) {
      name = name.substr(0, name.size() - leaf.size()) + "<work>" + e.path().extension().string();
    }
    std::string bytes = readFile(e.path().string());
    for (size_t at; (at = bytes.find(root.string())) != std::string::npos;)
      bytes.erase(at, root.string().size());
    files[name] = bytes;
  }
  return files;
}

struct OutputSafety : ::testing::TestWithParam<SafetyCase> {
  TempDir dir;
  RecordingSink sink;
  FakeEngine engine;
  void SetUp() override { installMessageSink(&sink); }
  void TearDown() override { installMessageSink(nullptr); }
};

TEST_P(OutputSafety, NothingIsLostOrMixedUp) {
  const SafetyCase& c = GetParam();
  const std::string root = dir.path().string();
  for (const auto& [name, bytes] : c.before) {
    fs::create_directories(fs::path(dir.file(name)).parent_path());
    writeFile(dir.file(name), bytes);
  }
  std::string list;
  for (const std::string& name : c.entries) {
    const std::string path = dir.file(name);
    fs::create_directories(fs::path(path).parent_path());
    if (!fs::exists(path)) writeFile(path, "source " + name);
    engine.sources[path] = test::dvAvi();
    list += path + "\r\n";
  }
  if (c.setup) c.setup(engine, root);
  engine.batchList() = list;
  engine.job().batchMode = 1;
  runJob(engine);

  EXPECT_EQ(filesIn(dir.path()), c.after);
  if (*c.message != '\0') {
    bool shown = false;
    for (const auto& e : sink.entries) shown = shown || e.text.find(c.message) != std::string::npos;
    EXPECT_TRUE(shown) << "no message with: " << c.message;
  }
  // Every operation wrote a work file of its own, never a fixed name or another's.
  const std::set<std::string> distinct(engine.workPaths.begin(), engine.workPaths.end());
  EXPECT_EQ(distinct.size(), engine.workPaths.size());
  for (const std::string& w : engine.workPaths)
    EXPECT_TRUE(isWorkFileName(fs::path(w).filename().string())) << w;
}

std::string at(const std::string& dir, const char* name) { return dir + "/" + name; }

// Makes the named entries MPEG-2 streams (neither via the toolbox nor externally decoded).
void asMpeg2(FakeEngine& e, const std::string& dir, std::initializer_list<const char*> names) {
  for (const char* name : names) e.sources[at(dir, name)] = test::FakeSource{};
}

// Sends the outputs into the folder "out" below the sources.
void intoOut(FakeEngine& e, const std::string& dir) {
  fs::create_directories(dir + "/out");
  e.options().userSelectsOutputFolder = 1;
  e.options().setOutputFolder(dir + "/out");
}

INSTANTIATE_TEST_SUITE_P(
    Batches, OutputSafety,
    ::testing::Values(
        SafetyCase{"each_entry_its_own_work_file",
                   {},
                   {"a.avi", "b.avi"},
                   {},
                   {{"a.avi", "source a.avi"},
                    {"b.avi", "source b.avi"},
                    {"NEWa.avi", "made from /a.avi"},
                    {"NEWb.avi", "made from /b.avi"}},
                   ""},
        SafetyCase{"an_existing_newmovie_is_never_taken_over",
                   {{"newmovie.avi", "the user's"}},
                   {"a.avi"},
                   {},
                   {{"a.avi", "source a.avi"},
                    {"newmovie.avi", "the user's"},
                    {"NEWa.avi", "made from /a.avi"}},
                   ""},
        SafetyCase{"an_older_output_is_replaced_whole",
                   {{"NEWa.avi", "old output"}},
                   {"a.avi"},
                   {},
                   {{"a.avi", "source a.avi"}, {"NEWa.avi", "made from /a.avi"}},
                   ""},
        SafetyCase{"a_failed_rename_keeps_the_older_output",
                   {{"NEWa.avi", "old output"}},
                   {"a.avi"},
                   [](FakeEngine& e, const std::string& d) { e.vanishing.insert(at(d, "a.avi")); },
                   {{"a.avi", "source a.avi"}, {"NEWa.avi", "old output"}},
                   "Could not rename"},
        SafetyCase{"a_source_waiting_in_the_batch_is_not_overwritten",
                   {},
                   {"a.avi", "NEWa.avi"},
                   {},
                   {{"a.avi", "source a.avi"},
                    {"NEWa.avi", "source NEWa.avi"},
                    {"NEWNEWa.avi", "made from /NEWa.avi"}},
                   "a source still waiting to be processed"},
        SafetyCase{"a_source_of_a_later_batch_is_not_overwritten",
                   {{"NEWa.avi", "a later batch's source"}},
                   {"a.avi"},
                   [](FakeEngine& e, const std::string& d) {
                     e.laterSources() = {at(d, "NEWa.avi")};
                   },
                   {{"a.avi", "source a.avi"}, {"NEWa.avi", "a later batch's source"}},
                   "a source still waiting to be processed"},
        SafetyCase{"a_failed_entry_leaves_no_work_file",
                   {},
                   {"a.avi", "b.avi"},
                   [](FakeEngine& e, const std::string& d) {
                     e.failingAfterWriting.insert(at(d, "a.avi"));
                   },
                   {{"a.avi", "source a.avi"},
                    {"b.avi", "source b.avi"},
                    {"NEWb.avi", "made from /b.avi"}},
                   "disk full"},
        SafetyCase{"an_entry_without_output_leaves_no_work_file",
                   {},
                   {"a.avi"},
                   [](FakeEngine& e, const std::string& d) { e.empty.insert(at(d, "a.avi")); },
                   {{"a.avi", "source a.avi"}},
                   ""},
        SafetyCase{"a_stopped_entry_keeps_its_work_file",
                   {},
                   {"a.avi", "b.avi"},
                   [](FakeEngine& e, const std::string& d) { e.stopDuring = at(d, "a.avi"); },
                   {{"a.avi", "source a.avi"},
                    {"b.avi", "source b.avi"},
                    {"<work>.avi", "made from /a.avi"}},
                   "The output made before the stop is kept as "},
        SafetyCase{"another_batchs_work_file_is_no_source",
                   {{"newmovie-7-1.avi", "being written"}},
                   {"newmovie-7-1.avi"},
                   {},
                   {{"<work>.avi", "being written"}},
                   "is the work file of a batch"},
        SafetyCase{"the_source_folder_as_output_folder_gets_the_prefix",
                   {},
                   {"a.avi"},
                   [](FakeEngine& e, const std::string& d) {
                     e.options().userSelectsOutputFolder = 1;
                     e.options().setOutputFolder(d + "/");
                   },
                   {{"a.avi", "source a.avi"}, {"NEWa.avi", "made from /a.avi"}},
                   ""},
        SafetyCase{"a_folder_below_the_source_is_elsewhere",
                   {},
                   {"a.avi"},
                   [](FakeEngine& e, const std::string& d) {
                     fs::create_directory(d + "/out");
                     e.options().userSelectsOutputFolder = 1;
                     e.options().setOutputFolder(d + "/out");
                   },
                   {{"a.avi", "source a.avi"}, {"out/a.avi", "made from /a.avi"}},
                   ""},
        // An output replaces only an earlier NEW output; a name that keeps the source's own
        // name may hold anything (the original capture beside a stream), and a name given to
        // an earlier entry of the run is never given again.
        SafetyCase{"an_mpeg2_output_keeps_the_capture_of_its_name",
                   {{"clip.avi", "the capture"}},
                   {"clip.m2t"},
                   [](FakeEngine& e, const std::string& d) { asMpeg2(e, d, {"clip.m2t"}); },
                   {{"clip.avi", "the capture"},
                    {"clip.m2t", "source clip.m2t"},
                    {"NEWclip.avi", "made from /clip.m2t"}},
                   "clip.avi already exists and is kept"},
        SafetyCase{"an_earlier_new_output_of_an_mpeg2_source_is_replaced",
                   {{"clip.avi", "the capture"}, {"NEWclip.avi", "an earlier output"}},
                   {"clip.m2t"},
                   [](FakeEngine& e, const std::string& d) { asMpeg2(e, d, {"clip.m2t"}); },
                   {{"clip.avi", "the capture"},
                    {"clip.m2t", "source clip.m2t"},
                    {"NEWclip.avi", "made from /clip.m2t"}},
                   ""},
        SafetyCase{"a_file_of_the_source_name_in_the_output_folder_is_kept",
                   {{"out/a.avi", "someone's"}},
                   {"a.avi"},
                   intoOut,
                   {{"a.avi", "source a.avi"},
                    {"out/a.avi", "someone's"},
                    {"out/NEWa.avi", "made from /a.avi"}},
                   "out/a.avi already exists and is kept"},
        SafetyCase{"two_sources_of_one_name_into_one_output_folder",
                   {},
                   {"d1/clip.avi", "d2/clip.avi"},
                   intoOut,
                   {{"d1/clip.avi", "source d1/clip.avi"},
                    {"d2/clip.avi", "source d2/clip.avi"},
                    {"out/clip.avi", "made from /d1/clip.avi"},
                    {"out/NEWclip.avi", "made from /d2/clip.avi"}},
                   "out/clip.avi is the output of an earlier file of this run"},
        SafetyCase{"two_streams_of_one_name_side_by_side",
                   {},
                   {"clip.m2t", "clip.vob"},
                   [](FakeEngine& e, const std::string& d) {
                     asMpeg2(e, d, {"clip.m2t", "clip.vob"});
                   },
                   {{"clip.m2t", "source clip.m2t"},
                    {"clip.vob", "source clip.vob"},
                    {"clip.avi", "made from /clip.m2t"},
                    {"NEWclip.avi", "made from /clip.vob"}},
                   "is the output of an earlier file of this run"},
        SafetyCase{"two_sources_of_one_stem_beside_each_other",
                   {},
                   {"a.avi", "a.mov"},
                   {},
                   {{"a.avi", "source a.avi"},
                    {"a.mov", "source a.mov"},
                    {"NEWa.avi", "made from /a.avi"},
                    {"NEWa_2.avi", "made from /a.mov"}},
                   "NEWa.avi is the output of an earlier file of this run"},
        SafetyCase{"a_numbered_name_never_replaces_a_file",
                   {{"clip.avi", "the capture"}, {"NEWclip_2.avi", "someone's"}},
                   {"clip.m2t", "clip.vob"},
                   [](FakeEngine& e, const std::string& d) {
                     asMpeg2(e, d, {"clip.m2t", "clip.vob"});
                   },
                   {{"clip.avi", "the capture"},
                    {"NEWclip_2.avi", "someone's"},
                    {"clip.m2t", "source clip.m2t"},
                    {"clip.vob", "source clip.vob"},
                    {"NEWclip.avi", "made from /clip.m2t"},
                    {"NEWclip_3.avi", "made from /clip.vob"}},
                   "the output is "},
        SafetyCase{"an_output_of_an_earlier_batch_of_the_run_is_kept",
                   {{"NEWa.avi", "an earlier batch's output"}},
                   {"a.avi"},
                   [](FakeEngine& e, const std::string& d) {
                     e.earlierOutputs() = {at(d, "NEWa.avi")};
                   },
                   {{"a.avi", "source a.avi"},
                    {"NEWa.avi", "an earlier batch's output"},
                    {"NEWa_2.avi", "made from /a.avi"}},
                   ""},
        SafetyCase{"a_name_taken_while_the_entry_ran_is_kept",
                   {},
                   {"clip.m2t"},
                   [](FakeEngine& e, const std::string& d) {
                     asMpeg2(e, d, {"clip.m2t"});
                     e.appearing[at(d, "clip.m2t")] = at(d, "clip.avi");
                   },
                   {{"clip.m2t", "source clip.m2t"},
                    {"clip.avi", "another process's"},
                    {"NEWclip.avi", "made from /clip.m2t"}},
                   "clip.avi already exists and is kept"},
        SafetyCase{"an_empty_output_folder_is_refused",
                   {},
                   {"a.avi"},
                   [](FakeEngine& e, const std::string&) {
                     e.options().userSelectsOutputFolder = 1;
                     e.options().setOutputFolder("");
                   },
                   {{"a.avi", "source a.avi"}},
                   "no output folder is set"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace kelvo

namespace kelvo {
namespace {

// A single job's result is "newmovie.avi", replaced by each job. A job that fails removes what it
// wrote there, but never an earlier result it did not touch.
TEST(SingleJobOutput, NewmovieIsReplacedByEachJobAndRemovedOnlyWhenTheFailedJobWroteIt) {
  TempDir dir;
  RecordingSink sink;
  installMessageSink(&sink);
  FakeEngine engine;
  const std::string a = dir.file("a.avi"), newmovie = dir.file("newmovie.avi");
  writeFile(a, "source");
  engine.sources[a] = test::dvAvi();
  const auto runSingle = [&] {
    ASSERT_EQ(engine.openMovie(a), 1);
    engine.job().batchMode = 0;
    runJob(engine);
  };

  writeFile(newmovie, "an earlier result");
  runSingle();
  EXPECT_EQ(readFile(newmovie), "made from " + a);
  EXPECT_EQ(engine.workPaths.back(), newmovie);
  EXPECT_EQ(engine.job().resultPath, newmovie);

  engine.failing.insert(a);  // fails before writing anything
  runSingle();
  EXPECT_EQ(readFile(newmovie), "made from " + a);

  engine.failing.clear();
  engine.failingAfterWriting.insert(a);
  runSingle();
  EXPECT_FALSE(fs::exists(newmovie));
  EXPECT_EQ(readFile(a), "source");
  installMessageSink(nullptr);
}

}  // namespace
}  // namespace kelvo
