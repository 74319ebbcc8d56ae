// The work of File > Export, without a window: every picture of the open movie (and its sound)
// from a playback source into a MovieExport, with progress and a cancel request that another
// thread reads and sets.
#pragma once

#include <atomic>
#include <string>

#include "viewer/playback_source.h"

namespace kelvo {

struct ExportProgress {
  std::atomic<int> percent{0};       // 0..100
  std::atomic<bool> cancel{false};   // set by the window: stop and leave no file
  std::atomic<bool> done{false};     // set last, when the export has ended
  std::atomic<int> result{0};        // 0, kErrGeneric when cancelled, or the failure's code
};

// Exports source (opened, not begun) to target as formatId. Returns the result it also stores.
int runExport(PlaybackSource& source, const std::string& target, const std::string& formatId,
              ExportProgress& progress);

// "Export failed: <what> (<target>)" for a result code.
std::string exportFailureText(int result, const std::string& target);

}  // namespace kelvo
