#include "core/cpu_features.h"

#include <atomic>

namespace kelvo {
namespace {

// -1 until first asked: then whether the wide forms are used.
std::atomic<int> gWide{-1};

}  // namespace

bool wideVectorsAvailable() {
#if defined(__x86_64__) || defined(__i386__)
  // libgcc's query also checks that the system saves the AVX registers.
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
#else
  return false;
#endif
}

bool useWideVectors() {
  int wide = gWide.load(std::memory_order_relaxed);
  if (wide < 0) {
    wide = wideVectorsAvailable() ? 1 : 0;
    gWide.store(wide, std::memory_order_relaxed);
  }
  return wide != 0;
}

bool setWideVectors(bool use) {
  const bool before = useWideVectors();
  gWide.store(use && wideVectorsAvailable() ? 1 : 0, std::memory_order_relaxed);
  return before;
}

}  // namespace kelvo
