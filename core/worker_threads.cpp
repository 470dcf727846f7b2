#include "core/worker_threads.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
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

}  // namespace

int threadsFor(int requested) {
  if (requested > 0) return requested;
  return std::max(1, processorsAvailable());
}

void runTasks(int threads, int count, const std::function<void(int)>& task) {
  std::atomic<int> next{0};
  std::atomic<bool> failed{false};
  std::exception_ptr firstFailure;
  std::mutex failure;
  const auto work = [&] {
    for (int t = next++; t < count && !failed; t = next++) {
      try {
        task(t);
      } catch (...) {
        const std::lock_guard<std::mutex> lock(failure);
        if (!firstFailure) firstFailure = std::current_exception();
        failed = true;
      }
    }
  };
  const int creator = ::sched_getcpu();
  std::vector<std::thread> helpers;
  const int helpersWanted = std::min(threadsFor(threads), count) - 1;
  for (int h = 0; h < helpersWanted; ++h) {
    try {
      helpers.emplace_back([&] {
        leaveProcessor(creator);
        work();
      });
    } catch (const std::system_error&) {
      break;  // fewer threads give the same results
    }
  }
  work();
  for (std::thread& helper : helpers) helper.join();
  if (firstFailure) std::rethrow_exception(firstFailure);
}

}  // namespace pk
