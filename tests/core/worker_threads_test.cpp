// The threads of a run that asks for none in particular: one per processor the process may
// run on (taskset, a container's cpuset), not one per processor of the machine.
#include "core/worker_threads.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace pk {
namespace {

// The calling thread confined to its first `count` allowed processors while it lives.
class ConfinedThread {
 public:
  explicit ConfinedThread(int count) {
    ::sched_getaffinity(0, sizeof allowed_, &allowed_);
    cpu_set_t fewer;
    CPU_ZERO(&fewer);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < count; ++cpu) {
      if (!CPU_ISSET(cpu, &allowed_)) continue;
      CPU_SET(cpu, &fewer);
      ++taken;
    }
    confined_ = CPU_COUNT(&fewer) == count && ::sched_setaffinity(0, sizeof fewer, &fewer) == 0;
  }
  ~ConfinedThread() { ::sched_setaffinity(0, sizeof allowed_, &allowed_); }
  ConfinedThread(const ConfinedThread&) = delete;
  ConfinedThread& operator=(const ConfinedThread&) = delete;

  bool confined() const { return confined_; }

 private:
  cpu_set_t allowed_;
  bool confined_ = false;
};

// The threads that ran the tasks of a job on threadsFor(0) threads.
std::set<std::thread::id> threadsOfAJob() {
  std::mutex seen;
  std::set<std::thread::id> ids;
  runTasks(0, 256, [&](int) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    const std::lock_guard<std::mutex> lock(seen);
    ids.insert(std::this_thread::get_id());
  });
  return ids;
}

TEST(WorkerThreads, AllThreadsAreOnePerProcessorTheProcessMayUse) {
  for (const int processors : {1, 2}) {
    SCOPED_TRACE(processors);
    const ConfinedThread confined(processors);
    if (!confined.confined()) GTEST_SKIP() << "fewer than " << processors << " processors here";
    EXPECT_EQ(threadsFor(0), processors);
    const std::set<std::thread::id> ran = threadsOfAJob();
    EXPECT_LE(ran.size(), static_cast<size_t>(processors));
    if (processors == 1) {
      EXPECT_EQ(ran, std::set<std::thread::id>{std::this_thread::get_id()});
    }
  }
  EXPECT_EQ(threadsFor(3), 3);
}

// One pool for job after job, as a run uses it: every task of a job runs once, by the pool's
// threads and the caller; a job that fails throws its failure and leaves the pool ready for the
// next; a pool of one thread runs the tasks in their order.
TEST(WorkerThreads, APoolRunsJobAfterJobEachTaskOnce) {
  WorkerPool pool(4);
  EXPECT_LE(pool.threads(), 4);
  EXPECT_GE(pool.threads(), 1);
  for (const int count : {0, 1, 3, 4, 200, 1000}) {
    SCOPED_TRACE(count);
    std::vector<std::atomic<int>> runs(static_cast<size_t>(count));
    pool.run(count, [&](int t) { ++runs[static_cast<size_t>(t)]; });
    for (const std::atomic<int>& r : runs) EXPECT_EQ(r, 1);
  }
  try {
    pool.run(100, [&](int t) {
      if (t == 7) throw std::runtime_error("task 7");
    });
    ADD_FAILURE() << "the job went through";
  } catch (const std::runtime_error& failure) {
    EXPECT_STREQ(failure.what(), "task 7");
  }
  std::vector<int> order;
  WorkerPool alone(1);
  alone.run(5, [&](int t) { order.push_back(t); });
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
  std::atomic<int> after{0};
  pool.run(50, [&](int) { ++after; });
  EXPECT_EQ(after, 50);
}

// Pools made and dropped one after the other, as runs in one process do: a dropped pool's
// helpers end on their own while the next pool works, and every job still runs each task once.
TEST(WorkerThreads, PoolsDroppedRightAfterTheirJobLeaveTheNextOnesWhole) {
  for (int p = 0; p < 40; ++p) {
    std::vector<std::atomic<int>> runs(64);
    WorkerPool pool(4);
    pool.run(64, [&](int t) { ++runs[static_cast<size_t>(t)]; });
    for (const std::atomic<int>& r : runs) ASSERT_EQ(r, 1) << p;
  }
}

}  // namespace
}  // namespace pk
