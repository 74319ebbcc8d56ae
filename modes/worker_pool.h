// A small set of persistent threads that run the independent tasks of one step side by side:
// the decodes of a group's new samples, the encodes of its output frames. The calling thread
// takes part, so a pool of size 1 runs everything on the caller.
//
// Each task is told which worker runs it (0 .. size() - 1) so that it can use that worker's own
// codec and buffers; a worker runs one task at a time. run() returns when every task of the step
// has finished. Nothing is allocated per step: the task is handed over as a pointer to the
// caller's function object.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace kelvo {

// Processors this process may run on (its affinity mask), at least 1.
int usableProcessors();

class WorkerPool {
 public:
  // Starts workers - 1 threads; the caller is the last worker.
  explicit WorkerPool(int workers);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Workers, the caller included.
  int size() const { return static_cast<int>(threads_.size()) + 1; }

  // Calls fn(task, worker) for task = 0 .. tasks - 1, spread over the workers; returns when all
  // have returned.
  template <typename F>
  void run(int tasks, F& fn) {
    runTasks(tasks, [](void* f, int task, int worker) { (*static_cast<F*>(f))(task, worker); }, &fn);
  }

 private:
  using TaskFn = void (*)(void* arg, int task, int worker);
  void runTasks(int tasks, TaskFn fn, void* arg);
  void work(int worker);
  void threadMain(int worker);

  std::mutex mutex_;
  std::condition_variable start_;
  std::condition_variable done_;
  TaskFn fn_ = nullptr;
  void* arg_ = nullptr;
  int tasks_ = 0;
  int next_ = 0;         // the next task to hand out (under mutex_)
  int completed_ = 0;    // tasks of the current step that have returned
  uint64_t step_ = 0;    // counts the steps handed out
  bool quit_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace kelvo
