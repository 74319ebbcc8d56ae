#include "app/entry_messages.h"

#include <utility>

namespace kelvo {
namespace {

std::string firstLine(std::string_view text) {
  const size_t end = text.find_first_of("\r\n");
  return std::string(text.substr(0, end));
}

const char* statusWord(EntryStatus status) {
  switch (status) {
    case EntryStatus::Failed:
      return "failed";
    case EntryStatus::Refused:
      return "refused";
    case EntryStatus::Aborted:
      return "stopped";
    case EntryStatus::Pending:
    case EntryStatus::Done:
      break;
  }
  return "not processed";
}

}  // namespace

std::string entryMessagePrefix(std::string_view entryPath, size_t index) {
  // Batch lines may end in CR; path rules written for "\" take "/" as well.
  while (!entryPath.empty() && (entryPath.back() == '\r' || entryPath.back() == '\n'))
    entryPath.remove_suffix(1);
  const size_t slash = entryPath.find_last_of("/\\");
  std::string name(slash == std::string_view::npos ? entryPath : entryPath.substr(slash + 1));
  if (name.empty()) name = "entry " + std::to_string(index + 1);
  return name + ": ";
}

std::string formatEntryProblems(const std::vector<EntryProblem>& problems) {
  if (problems.empty()) return {};
  std::string text = "Not processed:";
  for (const EntryProblem& p : problems) {
    text += '\n';
    text += p.name;
    text += ": ";
    text += statusWord(p.status);
    if (!p.reason.empty()) {
      text += ": ";
      text += p.reason;
    }
  }
  return text;
}

void EntryMessageSink::entryStarted(const EntryOutcome& outcome) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (outcome.index == 0) problems_.clear();
  std::string prefix = entryMessagePrefix(outcome.sourcePath, outcome.index);
  prefix.resize(prefix.size() - 2);  // without ": "
  name_ = std::move(prefix);
  firstError_.clear();
  firstNotice_.clear();
  inEntry_ = true;
}

void EntryMessageSink::entryEnded(const EntryOutcome& outcome) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!inEntry_) return;
  inEntry_ = false;
  if (outcome.status == EntryStatus::Done || outcome.status == EntryStatus::Pending) return;
  problems_.push_back({name_, outcome.status, !firstError_.empty() ? firstError_ : firstNotice_});
}

std::vector<EntryProblem> EntryMessageSink::problems() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return problems_;
}

std::vector<EntryProblem> EntryMessageSink::takeProblems() {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::exchange(problems_, {});
}

std::string EntryMessageSink::note(std::string_view text, bool error) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!inEntry_) return {};
  std::string& first = error ? firstError_ : firstNotice_;
  if (first.empty()) first = firstLine(text);
  return name_ + ": ";
}

void EntryMessageSink::showError(std::string_view text) {
  const std::string prefix = note(text, true);
  if (shown_) shown_->showError(prefix.empty() ? std::string(text) : prefix + std::string(text));
}

void EntryMessageSink::showNotice(std::string_view text, bool droppedByBatch) {
  const std::string prefix = note(text, false);
  if (shown_)
    shown_->showNotice(prefix.empty() ? std::string(text) : prefix + std::string(text),
                       droppedByBatch);
}

void EntryMessageSink::hideProgress() {
  if (shown_) shown_->hideProgress();
}

}  // namespace kelvo
