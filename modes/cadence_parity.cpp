#include "modes/cadence_parity.h"

#include "filters/cadence.h"

namespace kelvo {

int cadenceParityFlag(FieldOrder order, int frameWidth) {
  if (order == FieldOrder::Unknown || order == FieldOrder::Progressive) return kCadenceParityMovie;
  const int firstField = order == FieldOrder::UpperFirst ? 0 : 1;  // even rows are the upper field
  return cadenceScanParity(frameWidth, kCadenceParityMovie) == firstField ? kCadenceParityMovie
                                                                          : kCadenceParityMpeg2;
}

}  // namespace kelvo
