// The band threads of the MPEG-2 conversion: every band of every picture is worked on once, by
// the pool it was given to, also when the pool is stopped and started again between runs (as the
// two passes of a pulldown removal do).
#include "containers/mpeg2/mpeg2_band_pool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace kelvo::test {
namespace {

// The bands one picture's run was asked to do, by band number.
struct Picture {
  std::mutex mutex;
  std::vector<int> calls;
  int bands = 0;
};

void countBand(void* context, int band, int bands) {
  Picture& p = *static_cast<Picture*>(context);
  std::lock_guard<std::mutex> lock(p.mutex);
  if (p.calls.empty()) p.calls.resize(8);
  if (band >= 0 && band < 8) ++p.calls[static_cast<size_t>(band)];
  p.bands = bands;
}

TEST(Mpeg2BandPool, ARestartedPoolWorksOnlyOnThePicturesGivenAfterTheRestart) {
  constexpr int kRuns = 6;
  constexpr int kPicturesPerRun = 3;
  // Every picture stays alive to the end, so a helper that works on a finished picture of an
  // earlier run is counted, not a crash.
  std::vector<Picture> pictures(kRuns * kPicturesPerRun);
  Mpeg2BandPool pool;
  for (int run = 0; run < kRuns; ++run) {
    pool.start(3);
    // Gives the new helpers the time to look for work before the first picture of the run: a
    // helper that took the earlier run's last picture for new work does so now.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    for (int k = 0; k < kPicturesPerRun; ++k)
      pool.run(countBand, &pictures[static_cast<size_t>(run * kPicturesPerRun + k)]);
    pool.stop();
  }
  for (size_t i = 0; i < pictures.size(); ++i) {
    const Picture& p = pictures[i];
    ASSERT_EQ(p.calls.size(), 8u) << "picture " << i;
    for (int band = 0; band < 8; ++band)
      EXPECT_EQ(p.calls[static_cast<size_t>(band)], band < p.bands ? 1 : 0)
          << "picture " << i << ", band " << band << " of " << p.bands;
  }
}

}  // namespace
}  // namespace kelvo::test
