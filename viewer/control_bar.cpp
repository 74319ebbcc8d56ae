#include "viewer/control_bar.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

#include "viewer/player.h"

namespace kelvo {

CControlDialog::CControlDialog(Player& player, QWidget* parent)
    : QDialog(parent, Qt::Tool), player_(player) {
  setObjectName(QStringLiteral("CONTROL"));
  setWindowTitle(QStringLiteral("Player Controls"));
  setModal(false);

  slider_ = new QSlider(Qt::Horizontal, this);
  slider_->setObjectName(QString::number(kIdPlayerSlider));
  slider_->setAccessibleName(QStringLiteral("Slider1"));
  slider_->setRange(0, 100);
  slider_->setMinimumWidth(260);
  slider_->setTracking(false);  // a move is sent when the thumb is let go, or a click moves it

  auto button = [this](int id, const char* text) {
    auto* b = new QPushButton(QString::fromUtf8(text), this);
    b->setObjectName(QString::number(id));
    b->setAutoDefault(false);
    b->setFixedWidth(36);
    return b;
  };
  QPushButton* play = button(kIdPlayerPlay, "|>");
  QPushButton* back = button(kIdPlayerStepBack, "<");
  QPushButton* forward = button(kIdPlayerStepForward, ">");

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(6, 4, 6, 4);
  row->addWidget(play);
  row->addWidget(back);
  row->addWidget(forward);
  row->addWidget(slider_, 1);

  connect(play, &QPushButton::clicked, this, [this] { player_.playPause(); });
  connect(back, &QPushButton::clicked, this, [this] { player_.stepBack(); });
  connect(forward, &QPushButton::clicked, this, [this] { player_.stepForward(); });
  connect(slider_, &QSlider::valueChanged, this, [this](int value) { player_.sliderMoved(value); });
}

void CControlDialog::setSliderPosition(int position) {
  const QSignalBlocker quiet(slider_);
  slider_->setValue(position);
}

int CControlDialog::sliderPosition() const { return slider_->value(); }

}  // namespace kelvo
