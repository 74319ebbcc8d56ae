// Which operation an entry runs: only a plain AVI-to-AVI job skips the per-file driver.
#include <gtest/gtest.h>

#include "app/job_control.h"

namespace kelvo {
namespace {

struct EntryCase {
  const char* label;
  void (*set)(ProcessingOptions&);
  bool sourceIsAvi;
  bool outputIsAvi;
  EntryOperation expected;
};

class EntryOperationChoice : public ::testing::TestWithParam<EntryCase> {};

TEST_P(EntryOperationChoice, FollowsTheSourceTheOutputAndThe24pOptions) {
  const EntryCase& c = GetParam();
  ProcessingOptions o;
  if (c.set) c.set(o);
  SourceKind src;
  src.sourceIsAvi = c.sourceIsAvi ? 1 : 0;
  JobState job;
  job.outputIsAvi = c.outputIsAvi ? 1 : 0;
  EXPECT_EQ(chooseEntryOperation(o, src, job), c.expected);
}

constexpr auto kDriver = EntryOperation::ProcessMovie;
constexpr auto kAviToAvi = EntryOperation::ConvertAviToAvi;

INSTANTIATE_TEST_SUITE_P(
    Entries, EntryOperationChoice,
    ::testing::Values(
        EntryCase{"avi_to_avi_plain", nullptr, true, true, kAviToAvi},
        EntryCase{"avi_to_avi_deinterlaced", [](ProcessingOptions& o) { o.deinterlace = 1; }, true,
                  true, kAviToAvi},
        EntryCase{"avi_to_quicktime", nullptr, true, false, kDriver},
        EntryCase{"movie_to_avi", nullptr, false, true, kDriver},
        EntryCase{"avi_film_motion", [](ProcessingOptions& o) { o.filmMotion24 = 1; }, true, true,
                  kDriver},
        EntryCase{"avi_remove32", [](ProcessingOptions& o) { o.remove32 = 1; }, true, true,
                  kDriver},
        EntryCase{"avi_remove2332", [](ProcessingOptions& o) { o.remove2332 = 1; }, true, true,
                  kDriver},
        EntryCase{"avi_60i_to_24p", [](ProcessingOptions& o) { o.convert60iTo24p = 1; }, true, true,
                  kDriver},
        EntryCase{"avi_add32", [](ProcessingOptions& o) { o.add32 = 1; }, true, true, kDriver},
        EntryCase{"avi_add2332", [](ProcessingOptions& o) { o.add2332 = 1; }, true, true, kDriver}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace kelvo
