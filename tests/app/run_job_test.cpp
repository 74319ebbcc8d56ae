#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "app/job_control.h"
#include "tests/app/fake_engine.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;
using test::FakeEngine;
using test::FakeSource;
using test::readFile;
using test::TempDir;
using test::writeFile;

struct RunJobTest : ::testing::Test {
  TempDir dir;
  RecordingSink sink;
  FakeEngine engine;

  void SetUp() override { installMessageSink(&sink); }
  void TearDown() override { installMessageSink(nullptr); }

  // A source file on disk that the fake open knows as kind.
  std::string addSource(const std::string& name, FakeSource kind = test::dvAvi()) {
    const std::string path = dir.file(name);
    writeFile(path, "source " + name);
    engine.sources[path] = kind;
    return path;
  }
  void runBatch(const std::string& list) {
    engine.batchList() = list;
    engine.job().batchMode = 1;
    runJob(engine);
  }
  std::string lastMessage() const { return sink.entries.empty() ? "" : sink.entries.back().text; }
  bool saw(std::string_view text) const {
    for (const auto& e : sink.entries) {
      if (e.text == text) return true;
    }
    return false;
  }
};

TEST_F(RunJobTest, BatchRenamesEachOutputBesideItsSource) {
  const std::string a = addSource("a.avi"), b = addSource("b.avi");
  runBatch(a + "\r\n" + b + "\r\n");
  EXPECT_EQ(readFile(dir.file("NEWa.avi")), "made from " + a);
  EXPECT_EQ(readFile(dir.file("NEWb.avi")), "made from " + b);
  EXPECT_FALSE(fs::exists(dir.file("newmovie.avi")));
  EXPECT_EQ(readFile(a), "source a.avi");
  EXPECT_EQ(lastMessage(), kTextBatchOk);
  EXPECT_EQ(engine.job().resultPath, dir.file("NEWb.avi"));
  EXPECT_EQ(engine.job().resultReady, 1);
  EXPECT_EQ(engine.job().openingResult, 1);
  EXPECT_EQ(engine.job().batchMode, 0);
  EXPECT_EQ(engine.job().jobBusy, 0);
  ASSERT_EQ(engine.outcomes().size(), 2u);
  EXPECT_TRUE(engine.outcomes()[0].produced);
  EXPECT_EQ(engine.outcomes()[1].targetPath, dir.file("NEWb.avi"));
}

TEST_F(RunJobTest, AFailedEntryDoesNotKeepLaterEntriesFromBeingRenamed) {
  const std::string a = addSource("a.avi"), b = addSource("b.avi"), c = addSource("c.avi");
  engine.failing.insert(b);
  runBatch(a + "\r\n" + b + "\r\n" + c + "\r\n");
  EXPECT_TRUE(fs::exists(dir.file("NEWa.avi")));
  EXPECT_FALSE(fs::exists(dir.file("NEWb.avi")));
  EXPECT_EQ(readFile(dir.file("NEWc.avi")), "made from " + c);
  EXPECT_EQ(lastMessage(), kTextBatchWithErrors);
  EXPECT_EQ(engine.job().jobFailed, 1);
  EXPECT_EQ(engine.job().resultReady, 0);
  ASSERT_EQ(engine.outcomes().size(), 3u);
  EXPECT_FALSE(engine.outcomes()[1].produced);
  EXPECT_TRUE(engine.outcomes()[2].produced);
}

TEST_F(RunJobTest, AnEntryThatMadeNoOutputIsNeverRenamedOrReportedAsDone) {
  // A movie without frames ends with a notice only: no error, but no output either.
  const std::string a = addSource("a.avi"), b = addSource("b.avi");
  engine.empty.insert(a);
  runBatch(a + "\r\n" + b + "\r\n");
  EXPECT_FALSE(fs::exists(dir.file("NEWa.avi")));
  EXPECT_TRUE(fs::exists(dir.file("NEWb.avi")));
  ASSERT_EQ(engine.outcomes().size(), 2u);
  EXPECT_FALSE(engine.outcomes()[0].produced);
  EXPECT_TRUE(engine.outcomes()[1].produced);

  engine.job().resultReady = 0;  // the timer has opened the first batch's result
  runBatch(a + "\r\n");
  EXPECT_FALSE(fs::exists(dir.file("NEWa.avi")));
  EXPECT_EQ(lastMessage(), kTextBatchEmpty);
  EXPECT_EQ(engine.job().resultReady, 0);
}

TEST_F(RunJobTest, AnEmptyLineIsAnEntryThatFailsTheBatch) {
  const std::string a = addSource("a.avi");
  runBatch("\r\n" + a + "\r\n");
  EXPECT_TRUE(saw(kTextEmptyPath));
  EXPECT_TRUE(fs::exists(dir.file("NEWa.avi")));
  EXPECT_EQ(lastMessage(), kTextBatchWithErrors);
}

TEST_F(RunJobTest, EndMessagesForEmptyAndSkippedBatches) {
  runBatch("");
  EXPECT_EQ(lastMessage(), kTextBatchEmpty);
  // A line of 255 characters is skipped without being opened and without a failure.
  engine.calls.clear();
  runBatch(std::string(255, 'x') + "\r\n");
  EXPECT_TRUE(engine.calls.empty());
  EXPECT_EQ(lastMessage(), kTextBatchEmpty);
  EXPECT_EQ(engine.job().jobFailed, 0);
}

TEST_F(RunJobTest, AStopEndsTheBatchAfterTheCurrentEntry) {
  const std::string a = addSource("a.avi"), b = addSource("b.avi");
  engine.stopDuring = a;
  runBatch(a + "\r\n" + b + "\r\n");
  ASSERT_GE(sink.entries.size(), 2u);
  EXPECT_EQ(sink.entries[sink.entries.size() - 2].text, kTextProcessingAborted);
  EXPECT_EQ(lastMessage(), kTextBatchAborted);
  EXPECT_FALSE(sink.entries.back().dropped);
  EXPECT_FALSE(fs::exists(dir.file("NEWa.avi")));
  EXPECT_EQ(std::count(engine.calls.begin(), engine.calls.end(), "open " + b), 0);
}

TEST_F(RunJobTest, EachEntryIsAnnouncedAndEndsWithItsStatusAroundItsMessages) {
  // Done, failed (an error), refused (a notice), failed (cannot open), aborted; the entry behind
  // the stop never starts.
  const std::string a = addSource("a.avi"), b = addSource("b.avi"), c = addSource("c.avi");
  const std::string d = addSource("d.avi"), e = addSource("e.avi");
  engine.failing.insert(b);
  engine.empty.insert(c);
  engine.stopDuring = d;
  std::vector<std::string> events;
  engine.hooks().entryStarted = [&](const EntryOutcome& o) {
    events.push_back("start " + std::to_string(o.index) + " " +
                     fs::path(o.sourcePath).filename().string() +
                     (o.status == EntryStatus::Pending ? " pending" : " ?") + " msgs " +
                     std::to_string(sink.entries.size()));
  };
  const char* names[] = {"pending", "done", "refused", "failed", "aborted"};
  engine.hooks().entryEnded = [&](const EntryOutcome& o) {
    events.push_back("end " + std::to_string(o.index) + " " + names[static_cast<int>(o.status)] +
                     " msgs " + std::to_string(sink.entries.size()) + " -> " +
                     fs::path(o.targetPath).filename().string());
  };
  runBatch(a + "\r\n" + b + "\r\n" + c + "\r\n" + dir.file("gone.avi") + "\r\n" + d + "\r\n" + e +
           "\r\n");
  EXPECT_EQ(events, (std::vector<std::string>{
                        "start 0 a.avi pending msgs 0", "end 0 done msgs 0 -> NEWa.avi",
                        "start 1 b.avi pending msgs 0", "end 1 failed msgs 1 -> ",
                        "start 2 c.avi pending msgs 1", "end 2 refused msgs 2 -> ",
                        "start 3 gone.avi pending msgs 2", "end 3 failed msgs 3 -> ",
                        "start 4 d.avi pending msgs 3", "end 4 aborted msgs 5 -> "}));
  // The aborted entry's messages: where its stopped output is kept, and "Processing aborted".
  ASSERT_EQ(engine.outcomes().size(), 5u);
  EXPECT_EQ(engine.outcomes()[4].status, EntryStatus::Aborted);
  EXPECT_EQ(sink.entries[4].text, kTextProcessingAborted);
}

TEST_F(RunJobTest, OutputFolderElsewhereKeepsTheSourceName) {
  const std::string a = addSource("a.avi");
  TempDir out;
  engine.options().userSelectsOutputFolder = 1;
  engine.options().setOutputFolder(out.path().string());
  runBatch(a + "\r\n");
  EXPECT_EQ(readFile(out.file("a.avi")), "made from " + a);
  EXPECT_FALSE(fs::exists(out.file("newmovie.avi")));
  EXPECT_FALSE(fs::exists(dir.file("NEWa.avi")));
}

TEST_F(RunJobTest, AnMpeg2TargetThatWouldBeTheSourceGetsThePrefix) {
  FakeSource mpeg2;  // neither via the toolbox nor externally decoded
  const std::string m = addSource("clip.mov", mpeg2);
  engine.options().alwaysMakeQuickTime = 1;
  runBatch(m + "\r\n");
  EXPECT_EQ(readFile(m), "source clip.mov");
  EXPECT_EQ(readFile(dir.file("NEWclip.mov")), "made from " + m);
  // Elsewhere an MPEG-2 output keeps its name without the prefix.
  const std::string t = addSource("stream.m2t", mpeg2);
  runBatch(t + "\r\n");
  EXPECT_TRUE(fs::exists(dir.file("stream.mov")));
}

TEST_F(RunJobTest, TheTemporaryOutputItselfIsNeverTakenAsASource) {
  const std::string n = addSource("newmovie.avi");
  runBatch(n + "\r\n");
  EXPECT_TRUE(engine.operations().empty());
  EXPECT_TRUE(saw(kTextNewmovieMustBeRenamed));
  EXPECT_EQ(readFile(n), "source newmovie.avi");
}

TEST_F(RunJobTest, SingleJobLeavesItsOutputAsNewmovie) {
  const std::string a = addSource("a.avi");
  ASSERT_EQ(engine.openMovie(a), 1);
  engine.calls.clear();
  engine.job().batchMode = 0;
  runJob(engine);
  EXPECT_EQ(engine.calls, std::vector<std::string>{"convert"});  // already open: no re-open
  EXPECT_EQ(lastMessage(), kTextProcessingCompletedOk);
  EXPECT_EQ(engine.job().resultPath, dir.file("newmovie.avi"));
  EXPECT_EQ(engine.job().batchIndex, 0);
  EXPECT_TRUE(fs::exists(dir.file("newmovie.avi")));
  EXPECT_FALSE(fs::exists(dir.file("NEWa.avi")));
}

// One entry's options and source, and what the loop does with it.
struct EntryCase {
  const char* label;
  std::function<void(ProcessingOptions&, FakeSource&)> setup;
  const char* operation;  // "convert", "process", or "" when refused
  const char* notice;     // the refusal's notice, or ""
  int decodeNeeded;       // -1: not checked
  int passCount;          // -1: not checked
};

struct EntryTable : RunJobTest, ::testing::WithParamInterface<EntryCase> {};

TEST_P(EntryTable, ChecksDispatchesAndSetsTheEntryState) {
  const EntryCase& c = GetParam();
  FakeSource src = test::dvAvi();
  c.setup(engine.options(), src);
  const std::string a = addSource("a.avi", src);
  runBatch(a + "\r\n");
  const std::vector<std::string> ops = engine.operations();
  if (*c.operation == '\0') {
    EXPECT_TRUE(ops.empty());
    ASSERT_FALSE(sink.entries.empty());
    EXPECT_EQ(sink.entries[0].text, std::string(c.notice) + "\nPress OK to continue.");
    EXPECT_TRUE(sink.entries[0].dropped);
    EXPECT_EQ(engine.job().jobFailed, 0);
    EXPECT_EQ(lastMessage(), kTextBatchEmpty);
  } else {
    EXPECT_EQ(ops, std::vector<std::string>{c.operation});
    EXPECT_EQ(lastMessage(), kTextBatchOk);
  }
  if (c.decodeNeeded >= 0) {
    EXPECT_EQ(engine.job().decodeNeeded, c.decodeNeeded);
  }
  if (c.passCount >= 0) {
    EXPECT_EQ(engine.job().passCount, c.passCount);
  }
}

using PO = ProcessingOptions;
using FS = FakeSource;

INSTANTIATE_TEST_SUITE_P(
    Entries, EntryTable,
    ::testing::Values(
        EntryCase{"plain_dv_avi", [](PO&, FS&) {}, "convert", "", 0, 1},
        EntryCase{"grain_only", [](PO& o, FS&) { o.addGrain = 1; }, "convert", "", 0, 1},
        EntryCase{"film_effects", [](PO& o, FS&) { o.letterboxCrop = o.redBoost = 1; o.flickerRemoval = 2; },
                  "convert", "", 0, 1},
        EntryCase{"deinterlace", [](PO& o, FS&) { o.deinterlace = 1; }, "convert", "", 1, 1},
        EntryCase{"resize", [](PO& o, FS&) { o.resizeEnabled = 1; }, "convert", "", 1, 1},
        EntryCase{"remove32", [](PO& o, FS&) { o.remove32 = 1; }, "process", "", 1, 1},
        EntryCase{"remove2332", [](PO& o, FS&) { o.remove2332 = 1; }, "process", "", 0, 1},
        EntryCase{"two_pass_at_30", [](PO& o, FS&) { o.remove32 = o.twoPassRemoval = 1; },
                  "process", "", 1, 2},
        EntryCase{"two_pass_at_25",
                  [](PO& o, FS& s) { o.remove2332 = o.twoPassRemoval = 1; s.rate = 25; },
                  "process", "", 0, 1},
        EntryCase{"convert60i", [](PO& o, FS&) { o.convert60iTo24p = 1; }, "process", "", 1, -1},
        EntryCase{"add32", [](PO& o, FS&) { o.add32 = 1; }, "process", "", 1, -1},
        EntryCase{"add2332", [](PO& o, FS&) { o.add2332 = 1; }, "process", "", 1, -1},
        EntryCase{"film_motion", [](PO& o, FS&) { o.filmMotion24 = 1; }, "process", "", 1, -1},
        EntryCase{"quicktime_output", [](PO& o, FS&) { o.alwaysMakeQuickTime = 1; }, "process",
                  "", -1, -1},
        EntryCase{"quicktime_source",
                  [](PO&, FS& s) { s.kind.sourceIsAvi = 0; }, "process", "", -1, -1},
        EntryCase{"yuv_uncompressed",
                  [](PO& o, FS& s) {
                    o.yuvProcessing = 1;
                    s.kind.sourceViaQuickTime = 0;
                    s.kind.sourceExternalDecode = 1;
                    s.kind.sourceIsUncompressedAvi = 1;
                  },
                  "", kTextYuvUncompressed.data(), -1, -1},
        EntryCase{"yuv_vfw",
                  [](PO& o, FS& s) {
                    o.yuvProcessing = 1;
                    s.kind.sourceViaQuickTime = 0;
                    s.kind.sourceExternalDecode = 1;
                  },
                  "", kTextYuvVfw.data(), -1, -1},
        EntryCase{"mxf_film_motion",
                  [](PO& o, FS& s) {
                    o.filmMotion24 = 1;
                    s.kind = SourceKind{};
                    s.kind.sourceIsMxf = s.kind.sourceExternalDecode = 1;
                  },
                  "", kTextMxfFilmMotion.data(), -1, -1},
        EntryCase{"mxf_two_pass",
                  [](PO& o, FS& s) {
                    o.remove2332 = o.twoPassRemoval = 1;
                    s.kind = SourceKind{};
                    s.kind.sourceIsMxf = s.kind.sourceExternalDecode = 1;
                  },
                  "", kTextMxfTwoPass.data(), -1, -1}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(RunJobTest, AnMxfAt30WithPulldownTurnsThe24pOptionsOffForTheRestOfTheBatch) {
  FakeSource mxf;
  mxf.kind.sourceIsMxf = mxf.kind.sourceExternalDecode = 1;
  const std::string m = addSource("clip.mxf", mxf);
  const std::string a = addSource("a.avi");
  ProcessingOptions& o = engine.options();
  o.remove32 = o.add2332 = o.twoPassRemoval = 1;
  bool dialogTold = false;
  engine.hooks().turnOff24pInDialog = [&] { dialogTold = true; };
  runBatch(m + "\r\n" + a + "\r\n");
  EXPECT_TRUE(saw(std::string(kTextMxf30Fps) + "\nPress OK to continue."));
  EXPECT_TRUE(dialogTold);
  EXPECT_FALSE(o.any24pEdit());
  EXPECT_EQ(o.output23976, 0);
  EXPECT_EQ(o.twoPassRemoval, 0);
  // The MXF entry was skipped; the AVI after it ran as a plain conversion.
  EXPECT_EQ(engine.operations(), std::vector<std::string>{"convert"});
  EXPECT_TRUE(fs::exists(dir.file("NEWa.avi")));
  EXPECT_EQ(lastMessage(), kTextBatchOk);
}

TEST_F(RunJobTest, StartJobRunsOnABigStackAndTheTimerOpensTheResult) {
  const std::string a = addSource("a.avi");
  std::vector<std::string> events;
  ShellHooks& h = engine.hooks();
  h.enableProcessMenu = [&](bool on) { events.push_back(on ? "menu on" : "menu off"); };
  h.hideOptionsAndBatch = [&] { events.push_back("hide"); };
  h.openDocument = [&](const std::string& p) { events.push_back("open " + p); };
  engine.batchList() = a + "\r\n";
  engine.job().batchMode = 1;
  ASSERT_EQ(runJobAndWait(engine, 5), 1);
  EXPECT_EQ(events, (std::vector<std::string>{"menu off", "hide", "open " + dir.file("NEWa.avi"),
                                              "menu on"}));
  EXPECT_GE(engine.workerStackBytes, kWorkerStackBytes);
  EXPECT_EQ(engine.job().batchMode, 0);
  EXPECT_EQ(engine.job().resultReady, 0);
  EXPECT_FALSE(engine.jobControl().timerActive);
}

TEST_F(RunJobTest, WaitingForTheJobNoticesItsEndWithoutWaitingForATick) {
  // With a tick of an hour the wait can only come back because the worker's end was signalled;
  // the tick callback then runs once for the final state.
  const std::string a = addSource("a.avi");
  engine.batchList() = a + "\r\n";
  engine.job().batchMode = 1;
  int ticks = 0;
  bool busyAtTick = true;
  ASSERT_EQ(runJobAndWait(engine, 3'600'000,
                          [&] {
                            ++ticks;
                            busyAtTick = engine.job().jobBusy != 0;
                          }),
            1);
  EXPECT_EQ(ticks, 1);
  EXPECT_FALSE(busyAtTick);
  EXPECT_TRUE(fs::exists(dir.file("NEWa.avi")));
  EXPECT_FALSE(engine.jobControl().timerActive);
  EXPECT_FALSE(engine.jobControl().workerStarted());
}

TEST_F(RunJobTest, StartCommandsRefuseWhileADialogIsOpenOrAJobRuns) {
  bool options = false, advanced = false, editing = false, batchWindow = false;
  ShellHooks& h = engine.hooks();
  h.optionsDialogOpen = [&] { return options; };
  h.advancedDialogOpen = [&] { return advanced; };
  h.editing24pDialogOpen = [&] { return editing; };
  h.batchWindowShown = [&] { return batchWindow; };

  options = advanced = editing = true;
  engine.job().jobBusy = 1;
  EXPECT_EQ(startBatchCommand(engine), 0);
  EXPECT_EQ(lastMessage(), kTextStopCurrentFirst);
  engine.job().jobBusy = 0;
  EXPECT_EQ(startBatchCommand(engine), 0);
  EXPECT_EQ(lastMessage(), kTextOkOrCancelAdvanced);
  advanced = false;
  EXPECT_EQ(startBatchCommand(engine), 0);
  EXPECT_EQ(lastMessage(), kTextCloseOrCancelProcessOptions);
  options = false;
  EXPECT_EQ(startBatchCommand(engine), 0);
  EXPECT_EQ(lastMessage(), kTextOkOrCancel24p);

  options = advanced = editing = true;
  engine.startProcessCommand();
  EXPECT_EQ(lastMessage(), kTextOkOrCancelProcessOptions);
  options = false;
  engine.startProcessCommand();
  EXPECT_EQ(lastMessage(), kTextOkOrCancelAdvanced);
  advanced = false;
  engine.startProcessCommand();
  EXPECT_EQ(lastMessage(), kTextOkOrCancel24p);

  batchWindow = true;
  EXPECT_EQ(startFromOptionsDialog(engine), 0);
  EXPECT_EQ(lastMessage(), kTextPressStartBatch);
  EXPECT_TRUE(engine.calls.empty());
  EXPECT_FALSE(engine.jobControl().workerStarted());
}

}  // namespace
}  // namespace kelvo
