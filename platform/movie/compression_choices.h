// What the standard compression settings offer for movie output: the codec types the movie
// stand-in can encode, with the names the settings dialog shows, and the quality steps.
#pragma once

#include <string>
#include <vector>

#include "core/fourcc.h"

namespace kelvo {

// One codec of the settings dialog.
struct CompressionChoice {
  FourCC codecType;   // as StandardCompressionSettings::codecType takes it
  std::string name;   // shown in the dialog
};

// The codecs this build can encode with, in the dialog's order (DV first).
std::vector<CompressionChoice> listCompressionChoices();

// One step of the quality list.
struct QualityStep {
  const char* name;
  int quality;  // 0..1023
};
inline constexpr QualityStep kQualitySteps[] = {
    {"Least", 0}, {"Low", 256}, {"Medium", 512}, {"High", 768}, {"Best", 1023},
};

}  // namespace kelvo
