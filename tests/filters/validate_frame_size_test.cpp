#include "filters/validate_frame_size.h"

#include <gtest/gtest.h>

#include <string>

#include "core/messages.h"
#include "filters/grain.h"
#include "tests/support/small_frame_store.h"

namespace kelvo {
namespace {

constexpr const char* kNotHd = "Warning: Frame size does not appear to be HD, DV-PAL or DV-NTSC\nPress OK to continue.";
constexpr const char* kNtscOnly =
    "Warning: non-HD movie must be NTSC frame size (720 x 480, 720 x 486) for 24P functions";
constexpr const char* kHd2332 = "Warning: For HD-sized frames 2:3:3:2 pulldown removal only for HVX200 .mxf files";

// Installs a recording sink for one test.
struct SinkScope {
  RecordingSink sink;
  SinkScope() {
    bindMessageJobState(nullptr);
    installMessageSink(&sink);
  }
  ~SinkScope() { installMessageSink(nullptr); }
};

enum class Opt { None, Remove32, Remove2332, Convert60i, Add32, Add2332, FilmMotion };

ProcessingOptions withOption(Opt o) {
  ProcessingOptions opts;
  switch (o) {
    case Opt::None: break;
    case Opt::Remove32: opts.remove32 = 1; break;
    case Opt::Remove2332: opts.remove2332 = 1; break;
    case Opt::Convert60i: opts.convert60iTo24p = 1; break;
    case Opt::Add32: opts.add32 = 1; break;
    case Opt::Add2332: opts.add2332 = 1; break;
    case Opt::FilmMotion: opts.filmMotion24 = 1; break;
  }
  return opts;
}

TEST(ValidateFrameSize, SizesAgainstTheOptions) {
  struct Case {
    int width, height;
    Opt option;
    bool mxf;
    int result;
    const char* notice;  // or null
    const char* error;   // or null
  } cases[] = {
      {720, 480, Opt::None, false, 1, nullptr, nullptr},
      {720, 486, Opt::None, false, 1, nullptr, nullptr},
      {720, 576, Opt::None, false, 1, nullptr, nullptr},
      {640, 480, Opt::None, false, 1, kNotHd, nullptr},
      {900, 600, Opt::None, false, 1, kNotHd, nullptr},
      {1920, 1080, Opt::None, false, 1, nullptr, nullptr},
      {901, 480, Opt::None, false, 1, nullptr, nullptr},
      {720, 480, Opt::Remove32, false, 1, nullptr, nullptr},
      {720, 486, Opt::Remove32, false, 1, nullptr, nullptr},
      {720, 480, Opt::FilmMotion, false, 1, nullptr, nullptr},
      {720, 576, Opt::Remove32, false, 0, nullptr, kNtscOnly},
      {720, 576, Opt::Add2332, false, 0, nullptr, kNtscOnly},
      {640, 480, Opt::FilmMotion, false, 0, nullptr, kNtscOnly},
      {900, 480, Opt::Convert60i, false, 0, nullptr, kNtscOnly},
      {720, 576, Opt::Remove2332, true, 0, nullptr, kNtscOnly},
      {1920, 1080, Opt::Remove2332, false, 0, nullptr, kHd2332},
      {1280, 720, Opt::Remove2332, false, 0, nullptr, kHd2332},
      {1920, 1080, Opt::Remove2332, true, 1, nullptr, nullptr},
      {1280, 720, Opt::Remove32, false, 1, nullptr, nullptr},
      {1440, 1080, Opt::Add32, false, 1, nullptr, nullptr},
      {1920, 1080, Opt::FilmMotion, true, 1, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SinkScope scope;
    test::SmallFrameStore s(2, 2, false);
    SourceKind source;
    source.sourceIsMxf = c.mxf;
    const ProcessingOptions opts = withOption(c.option);
    const std::string label = std::to_string(c.width) + "x" + std::to_string(c.height) + " option " +
                              std::to_string(static_cast<int>(c.option)) + (c.mxf ? " mxf" : "");
    EXPECT_EQ(validateFrameSize(s.fs, opts, source, c.height, c.width, c.width * 3), c.result) << label;
    const int expectedMessages = (c.notice ? 1 : 0) + (c.error ? 1 : 0);
    ASSERT_EQ(static_cast<int>(scope.sink.entries.size()), expectedMessages) << label;
    if (expectedMessages) {
      const RecordingSink::Entry& e = scope.sink.entries[0];
      EXPECT_EQ(e.isError, c.error != nullptr) << label;
      EXPECT_EQ(e.text, c.error ? c.error : c.notice) << label;
    }
  }
}

TEST(ValidateFrameSize, RecordsTheClipGeometry) {
  struct Case {
    bool yuv;
    int rowBytes, rowStride;
  } cases[] = {{false, 720 * 3, 720}, {false, 2164, 721}, {true, 1456, 728}, {true, 1441, 720}};
  for (const Case& c : cases) {
    SinkScope scope;
    test::SmallFrameStore s(2, 2, c.yuv);
    ASSERT_EQ(validateFrameSize(s.fs, ProcessingOptions{}, SourceKind{}, 486, 720, c.rowBytes), 1);
    EXPECT_EQ(s.fs.rowStride, c.rowStride) << "row bytes " << c.rowBytes;
    EXPECT_EQ(s.fs.clipWidth, 720);
    EXPECT_EQ(s.fs.clipHeight, 486);
    EXPECT_EQ(s.fs.workingWidth, 720);
    EXPECT_EQ(s.fs.workingHeight, 486);
    EXPECT_EQ(s.fs.outputHeight, 486);
  }
}

TEST(ValidateFrameSize, BuildsTheGrainTableOnlyWithGrainOn) {
  SinkScope scope;
  test::SmallFrameStore s(2, 2, false);
  ProcessingOptions opts;
  grainGenerator().reseed(1);
  ASSERT_EQ(validateFrameSize(s.fs, opts, SourceKind{}, 480, 720, 2160), 1);
  EXPECT_EQ(grainGenerator().state(), 1u);
  EXPECT_EQ(s.grain[1], 0);

  opts.addGrain = 1;
  opts.grainAmount = 4;
  // Built even when the size is then refused.
  opts.remove32 = 1;
  ASSERT_EQ(validateFrameSize(s.fs, opts, SourceKind{}, 576, 720, 2160), 0);
  EXPECT_EQ(s.grain[1], -7);
  EXPECT_EQ(grainGenerator().next(), 5577);
}

TEST(ValidateFrameSize, RefusesFramesTheBuffersCannotHold) {
  struct Case {
    int width, height, rowBytes;
  } cases[] = {
      {3840, 2160, 3840 * 3},  // more than 9,216,000 bytes
      {1920, 1300, 1920 * 3},  // fits as a frame, not as row-pair masks
      {720, 480, 700 * 3},     // rows shorter than the width
      {720, 0, 720 * 3},
      {0, 480, 0},
      {720, 480, -3},
  };
  for (const Case& c : cases) {
    SinkScope scope;
    test::SmallFrameStore s(2, 2, false);
    s.fs.clipWidth = 11;
    EXPECT_EQ(validateFrameSize(s.fs, ProcessingOptions{}, SourceKind{}, c.height, c.width, c.rowBytes), 0)
        << c.width << "x" << c.height;
    ASSERT_EQ(scope.sink.entries.size(), 1u);
    EXPECT_TRUE(scope.sink.entries[0].isError);
    EXPECT_EQ(scope.sink.entries[0].text, "Frame size " + std::to_string(c.width) + " x " + std::to_string(c.height) +
                                              " with " + std::to_string(c.rowBytes) + " bytes per row is not supported");
    EXPECT_EQ(s.fs.clipWidth, 11);  // nothing recorded
  }
}

}  // namespace
}  // namespace kelvo
