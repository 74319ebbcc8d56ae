// The resize the options ask for, checked against the source's frames before anything is
// written: a resize that cannot be made is refused rather than silently skipped.
#pragma once

#include <string>

#include "options/processing_options.h"

namespace kelvo {

// Empty when the resize can be made on width x height frames (or none is asked for);
// otherwise the refusal to show.
std::string resizeRefusal(const ProcessingOptions& options, int width, int height);

}  // namespace kelvo
