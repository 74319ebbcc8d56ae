#include "modes/avi_source_checks.h"

#include <algorithm>
#include <cstdio>

#include "containers/avi/avi_reader.h"
#include "containers/avi/avi_wave_check.h"
#include "core/messages.h"
#include "modes/dv_audio_blocks.h"
#include "modes/mode_messages.h"

namespace kelvo {
namespace {

// A capture that stopped short: the frame data is cut inside a frame, the header's frame count
// is 0 or larger than what is there, the last frame is short. The frames before the damage are
// whole and are what the job converts; the notice says how many.
void salvageFrames(AviSource& avi, uint32_t& frames) {
  bool damaged = false;
  const uint32_t whole = avi.countWholeFrames(decodableFrameBytes(avi), &damaged);
  if (whole == 0 || (frames != 0 && whole >= frames)) return;
  char text[160];
  std::snprintf(text, sizeof text, kMsgSalvagedFormat, whole, frames);
  avi.limitFrameCount(whole, damaged);
  frames = whole;
  noticeBox(text);
}

// A compressed stream's decoder makes pictures of its bitmap header's size, and the frame loops
// work at the main header's: when the two differ, one of them is wrong and no picture can be
// trusted (a decoded picture smaller than the loop's frame would be read past its end).
std::string frameSizeRefusal(const AviSource& avi) {
  if (avi.isDv() || avi.isUncompressed()) return {};
  const AviBitmapHeader& format = avi.bitmapHeader();
  const uint32_t width = static_cast<uint32_t>(format.width);
  const uint32_t rows = static_cast<uint32_t>(format.height);
  const uint32_t height = format.height < 0 ? 0u - rows : rows;
  if (width == avi.width() && height == avi.height()) return {};
  char text[200];
  std::snprintf(text, sizeof text, kMsgFrameSizesDifferFormat, width, height, avi.width(),
                avi.height());
  return text;
}

}  // namespace

uint32_t decodableFrameBytes(const AviSource& source) {
  if (source.isDv()) return static_cast<uint32_t>(dvFrameBytes(source.height() > 500));
  if (!source.isUncompressed()) return 0;
  const uint64_t bytes = static_cast<uint64_t>(source.width()) * source.height() *
                         static_cast<uint64_t>(std::max(source.bitsPerPixel() / 8, 3));
  return static_cast<uint32_t>(std::min<uint64_t>(bytes, UINT32_MAX));
}

std::string checkAviSource(AviSource& avi, bool salvage, uint32_t& frames) {
  // A main header without a frame size, a video stream without a rate: nothing could be
  // decoded, or the output would have no timing.
  if (avi.width() == 0 || avi.height() == 0 || avi.rate() == 0 || avi.scale() == 0)
    return aviErrorMessage(kAviFormatError);
  std::string size = frameSizeRefusal(avi);
  if (!size.empty()) return size;
  std::string sound = aviSoundRefusal(avi);
  if (!sound.empty()) return sound;
  if (salvage) {
    salvageFrames(avi, frames);
    return {};
  }
  // A count the file cannot hold: the data ends before it, as the frame loop would find out
  // after writing what there is. Refused first, so no header is written for such a count.
  if (frames > avi.framesTheFileCanHold()) return kMsgAviFrameError;
  return {};
}

}  // namespace kelvo
