// Replacing a small file so that a reader, or a crash, sees either the old content or the new,
// never a part: the bytes go to a new file in the same folder, are synced, and the new file is
// renamed over the old one; then the folder is synced so the rename itself survives a crash.
#pragma once

#include <string>

namespace kelvo::cli {

// Writes bytes to path that way. False with a reason (naming the step and the system's error)
// when any step failed; the file at path is then left as it was and no temporary file remains.
bool replaceFileAtomically(const std::string& path, const std::string& bytes, std::string& error);

}  // namespace kelvo::cli
