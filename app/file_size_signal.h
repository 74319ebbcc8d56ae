// The file-size limit (ulimit -f, RLIMIT_FSIZE) ends a process that writes past it with
// SIGXFSZ, which would leave a cut output and no word about it. Both front ends ignore the
// signal instead: the write then fails with EFBIG and takes the road of a full disk (the
// writer's error message, the work file removed, the entry failed).
#pragma once

namespace kelvo {

// Sets SIGXFSZ to be ignored for the whole process (its threads included).
void ignoreFileSizeSignal();

}  // namespace kelvo
