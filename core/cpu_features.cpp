#include "core/cpu_features.h"

#include <atomic>

namespace kelvo {
namespace {

// -1 until first asked: then the VectorForm in use.
std::atomic<int> gForm{-1};

}  // namespace

VectorForm bestVectorForm() {
#ifdef KELVO_VECTOR_FORMS
  // libgcc's query also checks that the system saves the wide registers.
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
      __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq"))
    return VectorForm::Avx512;
  if (__builtin_cpu_supports("avx2")) return VectorForm::Avx2;
#endif
  return VectorForm::Baseline;
}

VectorForm vectorForm() {
  int form = gForm.load(std::memory_order_relaxed);
  if (form < 0) {
    form = static_cast<int>(bestVectorForm());
    gForm.store(form, std::memory_order_relaxed);
  }
  return static_cast<VectorForm>(form);
}

VectorForm setVectorForm(VectorForm form) {
  const VectorForm before = vectorForm();
  const VectorForm best = bestVectorForm();
  gForm.store(static_cast<int>(form > best ? best : form), std::memory_order_relaxed);
  return before;
}

}  // namespace kelvo
