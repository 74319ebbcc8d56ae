// Opening a source for reading only: a regular file, never a pipe or a device whose open could
// wait or whose reads could change it.
#pragma once

#include <cstdint>
#include <string>

namespace kelvo {

// Opens path read-only when it names a regular file. Returns the descriptor (the caller closes
// it) with the file's size in size, or -1.
int openRegularFileForReading(const std::string& path, int64_t& size);

}  // namespace kelvo
