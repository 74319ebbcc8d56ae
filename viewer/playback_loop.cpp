#include "viewer/playback_loop.h"

#include <algorithm>

namespace kelvo {

void runPlayback(ViewerState& s, PlaybackSource& source, PlaybackClock& clock,
                 PlaybackDisplay& display, const PlaybackRules& rules) {
  if (source.begin()) {
    const uint32_t rate = source.rate();
    const uint32_t scale = source.scale();
    int shownWidth = s.frameWidth;
    int shownHeight = s.frameHeight;
    PlaybackPicture picture;
    do {
      if (source.width() != shownWidth || source.height() != shownHeight) {
        shownWidth = source.width();
        shownHeight = source.height();
        s.frameWidth = shownWidth;
        s.frameHeight = shownHeight;
        display.resizeView(shownWidth, shownHeight, source.pixelAspect());
      }
      const uint32_t start = clock.nowMs();
      const int count = s.frameCount;
      if (count > 0 && (!s.seekRequested || s.step != 0)) {
        const int64_t position = static_cast<int64_t>(s.currentFrame) * 100 / count;
        display.setSlider(static_cast<int>(std::clamp<int64_t>(position, 0, 100)));
      }
      if (s.step != 0) {
        s.currentFrame = std::clamp(s.currentFrame + s.step, 0, std::max(count - 1, 0));
        s.stop = 1;
        s.seekRequested = 0;
        s.step = 0;
      } else if (s.seekRequested) {
        s.currentFrame = static_cast<int>(static_cast<int64_t>(count) * s.sliderPosition / 100);
        s.stop = 1;
        s.seekRequested = 0;
      }

      const int k = s.currentFrame;
      const bool still = s.stop || s.paused;
      const ShowResult shown =
          k < count ? source.showFrame(k, still, picture) : ShowResult::NotFound;
      if (shown == ShowResult::DecodeFailed) break;
      if (shown == ShowResult::NotFound) {
        s.stop = 1;
      } else {
        display.paint(picture);
        PlaybackSound sound;
        if (rules.playSound && !still && source.soundForFrame(k, sound)) display.playSound(sound);
      }

      const int64_t wait = frameWaitMs(rate, scale, elapsedMs(start, clock.nowMs()));
      if (wait > 0) clock.sleepMs(wait);
      if (s.stop) break;
      if (s.paused) {
        if (rules.redrawStillOnPause && source.showFrame(k, true, picture) == ShowResult::Shown)
          display.paint(picture);
        while (s.paused && !s.stop) clock.sleepMs(kPausePollMs);
        if (s.stop) break;
      }
      s.currentFrame = s.currentFrame + 1;
    } while (s.currentFrame <= s.frameCount);
  }
  source.end();
  display.playbackEnded();
  s.stop = 1;
  s.seekRequested = 0;
  s.step = 0;
  s.paused = 0;
  s.running = 0;
}

}  // namespace kelvo
