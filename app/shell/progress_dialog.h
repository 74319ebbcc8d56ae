// CProgressDlg (PROGRESS_DIALOG): the running job's progress text (1007) and percentage (1006),
// with "Pause/Resume" (1008) and "Stop" (1009). Each control's object name is its id.
//
// The worker never calls the dialog: it writes the text and percentage into JobState and asks,
// through the mode hooks this dialog hands out, for the dialog to show, refresh or close; those
// requests go through the dialog's mailbox to the user-interface thread.
#pragma once

#include <QDialog>
#include <functional>

#include "app/shell/ui_mailbox.h"
#include "modes/mode_context.h"

class QPlainTextEdit;
class QProgressBar;

namespace kelvo {

struct JobState;

class CProgressDlg : public QDialog {
 public:
  CProgressDlg(JobState& job, QWidget* parent = nullptr);

  // Shown when a job's driver first sets a progress text: empty text, position 0.
  void showProgress();
  // Writes JobState's progress text and percentage into the controls.
  void refresh();
  // Restores the main window from the task bar, then hides.
  void hideProgress();

  // Stopping and pausing the MPEG-2 player, when there is one; both may stay empty.
  void setMpeg2Player(std::function<void()> stop, std::function<void()> togglePause) {
    stopMpeg2_ = std::move(stop);
    pauseMpeg2_ = std::move(togglePause);
  }

  // The mode hooks' progress calls, safe to call from the worker: show, close and refresh are
  // posted to this dialog's thread. The other members of hooks are left as they are.
  void connectModeHooks(ModeHooks& hooks);

  // Title: the pointer to further help on the web site.
  static QString titleText();

 protected:
  void closeEvent(QCloseEvent* event) override;

 public:
  void reject() override;  // Escape and the close box: as the close box

 private:
  void onStop();
  void onPauseResume();

  JobState& job_;
  UiMailbox mailbox_;
  QPlainTextEdit* text_ = nullptr;
  QProgressBar* bar_ = nullptr;
  std::function<void()> stopMpeg2_;
  std::function<void()> pauseMpeg2_;
};

}  // namespace kelvo
