#include "app/batch_paths.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace kelvo {
namespace {

TEST(SplitBatchList, LinesAreEntriesAndAnEmptyLineIsOneToo) {
  const auto entries = splitBatchList("/a/x.avi\r\n\r\n/b/y.avi");
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].path, "/a/x.avi");
  EXPECT_EQ(entries[1].path, "");
  EXPECT_FALSE(entries[1].tooLong);
  EXPECT_EQ(entries[2].path, "/b/y.avi");
  // A final line end starts no entry; an empty text has none; plain LF ends a line too.
  EXPECT_EQ(splitBatchList("/a/x.avi\r\n").size(), 1u);
  EXPECT_EQ(splitBatchList("").size(), 0u);
  EXPECT_EQ(splitBatchList("p\nq").size(), 2u);
}

TEST(SplitBatchList, TakesAtMostOneHundredEntries) {
  std::string text;
  for (int i = 0; i < 150; ++i) text += "/f/" + std::to_string(i) + ".avi\r\n";
  const auto entries = splitBatchList(text);
  ASSERT_EQ(entries.size(), kMaxBatchEntries);
  EXPECT_EQ(entries.back().path, "/f/99.avi");
}

TEST(SplitBatchList, LinesOf255CharactersOrMoreAreMarkedForSkipping) {
  const std::string ok(254, 'a'), cut(255, 'b'), longer(400, 'c');
  const auto entries = splitBatchList(ok + "\r\n" + cut + "\r\n" + longer);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_FALSE(entries[0].tooLong);
  EXPECT_EQ(entries[0].path, ok);
  EXPECT_TRUE(entries[1].tooLong);
  EXPECT_TRUE(entries[2].tooLong);
}

TEST(SplitPath, NameAndExtension) {
  struct Case {
    const char* path;
    const char* folder;
    const char* name;
    const char* base;  // output base without an output folder
  } cases[] = {
      {"/v/clip.avi", "/v/", "clip.avi", "/v/clip"},
      {"/v.d/clip", "/v.d/", "clip", "/v.d/clip"},
      {"/clip.x.avi", "/", "clip.x.avi", "/clip.x"},
      // "/" is the only separator: a "\\" or ":" belongs to the name.
      {"/v/a\\b.avi", "/v/", "a\\b.avi", "/v/a\\b"},
      {"/v\\w/clip.avi", "/v\\w/", "clip.avi", "/v\\w/clip"},
      {"/v/ab:clip.avi", "/v/", "ab:clip.avi", "/v/ab:clip"},
      {"C:\\v\\clip.avi", "", "C:\\v\\clip.avi", "C:\\v\\clip"},
      {"clip.avi", "", "clip.avi", "clip"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(folderOf(c.path), c.folder) << c.path;
    EXPECT_EQ(fileNameOf(c.path), c.name) << c.path;
    EXPECT_EQ(outputBasePath(c.path, OutputNaming{}), c.base) << c.path;
  }
  OutputNaming folder;
  folder.userSelectsOutputFolder = true;
  folder.outputFolder = "/out";
  EXPECT_EQ(outputBasePath("/v/clip.avi", folder), "/out/clip");
}

// Every output records the single job's name in its folder as its tape name, so a batch's
// work file, named after its process, does not make two runs of one job differ.
TEST(BatchTarget, TapeNameIsTheOutputFoldersSingleJobName) {
  for (const auto& [output, tape] : std::vector<std::pair<std::string, std::string>>{
           {"/out/newmovie-123-4.avi", "/out/newmovie.avi"},
           {"/out/newmovie.avi", "/out/newmovie.avi"},
           {"/v/a\\newmovie-1-1.avi", "/v/newmovie.avi"},
           {"newmovie-1-1.avi", "newmovie.avi"}})
    EXPECT_EQ(tapeNameFor(output), tape) << output;
}

TEST(BatchTarget, NamingRules) {
  struct Case {
    const char* entry;
    bool useFolder;
    const char* folder;
    bool avi;
    bool mpeg2;
    const char* target;
    const char* temporary;
  } cases[] = {
      {"/src/clip.avi", false, "", true, false, "/src/NEWclip.avi", "/src/newmovie.avi"},
      {"/src/clip.avi", false, "", false, false, "/src/NEWclip.mov", "/src/newmovie.mov"},
      {"/src/clip.avi", true, "/out", true, false, "/out/clip.avi", "/out/newmovie.avi"},
      {"/src/clip.avi", true, "/out/", true, false, "/out/clip.avi", "/out/newmovie.avi"},
      // The source's own folder as the output folder keeps the prefix, however it is spelt;
      // a folder below or beside it is elsewhere, though its name starts the same.
      {"/src/clip.avi", true, "/src", true, false, "/src/NEWclip.avi", "/src/newmovie.avi"},
      {"/src/clip.avi", true, "/src/", true, false, "/src/NEWclip.avi", "/src/newmovie.avi"},
      // A folder whose name ends in "\\" is a folder of its own.
      {"/src/clip.avi", true, "/src\\", true, false, "/src\\/clip.avi", "/src\\/newmovie.avi"},
      {"/video/clip/a.avi", true, "/video/clip/out", true, false, "/video/clip/out/a.avi",
       "/video/clip/out/newmovie.avi"},
      {"/video/clip/a.avi", true, "/video/clip-out", true, false, "/video/clip-out/a.avi",
       "/video/clip-out/newmovie.avi"},
      {"/video/clip/a.avi", true, "/video/cli", true, false, "/video/cli/a.avi",
       "/video/cli/newmovie.avi"},
      {"/a.avi", true, "/", true, false, "/NEWa.avi", "/newmovie.avi"},
      // MPEG-2 streams keep their own name, wherever they go.
      {"/src/clip.m2t", false, "", true, true, "/src/clip.avi", "/src/newmovie.avi"},
      {"/src/clip.m2t", true, "/src", false, true, "/src/clip.mov", "/src/newmovie.mov"},
      // A name without a dot gets the extension added; a dot in a folder is no extension.
      {"/my.dir/clip", false, "", true, false, "/my.dir/NEWclip.avi", "/my.dir/newmovie.avi"},
      {"/v/clip.AVI", false, "", true, false, "/v/NEWclip.avi", "/v/newmovie.avi"},
      // A "\\" or ":" in the name stays in the name, after the prefix.
      {"/v/a\\b.avi", false, "", true, false, "/v/NEWa\\b.avi", "/v/newmovie.avi"},
      {"/v/a\\b.m2t", true, "/out", true, true, "/out/a\\b.avi", "/out/newmovie.avi"},
      {"/v/10:30.avi", false, "", false, false, "/v/NEW10:30.mov", "/v/newmovie.mov"},
  };
  for (const Case& c : cases) {
    OutputNaming n;
    n.userSelectsOutputFolder = c.useFolder;
    n.outputFolder = c.folder;
    n.outputIsAvi = c.avi;
    n.sourceIsMpeg2 = c.mpeg2;
    EXPECT_EQ(batchTargetPath(c.entry, n), c.target) << c.entry << " " << c.folder;
    EXPECT_EQ(temporaryOutputPath(folderOf(c.entry), n), c.temporary) << c.entry;
  }
  EXPECT_TRUE(sameFolder("/v/clip", "/v/clip//"));
  EXPECT_FALSE(sameFolder("/v\\", "/v"));
  EXPECT_FALSE(sameFolder("\\v", "/v"));
  EXPECT_FALSE(sameFolder("/v/clip", "/v/clip/out"));
  EXPECT_FALSE(sameFolder("/v/clip", "/v/cli"));
  OutputNaming mpeg2;
  mpeg2.sourceIsMpeg2 = true;
  EXPECT_EQ(batchTargetPathWithPrefix("/src/clip.avi", mpeg2), "/src/NEWclip.avi");
}

}  // namespace
}  // namespace kelvo
