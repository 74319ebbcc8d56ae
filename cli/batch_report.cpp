#include "cli/batch_report.h"

#include <nlohmann/json.hpp>

#include "cli/atomic_file.h"

namespace kelvo::cli {

const char* entryStatusName(EntryStatus status) {
  switch (status) {
    case EntryStatus::Pending:
      return "pending";
    case EntryStatus::Done:
      return "done";
    case EntryStatus::Refused:
      return "refused";
    case EntryStatus::Failed:
      return "failed";
    case EntryStatus::Aborted:
      return "aborted";
  }
  return "pending";
}

BatchReport::BatchReport(std::string path, const std::vector<std::string>& sources)
    : path_(std::move(path)) {
  entries_.resize(sources.size());
  for (size_t i = 0; i < sources.size(); ++i) entries_[i].source = sources[i];
}

void BatchReport::entryStarted(size_t i) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (i >= entries_.size()) return;
  current_ = i;
  entries_[i].started = std::chrono::steady_clock::now();
}

void BatchReport::entryEnded(size_t i, const EntryOutcome& outcome) {
  std::lock_guard<std::mutex> lock(mutex_);
  current_.reset();
  if (i >= entries_.size()) return;
  Entry& e = entries_[i];
  e.status = entryStatusName(outcome.status);
  e.output = outcome.produced ? outcome.targetPath : std::string();
  e.outputNameTaken = outcome.produced ? outcome.takenName : std::string();
  e.framesWritten = outcome.framesWritten;
  e.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - e.started).count();
}

void BatchReport::message(std::string_view kind, std::string_view text) {
  std::lock_guard<std::mutex> lock(mutex_);
  Message m{std::string(kind), std::string(text)};
  if (current_) {
    entries_[*current_].messages.push_back(std::move(m));
  } else {
    runMessages_.push_back(std::move(m));
  }
}

void BatchReport::addEntryMessage(size_t i, std::string_view kind, std::string_view text) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (i < entries_.size()) entries_[i].messages.push_back({std::string(kind), std::string(text)});
}

void BatchReport::finish(int exitStatus) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (Entry& e : entries_) {
    if (e.status == "pending") e.status = "aborted";
  }
  current_.reset();
  complete_ = true;
  exitStatus_ = exitStatus;
}

std::string BatchReport::textLocked() const {
  using json = nlohmann::ordered_json;
  auto messages = [](const std::vector<Message>& list) {
    json out = json::array();
    for (const Message& m : list) out.push_back({{"kind", m.kind}, {"text", m.text}});
    return out;
  };
  json entries = json::array();
  for (const Entry& e : entries_) {
    json item;
    item["source"] = e.source;
    item["output"] = e.output.empty() ? json(nullptr) : json(e.output);
    item["outputNameTaken"] = e.outputNameTaken.empty() ? json(nullptr) : json(e.outputNameTaken);
    item["status"] = e.status;
    item["messages"] = messages(e.messages);
    item["framesWritten"] = e.framesWritten;
    // Milliseconds are enough; more digits only make two reports of one run differ.
    item["seconds"] = static_cast<double>(static_cast<int64_t>(e.seconds * 1000.0 + 0.5)) / 1000.0;
    entries.push_back(std::move(item));
  }
  json doc;
  doc["format"] = "kelvo-cli report";
  doc["version"] = 1;
  doc["complete"] = complete_;
  doc["exitStatus"] = complete_ ? json(exitStatus_) : json(nullptr);
  doc["entries"] = std::move(entries);
  doc["messages"] = messages(runMessages_);
  // Paths are bytes; any that are not UTF-8 are written with U+FFFD in their place.
  return doc.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

std::string BatchReport::text() {
  std::lock_guard<std::mutex> lock(mutex_);
  return textLocked();
}

bool BatchReport::write(std::string& error) {
  std::lock_guard<std::mutex> lock(mutex_);
  return replaceFileAtomically(path_, textLocked(), error);
}

}  // namespace kelvo::cli
