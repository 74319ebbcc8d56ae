// Results of the platform stand-ins: 0 is success, failures are small negative codes, so
// reportStatus can print "<text>, err# <code>". Nothing above platform/ sees an FFmpeg error.
#pragma once

namespace kelvo {

enum PlatformResult : int {
  kNoErr = 0,
  kErrGeneric = -1,      // an unclassified failure
  kErrNoCodec = -2,      // no codec for the requested type
  kErrBadParam = -3,     // the caller's arguments do not fit
  kErrOutOfMemory = -4,  // an allocation failed
  kErrCodecFailed = -5,  // the codec refused the data
  kErrFile = -6,         // a file could not be opened, read or written
  kErrEndOfData = -7,    // no more samples
  kErrFormat = -8,       // the file is not of a format that can be read
};

}  // namespace kelvo
