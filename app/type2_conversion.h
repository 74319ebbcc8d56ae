// kelvo-cli --to-type2: a Type 1 DV-AVI rewritten as a Type 2 DV-AVI beside it, NAME-type2.avi.
//
// The copy is written to a new file of its own in the target's folder (created exclusively, so
// no existing file is ever opened for writing), synced, and only then given its name by a rename
// that refuses to replace a file. An existing NAME-type2.avi is never touched; a failed or
// stopped rewrite leaves nothing behind. The source is only read.
#pragma once

#include <string>

#include "app/engine.h"

namespace kelvo {

// NAME-type2.avi in the folder of path (NAME: the file name without its extension).
std::string type2PathFor(const std::string& path);

// Converts path. Messages go through errorBox (every failure names the file). Returns true with
// the new file's path in made.
bool convertType1File(CQuickTime& engine, const std::string& path, std::string& made);

// The notice shown after the Type 1 refusal, naming the command that converts path.
std::string type1HelperNotice(const std::string& path);

}  // namespace kelvo
