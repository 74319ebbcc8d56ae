#include "app/file_size_signal.h"

#include <csignal>

namespace kelvo {

void ignoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace kelvo
