// The messages of a batch, told apart by entry: every message raised while an entry runs is
// prefixed with the entry's file name ("clip.avi: "), as kelvo-cli prints them, and the batch
// keeps, for each entry that made no output, how it ended and the first thing said about it,
// so the batch can end with a list of those entries and why.
//
// EntryMessageSink wraps the sink that shows the messages; the engine's entryStarted and
// entryEnded hooks feed it. Messages come on whichever thread raises them (mostly the job's
// worker); the list is read on any thread once the batch has ended.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "app/engine.h"
#include "core/messages.h"

namespace kelvo {

// What a message of entry `index` (from 0) with this path begins with: its file name and ": ",
// or "entry N: " (N from 1) when the path names no file (an empty batch line).
std::string entryMessagePrefix(std::string_view entryPath, size_t index);

// An entry of a batch that made no output.
struct EntryProblem {
  std::string name;    // as in its messages' prefix, without the ": "
  EntryStatus status;  // Failed, Refused or Aborted
  std::string reason;  // the first line of its first error, else of its first notice; may be ""
};

// The list a batch ends with: one line per entry, "clip.avi: failed: <reason>". Empty when
// there is none.
std::string formatEntryProblems(const std::vector<EntryProblem>& problems);

class EntryMessageSink : public MessageSink {
 public:
  // shown: where the messages go (not owned; may be null: messages are only recorded).
  explicit EntryMessageSink(MessageSink* shown) : shown_(shown) {}

  // A batch entry begins or ends (the engine's hooks, on the worker). The first entry of a
  // batch forgets the previous batch's list.
  void entryStarted(const EntryOutcome& outcome);
  void entryEnded(const EntryOutcome& outcome);
  // The entries of the last batch that made no output, in their order.
  std::vector<EntryProblem> problems() const;
  // Takes the list away (it has been shown).
  std::vector<EntryProblem> takeProblems();

  void showError(std::string_view text) override;
  void showNotice(std::string_view text, bool droppedByBatch) override;
  void hideProgress() override;

 private:
  // Keeps text as the current entry's reason if it is the first of its kind, and returns the
  // prefix to show it with.
  std::string note(std::string_view text, bool error);

  MessageSink* shown_;
  mutable std::mutex mutex_;
  bool inEntry_ = false;                // guarded by mutex_
  std::string name_;                    // the current entry's, guarded by mutex_
  std::string firstError_;              // guarded by mutex_
  std::string firstNotice_;             // guarded by mutex_
  std::vector<EntryProblem> problems_;  // guarded by mutex_
};

}  // namespace kelvo
