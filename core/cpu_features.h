// The instruction-set forms of the pixel kernels. Kernels that have wide forms compile the same
// loops again for each (with every helper inlined into one function per form) and pick a form
// at run time; all forms give the same bytes. The widest form the processor runs is used;
// tests choose narrower ones to check every form on the same machine.
#pragma once

namespace kelvo {

// Forms in increasing width.
enum class VectorForm {
  Baseline,  // the build's own target (SSE2 on x86-64)
  Avx2,      // 256-bit lanes
  Avx512,    // 512-bit lanes (AVX-512 F, BW, VL, DQ)
};

// The widest form the processor (and the system) can run.
VectorForm bestVectorForm();

// The form kernels use: the best one, unless setVectorForm chose a narrower one.
VectorForm vectorForm();

// Chooses the form (at most the best one); returns the previous vectorForm(). Not meant to be
// called while kernels run.
VectorForm setVectorForm(VectorForm form);

}  // namespace kelvo

// Attributes of a wide form's function: its instruction set, with every call inlined into it so
// the helpers' loops are vectorised for that set too.
#if defined(__x86_64__) || defined(__i386__)
#define KELVO_VECTOR_FORMS 1
#define KELVO_AVX2_FORM [[gnu::target("avx2"), gnu::flatten]]
#define KELVO_AVX512_FORM \
  [[gnu::target("avx512f,avx512bw,avx512vl,avx512dq,prefer-vector-width=512"), gnu::flatten]]
#endif
