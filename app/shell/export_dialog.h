// CExportDlg: File > Export. The user picks one of the container and codec pairs the codec
// library can write and a file; Export runs the export on a thread of its own while the bar
// shows its progress, and Cancel stops it (the file chosen is then left as it was). An existing
// file of that name is replaced once the new one is whole.
#pragma once

#include <QDialog>
#include <QTimer>
#include <memory>
#include <string>
#include <thread>

#include "app/shell/export_job.h"

class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace kelvo {

class PlaybackSource;

class CExportDlg : public QDialog {
 public:
  // source: the open movie, opened and not begun; suggested: the file offered first.
  CExportDlg(std::unique_ptr<PlaybackSource> source, const std::string& suggested,
             QWidget* parent = nullptr);
  ~CExportDlg() override;

  // The result of the last export (0 after a successful one).
  int result() const { return progress_.result; }
  bool running() const { return worker_.joinable(); }

 protected:
  void reject() override;

 private:
  void start();
  void poll();
  void formatChanged();

  std::unique_ptr<PlaybackSource> source_;
  ExportProgress progress_;
  std::thread worker_;
  QTimer timer_;
  QComboBox* format_ = nullptr;
  QLineEdit* file_ = nullptr;
  QProgressBar* bar_ = nullptr;
  QPushButton* start_ = nullptr;
  QPushButton* browse_ = nullptr;
};

}  // namespace kelvo
