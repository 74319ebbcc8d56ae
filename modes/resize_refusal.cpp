#include "modes/resize_refusal.h"

#include "filters/resize.h"
#include "modes/mode_messages.h"

namespace kelvo {

std::string resizeRefusal(const ProcessingOptions& o, int width, int height) {
  if (!o.resizeEnabled) return {};
  if (o.yuvProcessing) return kMsgResizeYuv;
  if (resizeSupported(o.resizeWidth, width, o.resizeHeight, height)) return {};
  return std::string(kMsgResizeSize) + " " + std::to_string(width) + " x " +
         std::to_string(height) + " to " + std::to_string(o.resizeWidth) + " x " +
         std::to_string(o.resizeHeight);
}

}  // namespace kelvo
