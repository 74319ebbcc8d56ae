#include "app/dialogs/options_dialog_model.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/messages.h"
#include "options/options_file.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

using D = OptionDialog;
using Checks = std::vector<std::pair<int, bool>>;
using Strings = std::vector<std::string>;
using Topics = std::vector<int>;

const std::string kNotWith24p(kNotWith24pText);
const std::string kTurnsOff24p(kTurnsOff24pText);

// The committed record, a job state, a recording message sink and the model over them.
struct Rig {
  ProcessingOptions committed;
  JobState job;
  RecordingSink sink;
  OptionDialogsModel model{committed, job};
  Rig() { installMessageSink(&sink); }
  ~Rig() { installMessageSink(nullptr); }
  // The notices the sink was given, without the line noticeBox adds to each.
  Strings shownNotices() const {
    const std::string tail = "\nPress OK to continue.";
    Strings texts;
    for (const auto& e : sink.entries) {
      EXPECT_FALSE(e.isError) << e.text;
      const bool hasTail = e.text.size() >= tail.size() &&
                           e.text.compare(e.text.size() - tail.size(), tail.size(), tail) == 0;
      EXPECT_TRUE(hasTail) << e.text;
      texts.push_back(hasTail ? e.text.substr(0, e.text.size() - tail.size()) : e.text);
    }
    return texts;
  }
  // A user's click: the controls it leaves, then the dialog's rules.
  DialogOutcome click(D dialog, const Checks& states) {
    for (auto [id, on] : states) model.controls(dialog).checks[id] = on;
    return model.optionClicked(dialog);
  }
};

struct ClickCase {
  const char* name;
  std::function<void(Rig&)> before;  // committed values and dialogs shown (the clicked one too)
  D dialog;
  Checks click;          // the controls as the click leaves them
  Checks controlsAfter;  // the clicked dialog's controls after the rules
  Strings notices;
  Topics topics;
  std::function<void(const Rig&)> expect;  // working copies and committed record
};

const ClickCase kClickCases[] = {
    {"GrainRefusedWhileRemoving32",
     [](Rig& r) {
       r.committed.remove32 = 1;
       r.model.show(D::Options);
     },
     D::Options,
     {{1015, true}},
     {{1015, false}, {kNoLetterboxId, true}, {1003, false}, {1016, false}},
     {kNotWith24p},
     {11},
     [](const Rig& r) { EXPECT_EQ(r.model.copy(D::Options).values.addGrain, 0); }},
    {"GrainAcceptedWithAdd32Only",
     [](Rig& r) {
       r.committed.add32 = 1;
       r.model.show(D::Options);
     },
     D::Options,
     {{1015, true}},
     {{1015, true}},
     {},
     {11},
     [](const Rig& r) {
       EXPECT_EQ(r.model.copy(D::Options).values.addGrain, 1);
       EXPECT_EQ(r.committed.add32, 1);
     }},
    {"CropRefusedWhileConverting60i",
     [](Rig& r) {
       r.committed.convert60iTo24p = 1;
       r.model.show(D::Options);
     },
     D::Options,
     {{1003, true}, {kNoLetterboxId, false}},
     {{1003, false}, {kNoLetterboxId, true}},
     {kNotWith24p},
     {7},
     [](const Rig& r) {
       EXPECT_EQ(r.model.copy(D::Options).values.letterboxCrop, 0);
       EXPECT_EQ(r.model.copy(D::Options).noLetterbox, 1);
     }},
    {"SqueezeRefusedAfterCropTaken",
     [](Rig& r) {
       r.committed.remove2332 = 1;
       r.model.show(D::Options);
     },
     D::Options,
     {{1002, true}, {kNoLetterboxId, false}},
     {{1002, false}, {kNoLetterboxId, true}},
     {kNotWith24p},
     {9},
     [](const Rig& r) {
       // Crop (unchecked) and "No Letterbox" were taken before squeeze was refused.
       EXPECT_EQ(r.model.copy(D::Options).noLetterbox, 0);
       EXPECT_EQ(r.model.copy(D::Options).values.letterboxSqueeze, 0);
     }},
    {"Open24pDialogDecidesOverCommittedRecord",
     [](Rig& r) {
       r.committed.remove32 = 1;
       r.model.show(D::Options);
       r.model.show(D::Edit24p);
       r.click(D::Edit24p, {{1028, false}});
     },
     D::Options,
     {{1016, true}},
     {{1016, true}},
     {},
     {10},
     [](const Rig& r) { EXPECT_EQ(r.model.copy(D::Options).values.redBoost, 1); }},
    {"BoxAlreadySetShowsNoTopic",
     [](Rig& r) {
       r.committed.addGrain = 1;
       r.model.show(D::Options);
     },
     D::Options,
     {{1016, true}},
     {{1016, true}, {1015, true}},
     {},
     {10},
     nullptr},
    {"NoLetterboxShowsItsTopic",
     [](Rig& r) {
       r.committed.letterboxCrop = 1;
       r.model.show(D::Options);
     },
     D::Options,
     {{1003, false}, {kNoLetterboxId, true}},
     {{kNoLetterboxId, true}},
     {},
     {8},
     [](const Rig& r) {
       EXPECT_EQ(r.model.copy(D::Options).values.letterboxCrop, 0);
       EXPECT_EQ(r.model.copy(D::Options).noLetterbox, 1);
     }},
    {"FilmMotionChecksDeinterlaceAndClearsCommitted24p",
     [](Rig& r) {
       r.committed.remove32 = 1;
       r.committed.twoPassRemoval = 1;
       r.model.show(D::Options);
     },
     D::Options,
     {{1039, true}},
     {{1039, true}, {1005, true}},
     {kTurnsOff24p},
     {13},
     [](const Rig& r) {
       EXPECT_EQ(r.model.copy(D::Options).values.filmMotion24, 1);
       EXPECT_EQ(r.model.copy(D::Options).values.deinterlace, 1);
       EXPECT_FALSE(r.committed.any24pEdit());
       EXPECT_EQ(r.committed.twoPassRemoval, 0);
       EXPECT_EQ(r.committed.output23976, 0);
       EXPECT_FALSE(r.model.controls(D::Edit24p).check(1038));
       EXPECT_FALSE(r.model.controls(D::Edit24p).check(1028));
     }},
    {"DeinterlaceWarnsOnInsertionAndClearsIt",
     [](Rig& r) {
       r.committed.add2332 = 1;
       r.model.show(D::Options);
     },
     D::Options,
     {{1005, true}},
     {{1005, true}, {1039, false}},
     {kTurnsOff24p},
     {12},
     [](const Rig& r) {
       EXPECT_EQ(r.committed.add2332, 0);
       EXPECT_EQ(r.committed.output23976, 0);
     }},
    {"DeinterlaceRefillsTheOpen24pDialog",
     [](Rig& r) {
       r.model.show(D::Options);
       r.model.show(D::Edit24p);
       r.click(D::Edit24p, {{1025, true}});
     },
     D::Options,
     {{1005, true}},
     {{1005, true}},
     {kTurnsOff24p},
     {12},
     [](const Rig& r) {
       EXPECT_EQ(r.model.copy(D::Edit24p).values.add32, 0);
       EXPECT_FALSE(r.model.controls(D::Edit24p).check(1025));
     }},
    {"UncheckingDeinterlaceUnchecksFilmMotion",
     [](Rig& r) {
       r.committed.deinterlace = 1;
       r.committed.filmMotion24 = 1;
       r.model.show(D::Options);
     },
     D::Options,
     {{1005, false}},
     {{1005, false}, {1039, false}},
     {},
     {},
     [](const Rig& r) {
       EXPECT_EQ(r.model.copy(D::Options).values.deinterlace, 0);
       EXPECT_EQ(r.model.copy(D::Options).values.filmMotion24, 0);
       EXPECT_EQ(r.committed.output23976, 1);  // nothing set: the 24P options stay
     }},
    {"MotionMaskRefusedWhileRemovingPulldown",
     [](Rig& r) {
       r.committed.remove2332 = 1;
       r.committed.blurLines = 1;
       r.model.show(D::Advanced);
     },
     D::Advanced,
     {{1012, true}},
     {{1012, false}, {1018, false}, {1019, false}},
     {kNotWith24p},
     {14},
     [](const Rig& r) {
       EXPECT_EQ(r.model.copy(D::Advanced).values.showMotionMask, 0);
       EXPECT_EQ(r.model.copy(D::Advanced).values.blurLines, 1);  // the copy keeps its value
     }},
    {"LineMaskRefusedBeforeLineDetectorIsTaken",
     [](Rig& r) {
       r.committed.remove32 = 1;
       r.model.show(D::Advanced);
     },
     D::Advanced,
     {{1018, true}, {1013, true}},
     {{1018, false}, {1013, true}},
     {kNotWith24p},
     {15, 16},
     [](const Rig& r) { EXPECT_EQ(r.model.copy(D::Advanced).values.lineDetector, 0); }},
    {"MasksAcceptedWhileConverting60i",
     [](Rig& r) {
       r.committed.convert60iTo24p = 1;
       r.model.show(D::Advanced);
     },
     D::Advanced,
     {{1012, true}},
     {{1012, true}},
     {},
     {14},
     [](const Rig& r) { EXPECT_EQ(r.model.copy(D::Advanced).values.showMotionMask, 1); }},
    {"YuvTakenWithoutTest",
     [](Rig& r) {
       r.committed.remove32 = 1;
       r.model.show(D::Advanced);
     },
     D::Advanced,
     {{1036, true}},
     {{1036, true}},
     {},
     {18},
     [](const Rig& r) { EXPECT_EQ(r.model.copy(D::Advanced).values.yuvProcessing, 1); }},
    {"Edit24pBoxesTakenWithoutTest",
     [](Rig& r) {
       r.committed.deinterlace = 1;
       r.model.show(D::Edit24p);
     },
     D::Edit24p,
     {{1028, true}, {1038, false}},
     {{1028, true}, {1038, false}},
     {},
     {24},
     [](const Rig& r) {
       EXPECT_EQ(r.model.copy(D::Edit24p).values.remove32, 1);
       EXPECT_EQ(r.model.copy(D::Edit24p).values.output23976, 0);
       EXPECT_EQ(r.committed.remove32, 0);
     }},
};

TEST(OptionDialogsModel, ClickRules) {
  for (const ClickCase& c : kClickCases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    c.before(rig);
    rig.sink.entries.clear();
    const DialogOutcome out = rig.click(c.dialog, c.click);
    for (auto [id, on] : c.controlsAfter) {
      EXPECT_EQ(rig.model.controls(c.dialog).check(id), on) << "control " << id;
    }
    EXPECT_EQ(out.notices, c.notices);
    EXPECT_EQ(rig.shownNotices(), c.notices);
    EXPECT_EQ(out.topics, c.topics);
    EXPECT_FALSE(out.committed || out.hidden);
    if (c.expect) c.expect(rig);
  }
}

struct CommitCase {
  const char* name;
  std::function<void(Rig&)> before;  // shows the dialogs and fills controls
  D dialog;
  bool refused;
  Strings notices;
  Topics topics;
  std::function<void(const Rig&)> expect;
};

void type(Rig& r, D dialog, int id, const char* text) { r.model.controls(dialog).edits[id] = text; }

const CommitCase kCommitCases[] = {
    {"RefusedWhileAJobRuns",
     [](Rig& r) {
       r.job.jobBusy = 1;
       r.model.show(D::Edit24p);
     },
     D::Edit24p,
     true,
     {std::string(kStopProcessFirstText)},
     {},
     nullptr},
    {"OptionsRefusedWhileAdvancedIsOpen",
     [](Rig& r) {
       r.model.show(D::Options);
       r.model.show(D::Advanced);
     },
     D::Options,
     true,
     {std::string(kCloseAdvancedFirstText)},
     {},
     nullptr},
    {"OptionsRefusedWhile24pIsOpen",
     [](Rig& r) {
       r.model.show(D::Options);
       r.model.show(D::Edit24p);
     },
     D::Options,
     true,
     {std::string(kClose24pFirstText)},
     {},
     nullptr},
    {"OptionsCommitsItsCopyAndClears24pForDeinterlace",
     [](Rig& r) {
       r.committed.reverseFieldOrder = 1;
       r.model.show(D::Options);
       r.click(D::Options, {{1015, true}});
       r.click(D::Options, {{1005, true}});
       r.committed.remove32 = 1;  // set behind the dialog's back: the commit clears it again
     },
     D::Options,
     false,
     {},
     {kOptionsCommittedTopic},
     [](const Rig& r) {
       EXPECT_EQ(r.committed.addGrain, 1);
       EXPECT_EQ(r.committed.deinterlace, 1);
       EXPECT_EQ(r.committed.remove32, 0);
       EXPECT_EQ(r.committed.output23976, 0);
       EXPECT_EQ(r.committed.reverseFieldOrder, 1);
     }},
    {"AdvancedClampsSilentlyAndTakesTheFolder",
     [](Rig& r) {
       r.model.show(D::Advanced);
       type(r, D::Advanced, 1014, "5000");
       type(r, D::Advanced, 1016, "0");
       type(r, D::Advanced, 1017, "101");
       type(r, D::Advanced, 1041, "720x");
       type(r, D::Advanced, 1042, "tall");
       type(r, D::Advanced, 1037, "2");
       type(r, D::Advanced, kOutputFolderEditId, "/srv/out");
       r.click(D::Advanced, {{1045, true}});
     },
     D::Advanced,
     false,
     {},
     {},
     [](const Rig& r) {
       EXPECT_EQ(r.committed.motionSensitivity, 1000);
       EXPECT_EQ(r.committed.grainAmount, 1);
       EXPECT_EQ(r.committed.redBoostAmount, 100);
       EXPECT_EQ(r.committed.resizeWidth, 720);
       EXPECT_EQ(r.committed.resizeHeight, 1080);  // not a number: keeps its value
       EXPECT_EQ(r.committed.resizeEnabled, 1);
       EXPECT_EQ(r.committed.blurAmount, 2);
       EXPECT_EQ(r.committed.outputFolderText(), "/srv/out");
     }},
    {"AdvancedBlurZeroRefusedAfterTheRestIsCommitted",
     [](Rig& r) {
       r.model.show(D::Advanced);
       type(r, D::Advanced, 1014, "70");
       type(r, D::Advanced, 1037, "0");
       type(r, D::Advanced, 1041, "960");
       type(r, D::Advanced, kOutputFolderEditId, "/srv/out");
       r.click(D::Advanced, {{1034, true}});
     },
     D::Advanced,
     true,
     {"Blur Amount must be 1, 2 or 3"},
     {},
     [](const Rig& r) {
       EXPECT_EQ(r.committed.blurAmount, 1);
       EXPECT_EQ(r.model.controls(D::Advanced).edit(1037), "1");
       EXPECT_EQ(r.committed.motionSensitivity, 70);
       EXPECT_EQ(r.committed.resizeWidth, 960);
       EXPECT_EQ(r.committed.userSelectsCompression, 1);
       EXPECT_EQ(r.committed.outputFolderText(), "");
     }},
    {"AdvancedBlurFourBecomesThree",
     [](Rig& r) {
       r.model.show(D::Advanced);
       type(r, D::Advanced, 1037, "4");
     },
     D::Advanced,
     true,
     {"Blur Amount must be 1, 2 or 3"},
     {},
     [](const Rig& r) {
       EXPECT_EQ(r.committed.blurAmount, 3);
       EXPECT_EQ(r.model.controls(D::Advanced).edit(1037), "3");
     }},
    {"AdvancedFolderStopsAtALineEnd",
     [](Rig& r) {
       r.model.show(D::Advanced);
       type(r, D::Advanced, kOutputFolderEditId, "/a\n7 7 7");
     },
     D::Advanced,
     false,
     {},
     {},
     [](const Rig& r) { EXPECT_EQ(r.committed.outputFolderText(), "/a"); }},
    {"Edit24pFlickerSevenRefusedAsFour",
     [](Rig& r) {
       r.model.show(D::Edit24p);
       r.click(D::Edit24p, {{1028, true}});
       type(r, D::Edit24p, 1027, "7");
       type(r, D::Edit24p, 1033, "2");
     },
     D::Edit24p,
     true,
     {"Flicker Removal must be 0-4"},
     {},
     [](const Rig& r) {
       EXPECT_EQ(r.committed.flickerRemoval, 4);
       EXPECT_EQ(r.model.controls(D::Edit24p).edit(1027), "4");
       EXPECT_EQ(r.committed.remove32, 1);          // taken before the refusal
       EXPECT_EQ(r.committed.audioDelayFrames, 0);  // not reached
     }},
    {"Edit24pNegativeFlickerBecomesZero",
     [](Rig& r) {
       r.committed.flickerRemoval = 3;
       r.model.show(D::Edit24p);
       type(r, D::Edit24p, 1027, "-1");
     },
     D::Edit24p,
     true,
     {"Flicker Removal must be 0-4"},
     {},
     [](const Rig& r) { EXPECT_EQ(r.committed.flickerRemoval, 0); }},
    {"Edit24pDefaultTurnsOffDeinterlaceAndSaysSo",
     [](Rig& r) {
       r.committed.deinterlace = 1;
       r.committed.lineDetector = 1;
       r.committed.blurLines = 1;
       r.committed.reserved9 = 0;
       r.committed.addGrain = 1;
       r.model.show(D::Options);
       r.model.show(D::Edit24p);
       type(r, D::Edit24p, 1033, "2");
     },
     D::Edit24p,
     false,
     {std::string(kOptionsTurnedOffText)},
     {},
     [](const Rig& r) {
       EXPECT_EQ(r.model.copy(D::Options).values.deinterlace, 0);
       EXPECT_FALSE(r.model.controls(D::Options).check(1005));
       EXPECT_EQ(r.model.copy(D::Options).values.addGrain, 1);  // output23976 alone keeps effects
       EXPECT_EQ(r.committed.deinterlace, 1);  // the options dialog's own commit takes it
       EXPECT_EQ(r.committed.reserved9, 3);
       EXPECT_EQ(r.committed.lineDetector, 0);
       EXPECT_EQ(r.committed.blurLines, 0);
       EXPECT_EQ(r.committed.audioDelayFrames, 2);
     }},
    {"Edit24pConvert60iKeepsMasksAndDropsEffects",
     [](Rig& r) {
       r.committed.showMotionMask = 1;
       r.committed.blurLines = 1;
       r.committed.letterboxSqueeze = 1;
       r.model.show(D::Options);
       r.model.show(D::Edit24p);
       r.click(D::Edit24p, {{1029, true}});
     },
     D::Edit24p,
     false,
     {},
     {},
     [](const Rig& r) {
       EXPECT_EQ(r.committed.showMotionMask, 1);
       EXPECT_EQ(r.committed.blurLines, 0);
       EXPECT_EQ(r.model.copy(D::Options).values.letterboxSqueeze, 0);
       EXPECT_EQ(r.model.copy(D::Options).noLetterbox, 1);
       EXPECT_TRUE(r.model.controls(D::Options).check(kNoLetterboxId));
       EXPECT_FALSE(r.model.controls(D::Options).check(1002));
     }},
    {"Edit24pAdd32AloneKeepsEffects",
     [](Rig& r) {
       r.committed.redBoost = 1;
       r.model.show(D::Options);
       r.model.show(D::Edit24p);
       r.click(D::Edit24p, {{1025, true}, {1038, false}});
     },
     D::Edit24p,
     false,
     {},
     {},
     [](const Rig& r) { EXPECT_EQ(r.model.copy(D::Options).values.redBoost, 1); }},
    {"Edit24pNothingSetTouchesNothing",
     [](Rig& r) {
       r.committed.deinterlace = 1;
       r.committed.showLineMask = 1;
       r.model.show(D::Options);
       r.model.show(D::Edit24p);
       r.click(D::Edit24p, {{1038, false}});
     },
     D::Edit24p,
     false,
     {},
     {},
     [](const Rig& r) {
       EXPECT_EQ(r.model.copy(D::Options).values.deinterlace, 1);
       EXPECT_EQ(r.committed.showLineMask, 1);
       EXPECT_EQ(r.committed.output23976, 0);
     }},
};

TEST(OptionDialogsModel, CommitStepsAndRefusals) {
  for (const CommitCase& c : kCommitCases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    c.before(rig);
    rig.sink.entries.clear();
    const DialogOutcome out = rig.model.commit(c.dialog);
    EXPECT_EQ(out.refused, c.refused);
    EXPECT_EQ(out.committed, !c.refused);
    EXPECT_EQ(out.hidden, !c.refused);
    EXPECT_EQ(rig.model.isShown(c.dialog), c.refused) << "a refusal keeps the dialog shown";
    EXPECT_EQ(out.saveOptionsFile, !c.refused && c.dialog == D::Options);
    EXPECT_EQ(out.notices, c.notices);
    EXPECT_EQ(rig.shownNotices(), c.notices);
    EXPECT_EQ(out.topics, c.topics);
    if (c.expect) c.expect(rig);
  }
}

TEST(OptionDialogsModel, CancelKeepsTheClickThatCleared24pAndDropsTheCopy) {
  Rig rig;
  rig.committed.remove32 = 1;
  rig.model.show(D::Options);
  rig.click(D::Options, {{1039, true}});
  const DialogOutcome out = rig.model.cancel(D::Options);
  EXPECT_TRUE(out.hidden);
  EXPECT_FALSE(out.committed);
  EXPECT_FALSE(rig.model.isShown(D::Options));
  EXPECT_EQ(rig.committed.remove32, 0);  // cleared on the click, not undone
  EXPECT_EQ(rig.committed.filmMotion24, 0);
  EXPECT_EQ(rig.committed.deinterlace, 0);
  rig.model.show(D::Options);  // the copy is filled again from the record
  EXPECT_FALSE(rig.model.controls(D::Options).check(1039));
}

TEST(OptionDialogsModel, ShowFillsControlsFromTheRecord) {
  Rig rig;
  rig.committed.letterboxSqueeze = 1;
  rig.committed.grainAmount = 9;
  rig.committed.audioDelayFrames = -2;
  rig.committed.setOutputFolder("/media/out");
  for (D d : {D::Options, D::Advanced, D::Edit24p}) rig.model.show(d);
  EXPECT_TRUE(rig.model.controls(D::Options).check(1002));
  EXPECT_FALSE(rig.model.controls(D::Options).check(kNoLetterboxId));
  EXPECT_EQ(rig.model.controls(D::Advanced).edit(1016), "9");
  EXPECT_EQ(rig.model.controls(D::Advanced).edit(1014), "50");
  EXPECT_EQ(rig.model.controls(D::Advanced).edit(kOutputFolderEditId), "/media/out");
  EXPECT_EQ(rig.model.controls(D::Edit24p).edit(1033), "-2");
  EXPECT_TRUE(rig.model.controls(D::Edit24p).check(1038));
  for (D d : {D::Options, D::Advanced, D::Edit24p}) EXPECT_TRUE(rig.model.isShown(d));
}

TEST(OptionDialogsModel, AdvancedCommitHandsTheYuvChoiceToTheMpeg2Hook) {
  Rig rig;
  std::vector<int> seen;
  rig.model.setMpeg2ColourHook([&](int yuv) { seen.push_back(yuv); });
  rig.model.show(D::Advanced);
  rig.click(D::Advanced, {{1036, true}});
  rig.model.controls(D::Advanced).edits[1037] = "9";  // refused, yet the choice was applied
  rig.model.commit(D::Advanced);
  rig.click(D::Advanced, {{1036, false}});
  rig.model.controls(D::Advanced).edits[1037] = "1";
  rig.model.commit(D::Advanced);
  EXPECT_EQ(seen, (std::vector<int>{1, 0}));
}

TEST(OptionDialogsModel, FocusTopicsAndBrowsedFolder) {
  Rig rig;
  const struct {
    D dialog;
    int id;
    int topic;
  } cases[] = {{D::Advanced, 1014, 30}, {D::Advanced, 1016, 31}, {D::Advanced, 1017, 32},
               {D::Advanced, 1037, 33}, {D::Advanced, 1039, 34}, {D::Edit24p, 1033, 35},
               {D::Edit24p, 1027, 36},  {D::Advanced, 1041, 0},  {D::Options, 1016, 0}};
  for (const auto& c : cases) {
    const DialogOutcome out = rig.model.focused(c.dialog, c.id);
    EXPECT_EQ(out.topics, c.topic ? Topics{c.topic} : Topics{}) << c.id;
  }
  rig.model.browsedOutputFolder("/srv/video/out/");
  EXPECT_EQ(rig.committed.outputFolderText(), "/srv/video/out");
  EXPECT_EQ(rig.model.controls(D::Advanced).edit(kOutputFolderEditId), "/srv/video/out");
  rig.model.browsedOutputFolder("/");
  EXPECT_EQ(rig.committed.outputFolderText(), "/");
  // A "\\" is part of the folder's name, not a separator to drop.
  rig.model.browsedOutputFolder("/srv/out\\");
  EXPECT_EQ(rig.committed.outputFolderText(), "/srv/out\\");
}

TEST(OptionDialogsModel, ParsesNumbersAsPercentD) {
  const struct {
    const char* text;
    bool ok;
    int32_t value;
  } cases[] = {
      {"42", true, 42},
      {"  -7", true, -7},
      {"+5", true, 5},
      {"12abc", true, 12},
      {"abc", false, 99},
      {"", false, 99},
      {"-", false, 99},
      {" ", false, 99},
      {"2147483647", true, INT32_MAX},
      {"99999999999", true, INT32_MAX},
      {"-99999999999", true, INT32_MIN},
  };
  for (const auto& c : cases) {
    int32_t value = 99;
    EXPECT_EQ(parseDialogNumber(c.text, value), c.ok) << '"' << c.text << '"';
    EXPECT_EQ(value, c.value) << '"' << c.text << '"';
  }
}

TEST(OptionDialogsModel, EveryControlOfTheTableHasOneDialogBinding) {
  // Each help and focus control names a field of its own dialog (or the two controls without
  // one), so a wrong dialog in the options table shows up here.
  for (const HelpControl& h : kHelpControls) {
    if (h.dialog == D::Options && h.controlId == kNoLetterboxId) continue;
    const OptionField* f = fieldOfControl(h.dialog, h.controlId);
    ASSERT_NE(f, nullptr) << h.controlId;
    EXPECT_EQ(f->rule, OptionRule::Flag) << f->name;
  }
  for (const FocusControl& c : kFocusControls) {
    if (c.controlId == kOutputFolderEditId) continue;
    const OptionField* f = fieldOfControl(c.dialog, c.controlId);
    ASSERT_NE(f, nullptr) << c.controlId;
    EXPECT_NE(f->rule, OptionRule::Flag) << f->name;
  }
  int flags = 0;
  for (const OptionField& f : kOptionFields) {
    if (f.dialog != D::None && f.rule == OptionRule::Flag) ++flags;
  }
  EXPECT_EQ(flags, static_cast<int>(kHelpControls.size()) - 1);  // all but "No Letterbox"
}

// Values a user could have saved: a 3:2 removal job with its qualifiers and advanced choices.
ProcessingOptions savedRemovalJob() {
  ProcessingOptions o;
  o.remove32 = 1;
  o.twoPassRemoval = 1;
  o.flickerRemoval = 2;
  o.audioDelayFrames = 3;
  o.yuvProcessing = 1;
  o.motionSensitivity = 300;
  o.grainAmount = 12;
  o.redBoostAmount = 30;
  o.blurAmount = 2;
  o.resizeEnabled = 1;
  o.resizeWidth = 720;
  o.resizeHeight = 480;
  o.alwaysMakeQuickTime = 1;
  o.userSelectsOutputFolder = 1;
  o.reverseFieldOrder = 1;
  o.reserved8 = 5;
  o.setOutputFolder("/srv/out");
  return o;
}

TEST(OptionDialogsModel, OptionsFileRoundTripThroughTheDialogs) {
  test::TempDir dir;
  const std::string path = dir.file("Kelvo.cfg");
  const std::string original = formatOptionsText(savedRemovalJob());
  test::writeFile(path, original);

  Rig rig;
  OptionsFile file;
  ASSERT_TRUE(file.load(path, rig.committed));
  // Showing and committing every dialog unchanged gives back the same file.
  for (D d : {D::Advanced, D::Edit24p, D::Options}) {
    rig.model.show(d);
    ASSERT_TRUE(rig.model.commit(d).committed) << dialogTitle(d);
  }
  EXPECT_TRUE(rig.sink.entries.empty());
  ASSERT_TRUE(file.save(rig.committed));
  EXPECT_EQ(test::readFile(path), original);

  // Changes made through the dialogs reach the file and come back.
  rig.model.show(D::Advanced);
  rig.model.controls(D::Advanced).edits[1014] = "77";
  rig.model.controls(D::Advanced).edits[kOutputFolderEditId] = "/srv";
  rig.click(D::Advanced, {{1036, false}});
  ASSERT_TRUE(rig.model.commit(D::Advanced).committed);
  rig.model.show(D::Options);
  rig.click(D::Options, {{1005, true}});
  const DialogOutcome out = rig.model.commit(D::Options);
  ASSERT_TRUE(out.saveOptionsFile);
  ASSERT_TRUE(file.save(rig.committed));

  ProcessingOptions back;
  ASSERT_TRUE(readOptionsFile(path, back));
  EXPECT_EQ(formatOptionsText(back), formatOptionsText(rig.committed));
  EXPECT_EQ(back.motionSensitivity, 77);
  EXPECT_EQ(back.yuvProcessing, 0);
  EXPECT_EQ(back.deinterlace, 1);
  EXPECT_EQ(back.remove32, 0);
  EXPECT_EQ(back.outputFolderText(), "/srv");
  EXPECT_EQ(back.reserved8, 5);
}

}  // namespace
}  // namespace kelvo
