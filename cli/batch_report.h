// kelvo-cli --report FILE: a machine-readable account of every entry of the run, as one JSON
// document that is rewritten whole (atomically) whenever an entry ends, so a run that is killed
// leaves the account of what it finished. The layout is described in the README.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/engine.h"

namespace kelvo::cli {

class BatchReport {
 public:
  // path: where the report goes; sources: every file of the run, in order.
  BatchReport(std::string path, const std::vector<std::string>& sources);

  // Entry i of the run (an index into sources) begins or has ended.
  void entryStarted(size_t i);
  void entryEnded(size_t i, const EntryOutcome& outcome);
  // A message shown while an entry runs belongs to it; any other to the run.
  void message(std::string_view kind, std::string_view text);
  // Adds a message of ours to entry i (one the engine did not show).
  void addEntryMessage(size_t i, std::string_view kind, std::string_view text);
  // The run has ended with exitStatus: entries that never ended count as aborted.
  void finish(int exitStatus);

  // Writes the report as it stands now. False with a reason when it could not be written.
  bool write(std::string& error);
  // The document as it stands now.
  std::string text();

 private:
  struct Message {
    std::string kind;
    std::string text;
  };
  struct Entry {
    std::string source;
    std::string output;  // empty: none
    // The naming rule's name, when it was taken and output is another; empty: it was not.
    std::string outputNameTaken;
    std::string status = "pending";
    std::vector<Message> messages;
    uint32_t framesWritten = 0;
    double seconds = 0;
    std::chrono::steady_clock::time_point started;
  };

  std::string textLocked() const;

  std::mutex mutex_;
  std::string path_;
  std::vector<Entry> entries_;
  std::vector<Message> runMessages_;
  std::optional<size_t> current_;  // the entry that runs now
  bool complete_ = false;
  int exitStatus_ = 0;
};

// The name of a status in the report: "pending", "done", "refused", "failed", "aborted".
const char* entryStatusName(EntryStatus status);

}  // namespace kelvo::cli
