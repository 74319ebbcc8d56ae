// The fast deinterlacer kernels against the plain loops: same frames, same side buffers, byte for
// byte, on random frames and options, with guard bytes around every frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <sstream>
#include <string>

#include "core/cpu_features.h"
#include "filters/deinterlace.h"
#include "filters/deinterlace_reference.h"
#include "tests/support/deinterlace_rig.h"

namespace kelvo {
namespace {

using test::DeinterlaceRig;

enum class Picture { Noisy, AllZero, AllMax, MaxBetweenZero };
enum class Operation { FrameStep, FieldModeOne, Blend, BlurOtherMask };

struct Case {
  bool yuv = false;
  int width = 0, height = 0, padding = 0;
  Picture picture = Picture::Noisy;
  int noise = 0;  // how far neighbouring frames stray from the base picture
  Operation operation = Operation::FrameStep;
  int force = 0;
  ProcessingOptions opt;

  std::string describe() const {
    std::ostringstream s;
    s << (yuv ? "YUV " : "RGB ") << width << "x" << height << "+" << padding << " picture "
      << static_cast<int>(picture) << " noise " << noise << " op " << static_cast<int>(operation)
      << " force " << force << " deinterlace " << opt.deinterlace << " line " << opt.lineDetector
      << " showMotion " << opt.showMotionMask << " showLine " << opt.showLineMask << " crop "
      << opt.letterboxCrop << " sens " << opt.motionSensitivity << " blur " << opt.blurLines << "/"
      << opt.blurAmount;
    return s.str();
  }
};

void fillPicture(DeinterlaceRig& rig, const Case& c, uint32_t seed) {
  std::mt19937 rng(seed);
  const size_t n = rig.frameBytes();
  std::vector<uint8_t> base(n);
  for (auto& b : base) b = static_cast<uint8_t>(rng());
  for (int s = 0; s < kWindowSlots; ++s) {
    uint8_t* f = rig.frame(s);
    for (size_t i = 0; i < n; ++i) {
      switch (c.picture) {
        case Picture::AllZero: f[i] = 0; break;
        case Picture::AllMax: f[i] = 255; break;
        case Picture::MaxBetweenZero: f[i] = (s & 1) ? 255 : 0; break;
        case Picture::Noisy: {
          const int d = c.noise ? static_cast<int>(rng() % (2 * c.noise + 1)) - c.noise : 0;
          f[i] = static_cast<uint8_t>(std::clamp(base[i] + d, 0, 255));
          break;
        }
      }
    }
  }
  // Earlier line strengths and stale measures, as a run in progress would have them.
  const size_t entries = static_cast<size_t>((c.height + 1) / 2) * c.width;
  for (size_t i = 0; i < entries; ++i) {
    rig.fs.lineMaskPrevious[i] = static_cast<int32_t>(rng() % 256);
    for (int s = 0; s < kWindowSlots; ++s) rig.fs.motionMask[s][i] = static_cast<int32_t>(rng() % 6000);
  }
}

// Runs the operation twice (so the line memory carries from one call to the next).
void run(DeinterlaceRig& rig, const Case& c, bool fast) {
  FrameStore& fs = rig.fs;
  const ProcessingOptions& opt = c.opt;
  for (int pass = 0; pass < 2; ++pass) {
    switch (c.operation) {
      case Operation::FrameStep:
        fast ? progressiveFrameStep(fs, opt, c.width, c.height, c.force)
             : reference::progressiveFrameStep(fs, opt, c.width, c.height, c.force);
        std::rotate(fs.window.begin(), fs.window.begin() + 1, fs.window.begin() + 3);
        break;
      case Operation::FieldModeOne:
        fast ? measureMotion(fs, opt, 3) : reference::measureMotion(fs, opt, 3);
        fast ? deinterlaceField(fs, opt, 1, 3, c.force) : reference::deinterlaceField(fs, opt, 1, 3, c.force);
        break;
      case Operation::Blend:
        fast ? measureMotion(fs, opt, 4) : reference::measureMotion(fs, opt, 4);
        fast ? motionWeightedBlend(fs, opt, 5, 4) : reference::motionWeightedBlend(fs, opt, 5, 4);
        break;
      case Operation::BlurOtherMask:
        fast ? measureMotion(fs, opt, 2) : reference::measureMotion(fs, opt, 2);
        fast ? blurHorizontalLines(fs, opt, 6, 2) : reference::blurHorizontalLines(fs, opt, 6, 2);
        break;
    }
  }
}

void expectAgreement(const Case& c, uint32_t seed) {
  SCOPED_TRACE(c.describe());
  DeinterlaceRig plain(c.width, c.height, c.yuv, c.padding), fast(c.width, c.height, c.yuv, c.padding);
  fillPicture(plain, c, seed);
  fillPicture(fast, c, seed);
  run(plain, c, false);
  run(fast, c, true);
  for (int s = 0; s < kWindowSlots; ++s)
    ASSERT_EQ(plain.storage[s], fast.storage[s]) << "frame " << s << " (guards included)";
  EXPECT_TRUE(fast.guardsIntact());
  const size_t entries = static_cast<size_t>((c.height + 1) / 2) * c.width * sizeof(int32_t);
  for (int s = 0; s < kWindowSlots; ++s)
    ASSERT_EQ(0, memcmp(plain.fs.motionMask[s], fast.fs.motionMask[s], entries)) << "motion mask " << s;
  ASSERT_EQ(0, memcmp(plain.fs.lineMaskCurrent, fast.fs.lineMaskCurrent, entries));
  ASSERT_EQ(0, memcmp(plain.fs.lineMaskPrevious, fast.fs.lineMaskPrevious, entries));
}

// Each test runs in every form of the kernels (the forms the processor lacks repeat the widest
// it has).
class DeinterlaceAgreement : public testing::TestWithParam<VectorForm> {
 protected:
  void SetUp() override { formBefore_ = setVectorForm(GetParam()); }
  void TearDown() override { setVectorForm(formBefore_); }

 private:
  VectorForm formBefore_ = VectorForm::Baseline;
};

INSTANTIATE_TEST_SUITE_P(Forms, DeinterlaceAgreement,
                         testing::Values(VectorForm::Avx512, VectorForm::Avx2,
                                         VectorForm::Baseline),
                         [](const testing::TestParamInfo<VectorForm>& info) {
                           return info.param == VectorForm::Avx512 ? "Avx512"
                                  : info.param == VectorForm::Avx2 ? "Avx2"
                                                                   : "Baseline";
                         });

TEST_P(DeinterlaceAgreement, FastKernelsMatchThePlainLoopsOnRandomCases) {
  struct Size {
    int width, height;
  };
  // Chunk boundaries (512 columns), widths too narrow for a line window, odd heights, and heights
  // where the letterbox band nearly vanishes.
  const Size sizes[] = {{720, 24}, {1030, 12}, {9, 7}, {5, 6}, {3, 5}, {17, 48}, {64, 33}, {12, 16}};
  const int sensitivities[] = {0, 1, 20, 50, 200, 1000, 4000, 2147483647};
  std::mt19937 rng(20240611);
  for (int i = 0; i < 240; ++i) {
    Case c;
    const Size size = sizes[i % std::size(sizes)];
    c.width = size.width;
    c.height = size.height;
    c.yuv = rng() & 1;
    c.padding = (rng() % 3 == 0) ? 1 + static_cast<int>(rng() % 5) : 0;
    c.picture = Picture::Noisy;
    const int noises[] = {0, 2, 6, 15, 40, 255};
    c.noise = noises[rng() % std::size(noises)];
    c.operation = static_cast<Operation>(rng() % 4);
    c.force = rng() % 4 == 0;
    c.opt.deinterlace = rng() % 4 != 0;
    c.opt.lineDetector = rng() & 1;
    c.opt.showMotionMask = rng() % 4 == 0;
    c.opt.showLineMask = rng() % 4 == 0;
    c.opt.letterboxCrop = rng() % 3 == 0;
    c.opt.motionSensitivity = sensitivities[rng() % std::size(sensitivities)];
    c.opt.blurLines = rng() & 1;
    c.opt.blurAmount = 1 + static_cast<int>(rng() % 3);
    expectAgreement(c, static_cast<uint32_t>(i));
    if (HasFatalFailure()) return;
  }
}

TEST_P(DeinterlaceAgreement, FastKernelsMatchOnFlatAndExtremeFrames) {
  for (Picture picture : {Picture::AllZero, Picture::AllMax, Picture::MaxBetweenZero}) {
    for (int op = 0; op < 4; ++op) {
      for (int variant = 0; variant < 4; ++variant) {
        Case c;
        c.width = 530;
        c.height = 20;
        c.yuv = variant & 1;
        c.padding = 3;
        c.picture = picture;
        c.operation = static_cast<Operation>(op);
        c.opt.deinterlace = 1;
        c.opt.lineDetector = 1;
        c.opt.showMotionMask = variant >= 2;
        c.opt.motionSensitivity = 1000;
        c.opt.blurLines = 1;
        c.opt.blurAmount = 3;
        expectAgreement(c, 7);
        if (HasFatalFailure()) return;
      }
    }
  }
}

}  // namespace
}  // namespace kelvo
