// The worker pool runs every task of a step exactly once, never two at a time on one worker
// (each worker owns a codec), and returns only when all of them have returned.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "modes/worker_pool.h"

namespace kelvo {
namespace {

TEST(WorkerPool, EachTaskRunsOnceAndEachWorkerRunsOneAtATime) {
  for (int workers : {1, 2, 5}) {
    SCOPED_TRACE(workers);
    WorkerPool pool(workers);
    ASSERT_EQ(pool.size(), workers);
    std::vector<std::atomic<int>> busy(static_cast<size_t>(workers));
    for (int step = 0; step < 200; ++step) {
      const int tasks = step % 12;  // 0, 1 and more tasks than workers
      std::vector<int> runs(static_cast<size_t>(tasks), 0);
      std::atomic<bool> overlap{false};
      auto task = [&](int t, int worker) {
        if (busy[static_cast<size_t>(worker)].fetch_add(1) != 0) overlap = true;
        ++runs[static_cast<size_t>(t)];
        busy[static_cast<size_t>(worker)].fetch_sub(1);
      };
      pool.run(tasks, task);
      EXPECT_FALSE(overlap);
      for (int t = 0; t < tasks; ++t) ASSERT_EQ(runs[static_cast<size_t>(t)], 1) << "step " << step;
    }
  }
}

}  // namespace
}  // namespace kelvo
