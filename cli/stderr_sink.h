// kelvo-cli's message sink: every message goes to stderr at once, as "error: ...",
// "notice: ..." or, for a notice the batch loop drops in the desktop program,
// "notice (batch): ...". It also draws the progress line when stderr is a terminal.
#pragma once

#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "core/messages.h"

namespace kelvo::cli {

class StderrSink : public MessageSink {
 public:
  // drawProgress: a progress line may be drawn (stderr is a terminal and --quiet is off).
  StderrSink(std::FILE* out, bool drawProgress) : out_(out), drawProgress_(drawProgress) {}

  void showError(std::string_view text) override;
  void showNotice(std::string_view text, bool droppedByBatch) override;
  void hideProgress() override;

  // Names the entry a message belongs to, e.g. "clip.avi: ", or "" outside an entry. Called for
  // every message, on the thread that raises it.
  void setContext(std::function<std::string()> context) { context_ = std::move(context); }
  // Also hands every message to observer with its kind: "error" (an error box), "notice" (a
  // notice box, which asks for OK) or "status" (a plain message: progress of the batch).
  void setObserver(std::function<void(std::string_view kind, std::string_view text)> observer) {
    observer_ = std::move(observer);
  }

  // Redraws the progress line in place (nothing unless drawing is on).
  void progress(std::string_view line);
  // Removes the progress line, if one is shown.
  void endProgress();

 private:
  void write(std::string_view prefix, std::string_view kind, std::string_view text);
  void clearLineLocked();

  std::function<std::string()> context_;
  std::function<void(std::string_view, std::string_view)> observer_;
  std::FILE* out_;
  bool drawProgress_;
  bool lineShown_ = false;
  std::mutex mutex_;
};

}  // namespace kelvo::cli
