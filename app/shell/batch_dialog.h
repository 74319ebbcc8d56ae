// CBatchDlg (BATCH_LIST), "Batch Processing": the batch list in edit 1030, files dropped from a
// file manager, and the buttons 1029 "Add Current File to Batch", 1031 "Start Batch", 1028
// "Clear All" and 2 "Close Window". Each control's object name is its id.
//
// The list itself is the engine's batch list text (paths separated by CR LF); the edit shows
// it, or a placeholder when it is empty. What the user types into the edit becomes the list
// only when "Start Batch" is pressed, and only when the list is not empty, so the placeholder
// never becomes an entry.
#pragma once

#include <QDialog>
#include <QString>
#include <atomic>
#include <functional>

class QPlainTextEdit;

namespace kelvo {

class CQuickTime;

// The text an empty list shows: eight line breaks, 35 blanks and the invitation.
QString batchPlaceholderText();

class CBatchDlg : public QDialog {
 public:
  explicit CBatchDlg(CQuickTime& engine, QWidget* parent = nullptr);

  // ShowBatchWindow: shows the window, sets the shown flag and refreshes it; the guide topic is
  // the caller's.
  void showBatchWindow();
  // batchWindowShown: set by showBatchWindow, cleared whenever the window is hidden.
  bool batchWindowShown() const { return shown_; }
  // Hides the window and clears the shown flag ("Close Window", the close box, a job's start).
  void hideBatchWindow();
  // The edit shows the list, or the placeholder when the list is empty.
  void refresh();
  // Appends path and CR LF to the list, when it fits in the list's capacity. False otherwise.
  bool appendPath(const std::string& path);

  // Called after "Start Batch" started a job (to start the job timer).
  void setOnJobStarted(std::function<void()> started) { jobStarted_ = std::move(started); }

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 public:
  void reject() override;  // Escape: as "Close Window"

 private:
  void onAddCurrentFile();
  void onStartBatch();
  void onClearAll();

  CQuickTime& engine_;
  QPlainTextEdit* edit_ = nullptr;
  std::atomic<bool> shown_{false};  // also read by a batch's worker opening its entries
  std::function<void()> jobStarted_;
};

}  // namespace kelvo
