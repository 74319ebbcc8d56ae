// Opening a source file for reading only, without ever blocking or following it into
// something that is not a plain file (a folder, a pipe, a device).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace kelvo {

// Opens path for binary reading when it is a regular file and stores its length in size.
// Returns null (and leaves size alone) otherwise.
std::FILE* openRegularFileForRead(const std::string& path, int64_t& size);

}  // namespace kelvo
