// The MPEG-2 path's diagnostic lines ("Found MPEG2TS! ...", "Header size exceeds packet size",
// the audio pre-processor's summary). They go to one process-wide debug output that is off by
// default: a program or a test turns it on by installing a function that takes each line.
#pragma once

#include <string_view>

namespace kelvo {

// Receives one diagnostic line (with its "\n"); context is the pointer given with it.
using Mpeg2DebugOutput = void (*)(std::string_view line, void* context);

// Installs the debug output; null turns it off again. Install it before the MPEG-2 path runs:
// the pair is read, not locked, by the threads that write lines.
void setMpeg2DebugOutput(Mpeg2DebugOutput output, void* context);
// A debug output that writes each line to stderr.
void mpeg2DebugToStderr(std::string_view line, void* context);

// Formats one line and hands it to the debug output; does nothing while it is off.
void mpeg2Debug(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace kelvo
