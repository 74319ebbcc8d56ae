#include "modes/worker_pool.h"

#if defined(__linux__)
#include <sched.h>
#endif

namespace kelvo {

int usableProcessors() {
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return n;
  }
#endif
  const unsigned hw = std::thread::hardware_concurrency();
  return hw > 0 ? static_cast<int>(hw) : 1;
}

WorkerPool::WorkerPool(int workers) {
  for (int w = 0; w + 1 < workers; ++w) threads_.emplace_back([this, w] { threadMain(w); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  start_.notify_all();
  for (std::thread& t : threads_) t.join();
}

// Takes tasks of the current step until none is left. The tasks are few and long (a frame's
// decode or encode), so handing them out under the lock costs nothing measurable.
void WorkerPool::work(int worker) {
  std::unique_lock<std::mutex> lock(mutex_);
  while (next_ < tasks_) {
    const int task = next_++;
    const TaskFn fn = fn_;
    void* arg = arg_;
    lock.unlock();
    fn(arg, task, worker);
    lock.lock();
    if (++completed_ == tasks_) done_.notify_one();
  }
}

// A helper wakes for each step and takes what is left of it; the step ends when its last task
// is done, so a helper the system keeps waiting delays no step it took no task of.
void WorkerPool::threadMain(int worker) {
  uint64_t seen = 0;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      start_.wait(lock, [&] { return quit_ || step_ != seen; });
      if (quit_) return;
      seen = step_;
    }
    work(worker);
  }
}

void WorkerPool::runTasks(int tasks, TaskFn fn, void* arg) {
  if (tasks <= 0) return;
  if (threads_.empty() || tasks == 1) {
    for (int t = 0; t < tasks; ++t) fn(arg, t, size() - 1);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    fn_ = fn;
    arg_ = arg;
    tasks_ = tasks;
    next_ = 0;
    completed_ = 0;
    ++step_;
  }
  start_.notify_all();
  work(size() - 1);
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [&] { return completed_ == tasks_; });
  // Nothing of this step is left to take: a helper that wakes late finds next_ == tasks_.
}

}  // namespace kelvo
