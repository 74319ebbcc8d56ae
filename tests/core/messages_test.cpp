#include "core/messages.h"

#include <gtest/gtest.h>

#include "core/job_state.h"

namespace kelvo {
namespace {

struct MessagesTest : ::testing::Test {
  JobState job;
  RecordingSink sink;
  void SetUp() override {
    installMessageSink(&sink);
    bindMessageJobState(&job);
  }
  void TearDown() override {
    installMessageSink(nullptr);
    bindMessageJobState(nullptr);
  }
};

TEST_F(MessagesTest, ErrorBoxMarksTheJobFailedEvenInABatch) {
  job.batchMode = 1;
  errorBox("Empty pathname: Could not open Movie");
  EXPECT_EQ(job.jobFailed, 1);
  ASSERT_EQ(sink.entries.size(), 1u);
  EXPECT_TRUE(sink.entries[0].isError);
  EXPECT_EQ(sink.entries[0].text, "Empty pathname: Could not open Movie");
}

TEST_F(MessagesTest, NoticeBoxAppendsThePromptAndIsMarkedDroppedInABatch) {
  noticeBox("single");
  job.batchMode = 1;
  noticeBox("batch");
  ASSERT_EQ(sink.entries.size(), 2u);
  EXPECT_EQ(sink.entries[0].text, "single\nPress OK to continue.");
  EXPECT_FALSE(sink.entries[0].dropped);
  EXPECT_TRUE(sink.entries[1].dropped);
  EXPECT_EQ(job.jobFailed, 0);
}

TEST_F(MessagesTest, ReportStatusFormatsNonZeroStatusOnly) {
  EXPECT_EQ(reportStatus(0, "ignored"), 0);
  EXPECT_TRUE(sink.entries.empty());
  EXPECT_EQ(reportStatus(-5, "DecompressImage failed"), 1);
  ASSERT_EQ(sink.entries.size(), 1u);
  EXPECT_EQ(sink.entries[0].text, "DecompressImage failed, err# -5");
  EXPECT_EQ(job.jobFailed, 1);
}

}  // namespace
}  // namespace kelvo
