// The parity flag the movie loops hand the cadence detector, from the source's field order.
//
// The detector's flag picks the field it compares first by frame width (lower field first up to
// 900 pixels, upper above), which is the order of DV and of HD. A source that states the other
// order (an upper-field-first SD movie, a lower-field-first HD one) gets the flag that inverts
// the width rule, so the field compared first, and the field a 3:2 repair moves, follow the
// source. A source that states nothing keeps the width rule.
#pragma once

#include "modes/movie_reader.h"

namespace kelvo {

// kCadenceParityMovie, or kCadenceParityMpeg2 where the source's stated order is the other one
// of the width rule's.
int cadenceParityFlag(FieldOrder order, int frameWidth);

}  // namespace kelvo
