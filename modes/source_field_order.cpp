#include "modes/source_field_order.h"

#include "filters/frame_store.h"
#include "filters/retiming.h"

namespace kelvo {

int sourceFieldOrder(FieldOrder stated, int frameWidth) {
  switch (stated) {
    case FieldOrder::UpperFirst:
      return kUpperFieldFirst;
    case FieldOrder::LowerFirst:
      return kLowerFieldFirst;
    case FieldOrder::Unknown:
    case FieldOrder::Progressive:
      break;
  }
  return fieldOrderForWidth(frameWidth);
}

}  // namespace kelvo
