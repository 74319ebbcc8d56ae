#include "app/shell/guide_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/shell/guide_texts.h"

namespace kelvo {

CGuideDlg::CGuideDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("GUIDE_DIALOG"));
  setWindowTitle(QStringLiteral("Quick-Start Guide - Quorvid Kelvo"));
  setModal(false);

  text_ = new QPlainTextEdit(this);
  text_->setObjectName(QString::number(kIdGuideText));
  text_->setReadOnly(true);
  text_->setMinimumSize(440, 200);

  dontShowBox_ = new QCheckBox(QStringLiteral(" Don't show guide on startup"), this);
  dontShowBox_->setObjectName(QString::number(kIdGuideDontShow));
  auto* caption = new QLabel(QStringLiteral("and remember process options"), this);
  auto* close = new QPushButton(QStringLiteral("Close Guide"), this);
  close->setObjectName(QString::number(kIdGuideClose));
  close->setDefault(true);

  auto* box = new QVBoxLayout;
  box->addWidget(dontShowBox_);
  caption->setContentsMargins(22, 0, 0, 0);
  box->addWidget(caption);
  auto* bottom = new QHBoxLayout;
  bottom->addLayout(box);
  bottom->addStretch(1);
  bottom->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text_, 1);
  layout->addLayout(bottom);

  connect(dontShowBox_, &QCheckBox::toggled, this, [this](bool on) { dontShow_ = on; });
  connect(close, &QPushButton::clicked, this, [this] { closeGuide(); });
  setTopic(0);
}

void CGuideDlg::setTopic(int topic) {
  if (topic < 0 || topic >= kGuideTopicCount) return;
  topic_ = topic;
  text_->setPlainText(QString::fromUtf8(guideText(topic, aviWording_)).replace("\r\n", "\n"));
}

QString CGuideDlg::text() const { return text_->toPlainText(); }

void CGuideDlg::closeGuide() {
  if (onCloseGuide_) onCloseGuide_();
  hide();
}

}  // namespace kelvo
