// The optional instruction sets the pixel kernels may use. Kernels that have a wide-vector form
// (AVX2, 32-byte lanes) compile the same loops a second time for it and pick a form at run time;
// both give the same bytes. The wide forms run when the processor has them; tests turn them off
// to check the baseline forms on the same machine.
#pragma once

namespace kelvo {

// True when the processor (and the system) can run AVX2 code.
bool wideVectorsAvailable();

// True when the wide forms are to be used: available, and not turned off.
bool useWideVectors();

// Turns the wide forms on (where available) or off; returns the previous useWideVectors().
// Not meant to be called while kernels run.
bool setWideVectors(bool use);

}  // namespace kelvo
