#include "modes/resize_refusal.h"

#include "core/messages.h"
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

bool loopOutputSize(const ModeContext& ctx, int width, int height, LoopOutputSize& size) {
  const ProcessingOptions& o = ctx.options;
  size.width = ctx.aviOutput.width > 0 ? ctx.aviOutput.width : width;
  size.height = ctx.aviOutput.height > 0 ? ctx.aviOutput.height : height;
  size.resize = o.resizeEnabled && (size.width != width || size.height != height);
  if (!size.resize) {
    size.width = width;
    size.height = height;
    return true;
  }
  if (o.yuvProcessing) {
    errorBox(kMsgResizeYuv);
    return false;
  }
  if (!resizeSupported(size.width, width, size.height, height)) {
    errorBox(std::string(kMsgResizeSize) + " " + std::to_string(width) + " x " +
             std::to_string(height) + " to " + std::to_string(size.width) + " x " +
             std::to_string(size.height));
    return false;
  }
  return true;
}

}  // namespace kelvo
