#include "app/shell/export_dialog.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/job_texts.h"
#include "core/result_codes.h"
#include "platform/export/movie_export.h"
#include "viewer/playback_source.h"

namespace kelvo {

CExportDlg::CExportDlg(std::unique_ptr<PlaybackSource> source, const std::string& suggested,
                       QWidget* parent)
    : QDialog(parent), source_(std::move(source)) {
  setObjectName(QStringLiteral("EXPORT_DIALOG"));
  setWindowTitle(QStringLiteral("Export Movie"));
  format_ = new QComboBox(this);
  format_->setObjectName(QStringLiteral("exportFormat"));
  for (const ExportFormat& f : listExportFormats())
    format_->addItem(QString::fromStdString(f.name),
                     QStringList{QString::fromStdString(f.id), QString::fromStdString(f.extension)});
  file_ = new QLineEdit(QString::fromStdString(suggested), this);
  file_->setObjectName(QStringLiteral("exportFile"));
  file_->setMinimumWidth(360);
  browse_ = new QPushButton(QStringLiteral("Browse..."), this);
  browse_->setObjectName(QStringLiteral("exportBrowse"));
  bar_ = new QProgressBar(this);
  bar_->setObjectName(QStringLiteral("exportProgress"));
  bar_->setRange(0, 100);
  bar_->setValue(0);
  start_ = new QPushButton(QStringLiteral("Export"), this);
  start_->setObjectName(QStringLiteral("exportStart"));
  start_->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("exportCancel"));

  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(file_, 1);
  fileRow->addWidget(browse_);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Format:"), format_);
  form->addRow(QStringLiteral("File:"), fileRow);
  form->addRow(QStringLiteral("Progress:"), bar_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(start_);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);

  connect(format_, &QComboBox::currentIndexChanged, this, [this] { formatChanged(); });
  connect(browse_, &QPushButton::clicked, this, [this] {
    const QString chosen = QFileDialog::getSaveFileName(this, QStringLiteral("Export Movie"),
                                                        file_->text());
    if (!chosen.isEmpty()) file_->setText(chosen);
  });
  connect(start_, &QPushButton::clicked, this, [this] { start(); });
  connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
  connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
  formatChanged();
}

CExportDlg::~CExportDlg() {
  progress_.cancel = true;
  if (worker_.joinable()) worker_.join();
}

void CExportDlg::formatChanged() {
  const QStringList data = format_->currentData().toStringList();
  if (data.size() != 2 || file_->text().isEmpty()) return;
  const QFileInfo info(file_->text());
  file_->setText(info.dir().filePath(info.completeBaseName() + data[1]));
}

void CExportDlg::start() {
  const QStringList data = format_->currentData().toStringList();
  if (running() || !source_ || data.size() != 2 || file_->text().isEmpty()) return;
  const std::string target = file_->text().toStdString();
  const std::string id = data[0].toStdString();
  progress_.cancel = false;
  progress_.done = false;
  bar_->setValue(0);
  for (QWidget* w : {static_cast<QWidget*>(format_), static_cast<QWidget*>(file_),
                     static_cast<QWidget*>(browse_), static_cast<QWidget*>(start_)})
    w->setEnabled(false);
  PlaybackSource* source = source_.get();
  worker_ = std::thread([this, source, target, id] { runExport(*source, target, id, progress_); });
  timer_.start(100);
}

void CExportDlg::poll() {
  bar_->setValue(progress_.percent);
  if (!progress_.done) return;
  timer_.stop();
  worker_.join();
  const int rc = progress_.result;
  if (rc == kNoErr) {
    accept();
    return;
  }
  if (progress_.cancel) {
    QDialog::reject();
    return;
  }
  for (QWidget* w : {static_cast<QWidget*>(format_), static_cast<QWidget*>(file_),
                     static_cast<QWidget*>(browse_), static_cast<QWidget*>(start_)})
    w->setEnabled(true);
  showMessage(exportFailureText(rc, file_->text().toStdString()));
}

void CExportDlg::reject() {
  // A running export is asked to stop; the dialog closes once it has.
  if (running()) {
    progress_.cancel = true;
    return;
  }
  QDialog::reject();
}

}  // namespace kelvo
