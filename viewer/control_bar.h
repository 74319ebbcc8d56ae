// CControlDialog: the "Player Controls" bar, a small modeless window with the position slider
// (1061, 0..100) and the buttons "|>" (1043), "<" (1044) and ">" (1045). The control ids are the
// widgets' object names. Every control only passes its notification to the player; the slider
// is moved back by the playback thread's position through setSliderPosition, on this thread.
#pragma once

#include <QDialog>

class QSlider;
class QPushButton;

namespace kelvo {

class Player;

inline constexpr int kIdPlayerSlider = 1061;
inline constexpr int kIdPlayerPlay = 1043;
inline constexpr int kIdPlayerStepBack = 1044;
inline constexpr int kIdPlayerStepForward = 1045;

class CControlDialog : public QDialog {
 public:
  CControlDialog(Player& player, QWidget* parent = nullptr);

  // Shows position without sending it back to the player as a move.
  void setSliderPosition(int position);
  int sliderPosition() const;

 private:
  Player& player_;
  QSlider* slider_ = nullptr;
};

}  // namespace kelvo
