// The labels an output's pictures get: the display aspect it is shown at and the scan its
// fields are in, decided from what the source says and what the options do to its frames.
#include "modes/picture_labels.h"

#include <gtest/gtest.h>

#include "modes/display_aspect.h"

namespace kelvo {
namespace {

TEST(PictureLabels, TheFieldOrderFollowsTheEditAndTheSource) {
  struct Case {
    const char* what;
    FieldOrder source;
    int width, height;
    int deinterlace, remove32, convert60iTo24p, filmMotion24, add32;
    FieldOrder expected;
  };
  constexpr auto U = FieldOrder::UpperFirst, L = FieldOrder::LowerFirst,
                 P = FieldOrder::Progressive, N = FieldOrder::Unknown;
  const Case cases[] = {
      {"DV kept as it is", L, 720, 480, 0, 0, 0, 0, 0, L},
      {"DV deinterlaced", L, 720, 480, 1, 0, 0, 0, 0, P},
      {"PAL DV deinterlaced", L, 720, 576, 1, 0, 0, 0, 0, P},
      {"pulldown removed", L, 720, 480, 0, 1, 0, 0, 0, P},
      {"60i to 24P", U, 1920, 1080, 0, 0, 1, 0, 0, P},
      {"film motion interlaces again", L, 720, 480, 1, 0, 0, 1, 0, L},
      {"pulldown added to progressive frames", P, 720, 480, 0, 0, 0, 0, 1, L},
      {"pulldown added to HD stating nothing", N, 1920, 1080, 0, 0, 0, 0, 1, U},
      {"upper-first SD keeps its order", U, 720, 480, 0, 0, 0, 1, 0, U},
      {"progressive 720p stays progressive", P, 1280, 720, 0, 0, 0, 0, 0, P},
      {"a source stating nothing, nothing done", N, 640, 360, 0, 0, 0, 0, 0, N},
      {"a source stating nothing, deinterlaced", N, 640, 360, 1, 0, 0, 0, 0, P},
      // PAL takes only the deinterlacer into account, as its DV frames do.
      {"PAL with film motion keeps its frames' scan", P, 720, 576, 0, 0, 0, 1, 0, P},
  };
  for (const Case& c : cases) {
    ProcessingOptions o;
    o.deinterlace = c.deinterlace;
    o.remove32 = c.remove32;
    o.convert60iTo24p = c.convert60iTo24p;
    o.filmMotion24 = c.filmMotion24;
    o.add32 = c.add32;
    EXPECT_EQ(outputFieldOrder(c.source, c.width, c.height, o), c.expected) << c.what;
  }
}

TEST(PictureLabels, TheDisplayAspectIsTheSourcesUnlessSqueezedOrUnstated) {
  struct Case {
    const char* what;
    DisplayAspect source;
    int width, height, outWidth, outHeight;
    int squeeze, crop;
    DisplayAspect expected;
  };
  const Case cases[] = {
      {"16:9 DV", kAspect16x9, 720, 480, 720, 480, 0, 0, kAspect16x9},
      {"16:9 PAL resized to HD", kAspect16x9, 720, 576, 1920, 1080, 0, 0, kAspect16x9},
      {"squeezed into a 4:3 letterbox", kAspect16x9, 720, 480, 720, 480, 1, 0, kAspect4x3},
      {"cropped to a letterbox stays 4:3", kAspect4x3, 720, 480, 720, 480, 0, 1, kAspect4x3},
      {"unstated SD is 4:3", {}, 720, 576, 720, 576, 0, 0, kAspect4x3},
      {"unstated HD resized keeps its square pixels", {}, 1920, 1080, 720, 480, 0, 0, {1920, 1080}},
      {"unstated HD at its size says nothing", {}, 1920, 1080, 1920, 1080, 0, 0, {}},
  };
  for (const Case& c : cases) {
    MovieFormat f;
    f.width = c.width;
    f.height = c.height;
    f.displayAspect = c.source;
    ProcessingOptions o;
    o.letterboxSqueeze = c.squeeze;
    o.letterboxCrop = c.crop;
    const DisplayAspect got = outputDisplayAspect(f, c.outWidth, c.outHeight, o);
    EXPECT_EQ(reducedAspect(got.num, got.den), reducedAspect(c.expected.num, c.expected.den))
        << c.what << ": " << got.num << ":" << got.den;
  }
}

TEST(PictureLabels, ThePixelAspectShowsTheWholeRasterAtTheDisplayAspect) {
  struct Case {
    DisplayAspect shown;
    int width, height;
    PixelAspect expected;
  };
  const Case cases[] = {
      {kAspect4x3, 720, 480, {8, 9}},
      {kAspect16x9, 720, 480, {32, 27}},
      {kAspect4x3, 720, 576, {16, 15}},
      {kAspect16x9, 720, 576, {64, 45}},
      {kAspect16x9, 1440, 1080, {4, 3}},
      {kAspect16x9, 1920, 1080, {1, 1}},
      {{}, 720, 480, {}},
  };
  for (const Case& c : cases) {
    const PixelAspect p = pixelAspectFor(c.shown, c.width, c.height);
    EXPECT_EQ(p, c.expected) << c.shown.num << ":" << c.shown.den << " on " << c.width << "x"
                             << c.height << " gave " << p.h << ":" << p.v;
  }
  // A DV frame says 16:9 for what is nearer 16:9 than 4:3.
  EXPECT_TRUE(kAspect16x9.wide());
  EXPECT_FALSE(kAspect4x3.wide());
  EXPECT_FALSE((DisplayAspect{3, 2}).wide());
  EXPECT_TRUE((DisplayAspect{16, 10}).wide());
}

}  // namespace
}  // namespace kelvo
