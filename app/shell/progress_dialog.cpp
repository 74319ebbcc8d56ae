#include "app/shell/progress_dialog.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <atomic>
#include <memory>

#include "core/job_state.h"

namespace kelvo {
namespace {

constexpr int kProgressTextId = 1007;
constexpr int kProgressBarId = 1006;
constexpr int kPauseResumeId = 1008;
constexpr int kStopId = 1009;

}  // namespace

QString CProgressDlg::titleText() {
  return QStringLiteral("Quorvid Kelvo - help and answers on the Quorvid web site");
}

CProgressDlg::CProgressDlg(JobState& job, QWidget* parent) : QDialog(parent), job_(job) {
  setObjectName(QStringLiteral("PROGRESS_DIALOG"));
  setWindowTitle(titleText());
  setModal(false);

  text_ = new QPlainTextEdit(this);
  text_->setObjectName(QString::number(kProgressTextId));
  text_->setReadOnly(true);
  text_->setMinimumWidth(380);
  text_->setFixedHeight(72);
  bar_ = new QProgressBar(this);
  bar_->setObjectName(QString::number(kProgressBarId));
  bar_->setRange(0, 100);
  bar_->setValue(0);

  auto* pause = new QPushButton(QStringLiteral("Pause/Resume"), this);
  pause->setObjectName(QString::number(kPauseResumeId));
  pause->setAutoDefault(false);
  auto* stop = new QPushButton(QStringLiteral("Stop"), this);
  stop->setObjectName(QString::number(kStopId));
  stop->setAutoDefault(false);
  connect(pause, &QPushButton::clicked, this, [this] { onPauseResume(); });
  connect(stop, &QPushButton::clicked, this, [this] { onStop(); });

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(pause);
  buttons->addWidget(stop);
  auto* top = new QVBoxLayout(this);
  top->addWidget(text_);
  top->addWidget(bar_);
  top->addLayout(buttons);
}

void CProgressDlg::showProgress() {
  text_->setPlainText(QString());
  bar_->setValue(0);
  show();
}

void CProgressDlg::refresh() {
  const Progress p = job_.progress();
  const QString text = QString::fromStdString(p.text);
  if (text_->toPlainText() != text) text_->setPlainText(text);
  bar_->setValue(p.percent < 0 ? 0 : p.percent > 100 ? 100 : p.percent);
}

void CProgressDlg::hideProgress() {
  if (QWidget* main = parentWidget() ? parentWidget()->window() : nullptr) {
    if (main->isMinimized()) main->showNormal();
  }
  hide();
}

void CProgressDlg::onStop() {
  job_.stopRequest = 1;
  job_.pauseRequest = 0;
  if (stopMpeg2_) stopMpeg2_();
  hideProgress();
}

void CProgressDlg::onPauseResume() {
  job_.pauseRequest = job_.pauseRequest ? 0 : 1;
  if (pauseMpeg2_) pauseMpeg2_();
}

void CProgressDlg::closeEvent(QCloseEvent* event) {
  job_.stopRequest = 1;
  hideProgress();
  event->ignore();  // hidden, not destroyed: the dialog lives as long as the application
}

void CProgressDlg::reject() {
  job_.stopRequest = 1;
  hideProgress();
}

void CProgressDlg::connectModeHooks(ModeHooks& hooks) {
  // The dialog outlives every job (the worker is waited for before the windows go).
  UiMailbox* box = &mailbox_;
  CProgressDlg* self = this;
  hooks.showProgressDialog = [box, self] { box->post([self] { self->showProgress(); }); };
  hooks.closeProgressDialog = [box, self] { box->post([self] { self->hideProgress(); }); };
  // The loops report every frame; one refresh waiting in the mailbox is enough, since it reads
  // the latest text and percentage when it runs.
  auto pending = std::make_shared<std::atomic<bool>>(false);
  hooks.progressChanged = [box, self, pending] {
    if (pending->exchange(true)) return;
    box->post([self, pending] {
      pending->store(false);
      self->refresh();
    });
  };
}

}  // namespace kelvo
