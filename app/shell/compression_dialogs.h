// The two compression dialogs of "User selects compression":
//
//   CStandardCompressionDlg  movie output: a codec the movie stand-in encodes with and a
//                            quality, into StandardCompressionSettings (the settings object
//                            kelvo-cli's --compressor fills as well)
//   CAviCompressorDlg        AVI output: one of the AVI encoders (or full frames) and its
//                            quality, into UserCompressor
//
// Each starts from the settings it is given and writes the choice back only on OK.
#pragma once

#include <QDialog>

#include "modes/mode_context.h"
#include "platform/movie/standard_compression.h"

class QComboBox;
class QSpinBox;

namespace kelvo {

class CStandardCompressionDlg : public QDialog {
 public:
  CStandardCompressionDlg(const StandardCompressionSettings& settings, QWidget* parent = nullptr);
  // The choice as it stands in the controls.
  StandardCompressionSettings settings() const;

  // Shows the dialog modally; true and settings updated on OK.
  static bool choose(QWidget* parent, StandardCompressionSettings& settings);

 private:
  StandardCompressionSettings base_;
  QComboBox* codec_ = nullptr;
  QComboBox* quality_ = nullptr;
};

class CAviCompressorDlg : public QDialog {
 public:
  CAviCompressorDlg(const UserCompressor& compressor, QWidget* parent = nullptr);
  UserCompressor compressor() const;

  static bool choose(QWidget* parent, UserCompressor& compressor);

 private:
  QComboBox* encoder_ = nullptr;
  QSpinBox* quality_ = nullptr;
};

}  // namespace kelvo
