#pragma once
// Work spread over threads: the tasks of a job are taken in increasing order by the calling
// thread and its helpers, each task by exactly one of them. What a task computes must not
// depend on which thread runs it, so that every thread count gives the same results.
#include <functional>

namespace pk {

// The threads a computation uses when asked for `requested`: for 0 one per processor the
// calling thread may run on (its affinity set, not every processor of the machine).
int threadsFor(int requested);

// Runs task(0) .. task(count - 1) on up to `threads` threads, the calling thread among them,
// and returns when all have ended. The first exception a task throws is thrown here once
// every thread has stopped; the tasks not yet started are then left out.
void runTasks(int threads, int count, const std::function<void(int)>& task);

}  // namespace pk
