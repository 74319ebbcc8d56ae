#include "modes/dv_start_timecode.h"

#include <vector>

#include "containers/avi/avi_reader.h"
#include "containers/quicktime/mov_timecode.h"
#include "modes/dv_time_packs.h"

namespace kelvo {
namespace {

// The subcode pack that holds the timecode: DIF block 1, its fourth sync block's pack.
constexpr size_t kTimecodePackAt = 110;

// Two BCD digits of byte b (mask applied), or -1 when a digit is above 9.
int bcd(uint8_t b, uint8_t mask) {
  b = static_cast<uint8_t>(b & mask);
  const int tens = b >> 4, units = b & 0x0F;
  if (tens > 9 || units > 9) return -1;
  return tens * 10 + units;
}

}  // namespace

bool dvStartTimecode(const uint8_t* frame, size_t size, bool scaleTo24, MovieTimecode& start) {
  if (!frame || (size != 120000 && size != 144000)) return false;
  const uint8_t* pack = frame + kTimecodePackAt;
  if (pack[0] != kDvPackTimecode) return false;
  const int frames = bcd(pack[1], 0x3F);
  const int seconds = bcd(pack[2], 0x7F);
  const int minutes = bcd(pack[3], 0x7F);
  const int hours = bcd(pack[4], 0x3F);
  // An empty or damaged pack: a timecode track from it would start at a time no tape has.
  if (frames < 0 || seconds < 0 || minutes < 0 || hours < 0) return false;
  if (frames > 29 || seconds > 59 || minutes > 59 || hours > 23) return false;
  start.hours = hours;
  start.minutes = minutes;
  start.seconds = seconds;
  start.frames = scaleTo24 ? frames * 24 / 30 : frames;
  start.dropFrame = (pack[1] & 0x40) != 0;
  return true;
}

bool textStartTimecode(const std::string& text, bool scaleTo24, MovieTimecode& start) {
  // hh:mm:ss, then the separator that says how the frames are counted, then ff.
  if (text.size() != 11) return false;
  int digits[4] = {};
  for (int i = 0; i < 4; ++i) {
    const char tens = text[i * 3], units = text[i * 3 + 1];
    if (tens < '0' || tens > '9' || units < '0' || units > '9') return false;
    digits[i] = (tens - '0') * 10 + (units - '0');
  }
  if (text[2] != ':' || text[5] != ':') return false;
  const char last = text[8];
  if (last != ':' && last != '.' && last != ';' && last != ',') return false;
  if (digits[0] > 23 || digits[1] > 59 || digits[2] > 59 || digits[3] > 29) return false;
  start.hours = digits[0];
  start.minutes = digits[1];
  start.seconds = digits[2];
  start.frames = scaleTo24 ? digits[3] * 24 / 30 : digits[3];
  start.dropFrame = last == ';' || last == ',';
  return true;
}

bool aviDvStartTimecode(const std::string& path, bool scaleTo24, MovieTimecode& start) {
  AviSource view;
  if (view.openAviSource(path) != kAviOpenOk) return false;
  // The header's image size is not always filled in; the frame itself tells (a larger frame
  // is refused by the read, a smaller one by its size).
  std::vector<uint8_t> frame(144000);
  const int64_t size = view.readAviFrame(frame.data(), frame.size(), nullptr);
  const bool dv = size == 120000 || size == 144000;
  const bool found =
      dv && (dvStartTimecode(frame.data(), static_cast<size_t>(size), scaleTo24, start) ||
             textStartTimecode(view.infoTimecode(), scaleTo24, start));
  view.closeAviSource();
  return found;
}

MovieTimecode timecodeAtOutputRate(const MovieTimecode& start, int timeScale, int frameDuration) {
  MovieTimecode out = start;
  const int fps = timecodeFramesPerSecond(timeScale, frameDuration);
  out.dropFrame = start.dropFrame && fps > 0 && fps % 30 == 0;
  return out;
}

MovieTimecode timecodeAfter(const MovieTimecode& start, int64_t frames, int framesPerSecond) {
  if (framesPerSecond < 1) return start;
  const int64_t fps = framesPerSecond;
  // Numbers skipped at each minute but every tenth: two for each 30 frames per second.
  const int64_t drop = start.dropFrame && fps % 30 == 0 ? fps / 30 * 2 : 0;
  const int64_t perMinute = fps * 60 - drop;
  const int64_t perTenMinutes = perMinute * 10 + drop;
  const int64_t perDay = perTenMinutes * 6 * 24;
  MovTimecode digits{start.hours, start.minutes, start.seconds, start.frames, drop != 0};
  int64_t n = (timecodeToFrameNumber(digits, framesPerSecond) + frames) % perDay;
  if (n < 0) n += perDay;
  // Back to digits: the labels the skipped numbers would have had are counted in again.
  if (drop != 0) {
    const int64_t tens = n / perTenMinutes, rest = n % perTenMinutes;
    n += drop * 9 * tens + (rest > drop ? drop * ((rest - drop) / perMinute) : 0);
  }
  MovieTimecode out = start;
  out.frames = static_cast<int>(n % fps);
  out.seconds = static_cast<int>(n / fps % 60);
  out.minutes = static_cast<int>(n / fps / 60 % 60);
  out.hours = static_cast<int>(n / fps / 3600 % 24);
  return out;
}

}  // namespace kelvo
