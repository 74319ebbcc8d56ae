#include "options/option_assign.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

struct AssignCase {
  const char* name;
  const char* text;
  bool ok;
  int32_t stored;       // the field's value afterwards
  const char* message;  // expected refusal text ("" for any or none)
};

class OptionAssign : public ::testing::TestWithParam<AssignCase> {};

TEST_P(OptionAssign, AppliesTheFieldsRule) {
  const AssignCase& c = GetParam();
  ProcessingOptions opts;
  const AssignOutcome out = assignOption(opts, c.name, c.text);
  EXPECT_EQ(out.ok, c.ok) << out.message;
  if (*c.message != '\0') {
    EXPECT_EQ(out.message, c.message);
  }
  if (const OptionField* field = findOptionField(c.name)) {
    EXPECT_EQ(opts.*field->member, c.stored);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, OptionAssign,
    ::testing::Values(AssignCase{"deinterlace", "1", true, 1, ""},
                      AssignCase{"deinterlace", "2", false, 0, ""},
                      AssignCase{"motionSensitivity", "5000", true, 1000, ""},
                      AssignCase{"motionSensitivity", "-3", true, 0, ""},
                      AssignCase{"redBoostAmount", "0", true, 1, ""},
                      AssignCase{"grainAmount", "101", true, 100, ""},
                      AssignCase{"flickerRemoval", "4", true, 4, ""},
                      AssignCase{"flickerRemoval", "5", false, 0, "Flicker Removal must be 0-4"},
                      AssignCase{"flickerRemoval", "-1", false, 0, "Flicker Removal must be 0-4"},
                      AssignCase{"blurAmount", "3", true, 3, ""},
                      AssignCase{"blurAmount", "0", false, 1, "Blur Amount must be 1, 2 or 3"},
                      AssignCase{"audioDelayFrames", "-7", true, -7, ""},
                      AssignCase{"resizeWidth", "+720", true, 720, ""},
                      AssignCase{"grainAmount", "12abc", false, 4, ""},
                      AssignCase{"grainAmount", "", false, 4, ""},
                      AssignCase{"grainAmount", "99999999999", false, 4, ""},
                      AssignCase{"noSuchOption", "1", false, 0,
                                 "unknown option \"noSuchOption\""}));

TEST(OptionAssign, OutputFolderIsCutTo255Characters) {
  ProcessingOptions opts;
  EXPECT_TRUE(assignOption(opts, "outputFolder", std::string(300, 'd')).ok);
  EXPECT_EQ(opts.outputFolderText(), std::string(255, 'd'));
}

}  // namespace
}  // namespace kelvo
