// The message helpers every layer uses: errorBox, noticeBox and reportStatus.
//
// They call one process-wide sink. The desktop application installs a sink that shows a modal
// box on the user-interface thread; the command line installs one that prints to stderr. The
// logic above the sink (which messages mark the job failed, which a batch drops) lives here, so
// both front ends behave alike.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kelvo {

struct JobState;

class MessageSink {
 public:
  virtual ~MessageSink() = default;
  // An error the user must see; shown even during a batch.
  virtual void showError(std::string_view text) = 0;
  // A notice. droppedByBatch is true when a batch runs, where the desktop shows nothing.
  virtual void showNotice(std::string_view text, bool droppedByBatch) = 0;
  // The progress dialog should hide (an error was shown). Optional.
  virtual void hideProgress() {}
};

// Installs the sink and the job state whose flags the helpers read and set. Either may be null:
// without a sink messages go nowhere; without a job state nothing is marked.
void installMessageSink(MessageSink* sink);
void bindMessageJobState(JobState* job);
MessageSink* currentMessageSink();

// Shows text every time, marks the job failed and hides the progress display.
void errorBox(std::string_view text);
// Shows text followed by "\nPress OK to continue." unless a batch runs.
void noticeBox(std::string_view text);
// 0 when status is 0; otherwise shows "<text>, err# <status>" as an error and returns 1.
int reportStatus(int status, std::string_view text);

// A sink that keeps every message, for tests.
class RecordingSink : public MessageSink {
 public:
  struct Entry {
    bool isError;
    bool dropped;
    std::string text;
  };
  void showError(std::string_view text) override { entries.push_back({true, false, std::string(text)}); }
  void showNotice(std::string_view text, bool dropped) override {
    entries.push_back({false, dropped, std::string(text)});
  }
  std::vector<Entry> entries;
};

}  // namespace kelvo
