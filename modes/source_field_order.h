// The field-order code the 24P loops re-time, weave and insert fields in, from the source.
//
// A source that states its field order (DV, a movie's 'fiel' atom) is taken at its word; one that
// states nothing gets the width rule of fieldOrderForWidth (lower field first up to 900 pixels,
// upper above: DV and HD).
#pragma once

#include "modes/movie_reader.h"

namespace kelvo {

// kUpperFieldFirst or kLowerFieldFirst.
int sourceFieldOrder(FieldOrder stated, int frameWidth);

}  // namespace kelvo
