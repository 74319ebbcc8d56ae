#include "core/messages.h"

#include <atomic>
#include <string>

#include "core/job_state.h"

namespace kelvo {
namespace {

std::atomic<MessageSink*> g_sink{nullptr};
std::atomic<JobState*> g_job{nullptr};

}  // namespace

void installMessageSink(MessageSink* sink) { g_sink.store(sink); }
void bindMessageJobState(JobState* job) { g_job.store(job); }
MessageSink* currentMessageSink() { return g_sink.load(); }

void errorBox(std::string_view text) {
  if (JobState* job = g_job.load()) job->jobFailed = 1;
  if (MessageSink* sink = g_sink.load()) {
    sink->hideProgress();
    sink->showError(text);
  }
}

void noticeBox(std::string_view text) {
  JobState* job = g_job.load();
  const bool dropped = job != nullptr && job->batchMode != 0;
  std::string full(text);
  full += "\nPress OK to continue.";
  if (MessageSink* sink = g_sink.load()) sink->showNotice(full, dropped);
}

int reportStatus(int status, std::string_view text) {
  if (status == 0) return 0;
  std::string full(text);
  full += ", err# ";
  full += std::to_string(status);
  errorBox(full);
  return 1;
}

}  // namespace kelvo
