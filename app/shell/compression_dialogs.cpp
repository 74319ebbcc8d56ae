#include "app/shell/compression_dialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSpinBox>
#include <QVBoxLayout>

#include "platform/movie/compression_choices.h"
#include "platform/vfw/vfw_codec.h"

namespace kelvo {
namespace {

QDialogButtonBox* okCancel(QDialog* dialog) {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return buttons;
}

}  // namespace

CStandardCompressionDlg::CStandardCompressionDlg(const StandardCompressionSettings& settings,
                                                 QWidget* parent)
    : QDialog(parent), base_(settings) {
  setObjectName(QStringLiteral("STANDARD_COMPRESSION"));
  setWindowTitle(QStringLiteral("Compression Settings"));
  codec_ = new QComboBox(this);
  codec_->setObjectName(QStringLiteral("codecType"));
  for (const CompressionChoice& c : listCompressionChoices()) {
    codec_->addItem(QString::fromStdString(c.name), QVariant::fromValue(c.codecType.value()));
    if (c.codecType == settings.codecType) codec_->setCurrentIndex(codec_->count() - 1);
  }
  quality_ = new QComboBox(this);
  quality_->setObjectName(QStringLiteral("quality"));
  // The step nearest the given quality is selected.
  int best = 0;
  for (const QualityStep& q : kQualitySteps) {
    quality_->addItem(QString::fromUtf8(q.name), q.quality);
    const int i = quality_->count() - 1;
    if (std::abs(q.quality - settings.quality) <
        std::abs(kQualitySteps[best].quality - settings.quality))
      best = i;
  }
  quality_->setCurrentIndex(best);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Compression type:"), codec_);
  form->addRow(QStringLiteral("Quality:"), quality_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(okCancel(this));
}

StandardCompressionSettings CStandardCompressionDlg::settings() const {
  StandardCompressionSettings s = base_;
  if (codec_->currentIndex() >= 0)
    s.codecType = FourCC::fromLE(codec_->currentData().toUInt());
  s.quality = quality_->currentData().toInt();
  return s;
}

bool CStandardCompressionDlg::choose(QWidget* parent, StandardCompressionSettings& settings) {
  CStandardCompressionDlg dialog(settings, parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  settings = dialog.settings();
  return true;
}

CAviCompressorDlg::CAviCompressorDlg(const UserCompressor& compressor, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("AVI_COMPRESSOR"));
  setWindowTitle(QStringLiteral("Video Compression"));
  encoder_ = new QComboBox(this);
  encoder_->setObjectName(QStringLiteral("encoder"));
  for (const VfwEncoderInfo& e : listAviEncoders()) {
    encoder_->addItem(QString::fromStdString(e.name), QVariant::fromValue(e.handler.value()));
    if (e.handler == compressor.handler) encoder_->setCurrentIndex(encoder_->count() - 1);
  }
  quality_ = new QSpinBox(this);
  quality_->setObjectName(QStringLiteral("quality"));
  quality_->setRange(0, 10000);
  quality_->setSpecialValueText(QStringLiteral("Default"));
  quality_->setValue(compressor.quality);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Compressor:"), encoder_);
  form->addRow(QStringLiteral("Compression quality:"), quality_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(okCancel(this));
}

UserCompressor CAviCompressorDlg::compressor() const {
  UserCompressor c;
  if (encoder_->currentIndex() >= 0) c.handler = FourCC::fromLE(encoder_->currentData().toUInt());
  c.quality = quality_->value();
  return c;
}

bool CAviCompressorDlg::choose(QWidget* parent, UserCompressor& compressor) {
  CAviCompressorDlg dialog(compressor, parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  compressor = dialog.compressor();
  return true;
}

}  // namespace kelvo
