#include "modes/picture_labels.h"

#include "filters/retiming.h"
#include "modes/mode_context.h"
#include "modes/movie_writer.h"
#include "modes/source_field_order.h"
#include "platform/movie/image_codec.h"
#include "platform/vfw/vfw_codec.h"

namespace kelvo {
namespace {

// The rasters of 525- and 625-line video, shown at 4:3 unless they say otherwise.
bool standardDefinition(int width, int height) {
  return (width == 720 || width == 704) && (height == 480 || height == 486 || height == 576);
}

}  // namespace

bool outputInterlaced(bool sourceInterlaced, bool lines625, const ProcessingOptions& o) {
  if (lines625) return o.deinterlace ? false : sourceInterlaced;
  if (o.remove32 || o.remove2332 || o.convert60iTo24p) return false;
  if (o.filmMotion24 || o.add32 || o.add2332) return true;
  if (o.deinterlace) return false;
  return sourceInterlaced;
}

FieldOrder outputFieldOrder(FieldOrder source, int sourceWidth, int sourceHeight,
                            const ProcessingOptions& o) {
  const bool lines625 = sourceHeight > 500 && sourceHeight <= 576;
  const bool ifInterlaced = outputInterlaced(true, lines625, o);
  const bool ifProgressive = outputInterlaced(false, lines625, o);
  // No option decides: the frames are what the source's are, stated or not.
  if (ifInterlaced != ifProgressive) return source;
  if (!ifInterlaced) return FieldOrder::Progressive;
  if (source == FieldOrder::UpperFirst || source == FieldOrder::LowerFirst) return source;
  return sourceFieldOrder(source, sourceWidth) == kUpperFieldFirst ? FieldOrder::UpperFirst
                                                                   : FieldOrder::LowerFirst;
}

DisplayAspect outputDisplayAspect(const MovieFormat& source, int outWidth, int outHeight,
                                  const ProcessingOptions& o) {
  if (o.letterboxSqueeze) return kAspect4x3;
  if (source.displayAspect.known()) return source.displayAspect;
  if (standardDefinition(source.width, source.height)) return kAspect4x3;
  if (source.width > 0 && source.height > 0 &&
      (outWidth != source.width || outHeight != source.height))
    return DisplayAspect{source.width, source.height};
  return {};
}

PictureLabels outputPictureLabels(const MovieFormat& source, int outWidth, int outHeight,
                                  const ProcessingOptions& o) {
  PictureLabels labels;
  labels.displayAspect = outputDisplayAspect(source, outWidth, outHeight, o);
  labels.fieldOrder = outputFieldOrder(source.fieldOrder, source.width, source.height, o);
  return labels;
}

bool outputFramesAreDv(AviOutputForm form, FourCC platformType, const VfwCompressor* compressor) {
  switch (form) {
    case AviOutputForm::DvAvi:
      return true;
    case AviOutputForm::Standard:
      return isDvCodecType(platformType);
    case AviOutputForm::Compressor:
      return compressor && isDvCodecType(compressor->handler());
    case AviOutputForm::UncompressedRgb:
      break;
  }
  return false;
}

void applyPictureLabels(const PictureLabels& labels, MovieOutputSpec& plan, AviOutputSetup& out) {
  plan.displayAspect = labels.displayAspect;
  plan.fieldOrder = labels.fieldOrder;
  out.displayAspect = labels.displayAspect;
  out.fieldOrder = labels.fieldOrder;
}

}  // namespace kelvo
