#include "modes/process_pulldown.h"

#include "core/messages.h"

namespace kelvo {

int processPulldown(ModeContext&, int, int) {
  errorBox("The 24P editing options cannot be used yet");
  return 0;
}

}  // namespace kelvo
