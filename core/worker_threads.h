#pragma once
// Work spread over threads: the tasks of a job are taken in increasing order by the calling
// thread and its helpers, each task by exactly one of them. What a task computes must not
// depend on which thread runs it, so that every thread count gives the same results.
#include <functional>
#include <memory>

namespace pk {

// The threads a computation uses when asked for `requested`: for 0 one per processor the
// calling thread may run on (its affinity set, not every processor of the machine).
int threadsFor(int requested);

// The helpers of one computation, started once and kept waiting between its jobs, so that a
// run's jobs do not each start threads anew (in a fresh process that costs more than a job
// of the smaller ones). Where threads cannot be started, the calling thread does every job
// alone, with the same results. Its helpers end on their own once it is destroyed; the
// destructor does not wait for them.
class WorkerPool {
 public:
  // For `threads` threads as threadsFor counts them, the calling thread among them.
  explicit WorkerPool(int threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // The threads a job runs on: the calling thread and the helpers that could be started.
  int threads() const;

  // Runs task(0) .. task(count - 1) on the pool's threads and the calling thread, and returns
  // when all have ended. The first exception a task throws is thrown here once every thread
  // has left the job; the tasks not yet started are then left out. One job at a time.
  void run(int count, const std::function<void(int)>& task);

 private:
  struct Helpers;
  std::shared_ptr<Helpers> helpers_;
};

// One job on up to `threads` threads started for it alone, as WorkerPool::run.
void runTasks(int threads, int count, const std::function<void(int)>& task);

}  // namespace pk
