// What the playback thread plays: a source of numbered pictures (and, for some, their sound),
// and the receiver of what it shows.
//
// A source is prepared on the user-interface thread (open, which says what it is) and then used
// by the playback thread alone (begin, showFrame, end) until that thread has ended.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "modes/display_aspect.h"

namespace kelvo {


// Layout of a picture a source hands over.
enum class PictureLayout {
  Rgb24,   // R, G, B
  Bgr24,   // B, G, R (device-independent bitmaps)
  Bgrx32,  // B, G, R, unused
};

// One decoded picture; the data belong to the source and are valid until its next call.
struct PlaybackPicture {
  const uint8_t* data = nullptr;
  int width = 0;
  int height = 0;
  int rowBytes = 0;
  PictureLayout layout = PictureLayout::Rgb24;
  bool bottomUp = false;  // the first row in memory is the bottom row of the picture
};

// 16-bit little-endian interleaved PCM of the time one picture is shown.
struct PlaybackSound {
  const uint8_t* data = nullptr;
  size_t bytes = 0;
  int channels = 0;
  int rateHz = 0;
};

// What showFrame did.
enum class ShowResult {
  Shown,        // the picture was decoded and handed to the display
  NotFound,     // no such frame (beyond the end, or the source cannot position on it)
  DecodeFailed, // its data did not decode: playback ends
};

// The largest picture the viewer makes buffers for: 8192 pixels a side and 4096 x 4096 in all.
// A header that states more is taken as damaged rather than trusted with the memory.
inline constexpr int kMaxPlaybackSide = 8192;
inline constexpr int64_t kMaxPlaybackPixels = int64_t{4096} * 4096;
inline bool playablePictureSize(int width, int height) {
  return width > 0 && height > 0 && width <= kMaxPlaybackSide && height <= kMaxPlaybackSide &&
         int64_t{width} * height <= kMaxPlaybackPixels;
}

class PlaybackSource {
 public:
  virtual ~PlaybackSource() = default;
  // Frames, size and speed (frames per second = rate / scale), known once opened.
  virtual int frameCount() const = 0;
  virtual int width() const = 0;
  virtual int height() const = 0;
  virtual uint32_t rate() const = 0;
  virtual uint32_t scale() const = 0;
  // The shape of its pixels, known once opened; square when the source states none.
  virtual PixelAspect pixelAspect() const { return {}; }
  // On the playback thread: reopens what the thread reads through. False when it cannot.
  virtual bool begin() = 0;
  // Decodes frame k. still: the picture is shown as a still (stopped or paused), which a
  // source whose decoder cares may use.
  virtual ShowResult showFrame(int k, bool still, PlaybackPicture& picture) = 0;
  // The sound shown with frame k while playing; false when the source has none.
  virtual bool soundForFrame(int /*k*/, PlaybackSound& /*sound*/) { return false; }
  // The rate and channels soundForFrame delivers; false when the source gives no sound.
  virtual bool soundFormat(int& /*rateHz*/, int& /*channels*/) const { return false; }
  // On the playback thread, last: closes what begin opened.
  virtual void end() = 0;
};

// Where the playback thread's results go. Called on the playback thread: an implementation
// copies what it needs and hands it to its own thread; it never blocks on that thread.
class PlaybackDisplay {
 public:
  virtual ~PlaybackDisplay() = default;
  // A picture to paint at (0, 0) of the view.
  virtual void paint(const PlaybackPicture& picture) = 0;
  // The slider should show position 0..100.
  virtual void setSlider(int position) = 0;
  // The source's size differs from the view's: fit the view to a width x height picture whose
  // pixels have this shape.
  virtual void resizeView(int width, int height, PixelAspect aspect) = 0;
  // Sound to play (only while playing on).
  virtual void playSound(const PlaybackSound& /*sound*/) {}
  // The playback thread is about to end.
  virtual void playbackEnded() {}
};

}  // namespace kelvo
