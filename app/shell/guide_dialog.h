// CGuideDlg: the quick-start guide window (GUIDE_DIALOG). Its read-only text (1010) shows the
// current topic; check box 1009 " Don't show guide on startup" keeps the "don't show" flag;
// "Close Guide" (1) hands the closing to the application, which saves the options file when the
// flag is set, and hides the window. Cancel and the close box only hide it.
#pragma once

#include <QDialog>
#include <functional>

class QCheckBox;
class QPlainTextEdit;

namespace kelvo {

inline constexpr int kIdGuideText = 1010;
inline constexpr int kIdGuideDontShow = 1009;
inline constexpr int kIdGuideClose = 1;

class CGuideDlg : public QDialog {
 public:
  explicit CGuideDlg(QWidget* parent = nullptr);

  // Replaces the text with topic's, shown or not. Out-of-range topics are ignored.
  void setTopic(int topic);
  int topic() const { return topic_; }
  // Topic 3 in its AVI wording (a job that made an AVI output).
  void setAviWording(bool avi) { aviWording_ = avi; }
  bool aviWording() const { return aviWording_; }
  // The "don't show" flag: the state of check box 1009.
  bool dontShow() const { return dontShow_; }
  // What "Close Guide" does before the window hides (saving when dontShow()).
  void setOnCloseGuide(std::function<void()> fn) { onCloseGuide_ = std::move(fn); }
  QString text() const;

 private:
  void closeGuide();

  QPlainTextEdit* text_ = nullptr;
  QCheckBox* dontShowBox_ = nullptr;
  int topic_ = 0;
  bool aviWording_ = false;
  bool dontShow_ = false;
  std::function<void()> onCloseGuide_;
};

}  // namespace kelvo
