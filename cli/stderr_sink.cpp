#include "cli/stderr_sink.h"

namespace kelvo::cli {
namespace {

// The prompt noticeBox adds for a box with an OK button; a terminal has no button.
constexpr std::string_view kOkPrompt = "\nPress OK to continue.";

}  // namespace

void StderrSink::clearLineLocked() {
  if (!lineShown_) return;
  std::fputs("\r\033[K", out_);
  lineShown_ = false;
}

void StderrSink::write(std::string_view prefix, std::string_view kind, std::string_view text) {
  const std::string context = context_ ? context_() : std::string();
  while (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  if (observer_) observer_(kind, text);
  std::lock_guard<std::mutex> lock(mutex_);
  clearLineLocked();
  std::fwrite(prefix.data(), 1, prefix.size(), out_);
  std::fwrite(context.data(), 1, context.size(), out_);
  std::fwrite(text.data(), 1, text.size(), out_);
  std::fputc('\n', out_);
  std::fflush(out_);
}

void StderrSink::showError(std::string_view text) { write("error: ", "error", text); }

void StderrSink::showNotice(std::string_view text, bool droppedByBatch) {
  const bool asksForOk =
      text.size() >= kOkPrompt.size() && text.substr(text.size() - kOkPrompt.size()) == kOkPrompt;
  if (asksForOk) text.remove_suffix(kOkPrompt.size());
  write(droppedByBatch ? "notice (batch): " : "notice: ", asksForOk ? "notice" : "status", text);
}

void StderrSink::hideProgress() { endProgress(); }

void StderrSink::progress(std::string_view line) {
  if (!drawProgress_) return;
  std::lock_guard<std::mutex> lock(mutex_);
  std::fputs("\r\033[K", out_);
  std::fwrite(line.data(), 1, line.size(), out_);
  std::fflush(out_);
  lineShown_ = true;
}

void StderrSink::endProgress() {
  std::lock_guard<std::mutex> lock(mutex_);
  clearLineLocked();
  std::fflush(out_);
}

}  // namespace kelvo::cli
