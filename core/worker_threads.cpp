#include "core/worker_threads.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace pk {
namespace {

// A new thread starts on the processor of the thread that made it, and may stay there for
// long while that one keeps it busy: a helper that finds itself there moves to another of
// the processors it may use, then may run anywhere again, so that the system can still move
// it where it likes. Measured on the largest run of make bench (15 hardware threads, all of
// them asked for, hyperfine, 300 runs each on a machine shared with other work): 35.7 ms with
// the move, 37.3 ms without, about 4 % less; on 4 threads the difference was within the noise.
void leaveProcessor(int creator) {
  if (creator < 0 || ::sched_getcpu() != creator) return;
  cpu_set_t allowed;
  if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
  cpu_set_t others = allowed;
  CPU_CLR(creator, &others);
  if (CPU_COUNT(&others) == 0) return;
  if (::sched_setaffinity(0, sizeof others, &others) == 0) {
    ::sched_setaffinity(0, sizeof allowed, &allowed);
  }
}

// The processors this thread may run on (as taskset or a container's cpuset leave them),
// read with a set as large as the system's processor numbers need; every hardware thread
// when the set cannot be read.
int processorsAvailable() {
  for (int processors = CPU_SETSIZE; processors <= (1 << 22); processors *= 2) {
    const std::unique_ptr<cpu_set_t, void (*)(cpu_set_t*)> set(CPU_ALLOC(processors),
                                                               [](cpu_set_t* s) { CPU_FREE(s); });
    if (!set) break;
    const size_t bytes = CPU_ALLOC_SIZE(processors);
    if (::sched_getaffinity(0, bytes, set.get()) == 0) return CPU_COUNT_S(bytes, set.get());
    if (errno != EINVAL) break;  // EINVAL: the set is too small for the system's numbers
  }
  return static_cast<int>(std::thread::hardware_concurrency());
}

// A job as its threads share it: the next task to take and the first failure.
struct Job {
  Job(const std::function<void(int)>& task, int count) : task(task), count(count) {}

  const std::function<void(int)>& task;
  const int count;
  std::atomic<int> next{0};
  std::atomic<bool> failed{false};
  std::mutex failure;
  std::exception_ptr firstFailure;

  void work() {
    for (int t = next++; t < count && !failed; t = next++) {
      try {
        task(t);
      } catch (...) {
        const std::lock_guard<std::mutex> lock(failure);
        if (!firstFailure) firstFailure = std::current_exception();
        failed = true;
      }
    }
  }
};

}  // namespace

int threadsFor(int requested) {
  if (requested > 0) return requested;
  return std::max(1, processorsAvailable());
}

// What the helper threads wait on: the job posted last, which they join, until the pool
// closes. The helpers share it with the pool, so that each can end on its own after the pool
// is gone.
struct WorkerPool::Helpers {
  std::mutex mutex;
  std::condition_variable jobPosted;
  std::condition_variable helpersLeft;
  Job* job = nullptr;
  uint64_t jobsPosted = 0;
  int helpersInJob = 0;
  bool closing = false;
  int started = 0;

  // A helper's life: it joins every job posted while it waits. A job that ended before the
  // helper woke is passed over.
  void serve(int creator) {
    leaveProcessor(creator);
    uint64_t jobsSeen = 0;
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      jobPosted.wait(lock, [&] { return closing || jobsPosted != jobsSeen; });
      if (closing) return;
      jobsSeen = jobsPosted;
      Job* const joined = job;
      if (joined == nullptr) continue;
      ++helpersInJob;
      lock.unlock();
      joined->work();
      lock.lock();
      if (--helpersInJob == 0) helpersLeft.notify_one();
    }
  }
};

WorkerPool::WorkerPool(int threads) : helpers_(std::make_shared<Helpers>()) {
  const int creator = ::sched_getcpu();
  const int helpersWanted = threadsFor(threads) - 1;
  for (int h = 0; h < helpersWanted; ++h) {
    try {
      std::thread([helpers = helpers_, creator] { helpers->serve(creator); }).detach();
    } catch (const std::system_error&) {
      break;  // fewer threads give the same results
    }
    ++helpers_->started;
  }
}

// The helpers are told to end and left to it: waiting for each to end took a fresh process
// of 15 threads about 0.5 ms, and no job is left to them (run returns once they have left its
// job).
WorkerPool::~WorkerPool() {
  {
    const std::lock_guard<std::mutex> lock(helpers_->mutex);
    helpers_->closing = true;
  }
  helpers_->jobPosted.notify_all();
}

int WorkerPool::threads() const {
  return helpers_->started + 1;
}

void WorkerPool::run(int count, const std::function<void(int)>& task) {
  Job job{task, count};
  Helpers& helpers = *helpers_;
  const bool shared = helpers.started > 0 && count > 1;
  if (shared) {
    {
      const std::lock_guard<std::mutex> lock(helpers.mutex);
      helpers.job = &job;
      ++helpers.jobsPosted;
    }
    helpers.jobPosted.notify_all();
  }
  job.work();
  if (shared) {
    std::unique_lock<std::mutex> lock(helpers.mutex);
    helpers.job = nullptr;
    helpers.helpersLeft.wait(lock, [&] { return helpers.helpersInJob == 0; });
  }
  if (job.firstFailure) std::rethrow_exception(job.firstFailure);
}

void runTasks(int threads, int count, const std::function<void(int)>& task) {
  WorkerPool(std::min(threadsFor(threads), std::max(count, 1))).run(count, task);
}

}  // namespace pk
