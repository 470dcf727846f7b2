#include "core/worker_threads.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace pk {

int threadsFor(int requested) {
  if (requested > 0) return requested;
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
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
  // The caller waits until every helper runs: a new thread starts on its creator's processor,
  // and the caller's wakeup puts one of them onto a free one.
  std::condition_variable started;
  int running = 0;
  std::vector<std::thread> helpers;
  const int helpersWanted = std::min(threadsFor(threads), count) - 1;
  for (int h = 0; h < helpersWanted; ++h) {
    try {
      helpers.emplace_back([&] {
        {
          const std::lock_guard<std::mutex> lock(failure);
          ++running;
        }
        started.notify_one();
        work();
      });
    } catch (const std::system_error&) {
      break;  // fewer threads give the same results
    }
  }
  {
    std::unique_lock<std::mutex> lock(failure);
    started.wait(lock, [&] { return running == static_cast<int>(helpers.size()); });
  }
  work();
  for (std::thread& helper : helpers) helper.join();
  if (firstFailure) std::rethrow_exception(firstFailure);
}

}  // namespace pk
