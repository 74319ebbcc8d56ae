// The AVI playback source on crafted files: a header whose picture size no buffer should be
// trusted with is refused before anything is allocated, and a stored-frame size that claims
// gigabytes does not keep a small movie from playing.
#include "viewer/avi_playback_source.h"

#include <gtest/gtest.h>

#include "tests/support/avi_bytes.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

test::AviSpec fullFrames(uint32_t width, uint32_t height, int frames) {
  test::AviSpec spec;
  spec.handler = "";
  spec.compression = "";
  spec.width = width;
  spec.height = height;
  spec.imageSize = spec.suggestedBufferSize = width * height * 3;
  spec.audioStream = false;
  for (int i = 0; i < frames; ++i)
    spec.frames.push_back(test::patternBytes(size_t{width} * height * 3, i));
  return spec;
}

TEST(AviPlaybackSource, SizesFromTheHeaderAreBoundedBeforeTheyAreAllocated) {
  test::TempDir dir;
  struct Case {
    const char* what;
    uint32_t width, height, imageSize;
    AviPlaybackOpen expect;
  };
  const Case cases[] = {
      {"a picture of 60000 x 60000", 60000, 60000, 0, AviPlaybackOpen::NoMemory},
      {"8192 x 8192 (more pixels than any movie we show)", 8192, 8192, 0,
       AviPlaybackOpen::NoMemory},
      {"a frame size of 4 GiB for an 8 x 4 picture", 8, 4, 0xFFFFFFF0u, AviPlaybackOpen::Ok},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::AviSpec spec = fullFrames(8, 4, 2);
    spec.width = c.width;
    spec.height = c.height;
    if (c.imageSize) spec.imageSize = c.imageSize;
    const std::string path = dir.file("crafted.avi");
    test::writeFile(path, test::buildAvi(spec));
    AviPlaybackSource source(path);
    ASSERT_EQ(source.open(), c.expect);
    if (c.expect != AviPlaybackOpen::Ok) continue;
    ASSERT_TRUE(source.begin());
    PlaybackPicture picture;
    EXPECT_EQ(source.showFrame(1, false, picture), ShowResult::Shown);
    EXPECT_EQ(picture.width, 8);
    EXPECT_TRUE(picture.bottomUp);
    source.end();
  }
}

}  // namespace
}  // namespace kelvo
