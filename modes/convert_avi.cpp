#include "modes/convert_avi.h"

namespace kelvo {

int convertAviToAvi(ModeContext&) { return 0; }

int processAviFrames(ModeContext&, int, int) { return 0; }

}  // namespace kelvo
