#include "core/bundle_trace.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iterator>
#include <map>

#include "base/angles.h"
#include "core/ray_batch.h"
#include "core/worker_threads.h"

namespace pk {
namespace {

// Rays per task: whole batches, and tasks small enough that all threads stay busy to the end.
constexpr int32_t kRaysPerTask = 32 * kRayBatch;

// cos and sin of the start angles j * beta of a ring of `points` points, j = 1 .. points: the
// same calls with the same arguments as for each ray alone.
struct StartAngles {
  std::vector<double> cos, sin;
};

StartAngles startAngles(int16_t points) {
  const double beta = kTwoPi / points;
  StartAngles angles;
  for (int j = 1; j <= points; ++j) {
    const double phi = j * beta;
    angles.cos.push_back(std::cos(phi));
    angles.sin.push_back(std::sin(phi));
  }
  return angles;
}

struct Ring {
  int32_t firstRay;  // the index of its point 1 (rays counted from 0)
  int16_t points;
  double radius;
  float weight;
  const StartAngles* angles;
};

// Where every ray on the rings starts: ring k at radius sqrt(k / N) R, point j at the angle
// j 2 pi / points.
class StartingRays {
 public:
  explicit StartingRays(const BundleGrid& grid) {
    for (const RingRange ring : RingRanges(grid)) {
      auto table = angles_.find(ring.points);
      if (table == angles_.end()) {
        table = angles_.emplace(ring.points, startAngles(ring.points)).first;
      }
      const double rk = std::sqrt(static_cast<double>(ring.k) / grid.ringCount) * grid.bundleRadius;
      const float weight = ringRayWeight(grid, ring.k);
      rings_.push_back({ring.firstRay - 1, ring.points, rk, weight, &table->second});
      count_ = ring.lastRay();
    }
  }
  int32_t count() const { return count_; }

  // Walks the rays from the one at index r on.
  class Cursor {
   public:
    Cursor(const StartingRays& rays, int32_t r)
        : ring_(std::upper_bound(rays.rings_.begin(), rays.rings_.end(), r,
                                 [](int32_t at, const Ring& ring) { return at < ring.firstRay; }) -
                1),
          j_(r - ring_->firstRay) {}
    float weight() const { return ring_->weight; }
    RayState ray() const {
      RayState ray;
      ray.P1 = ring_->angles->cos[j_] * ring_->radius;
      ray.P2 = ring_->angles->sin[j_] * ring_->radius;
      return ray;
    }
    void next() {
      if (++j_ == ring_->points) {
        ++ring_;
        j_ = 0;
      }
    }
    // The batch's first `count` lanes started as the next rays, each ring's run of points in
    // one loop: the same rays as ray() and weight() give one by one.
    void startLanes(RayBatch& batch, int count) {
      for (int l = 0; l < count;) {
        const int run = std::min(count - l, ring_->points - j_);
        batch.startAlongAxis(l, run, ring_->angles->cos.data() + j_, ring_->angles->sin.data() + j_,
                             ring_->radius, ring_->weight);
        l += run;
        j_ += run;
        if (j_ == ring_->points) {
          ++ring_;
          j_ = 0;
        }
      }
    }

   private:
    std::vector<Ring>::const_iterator ring_;
    int j_;
  };

 private:
  std::map<int16_t, StartAngles> angles_;
  std::vector<Ring> rings_;
  int32_t count_ = 0;
};

// What a task found besides the per-ray arrays: the losses of its rays in ray order with the
// index of each one's ray, and its first overlap, after which it keeps nothing.
struct TaskLosses {
  std::vector<int16_t> losses;
  std::vector<int32_t> lossRays;
  int32_t overlapRay = INT32_MAX;
  SurfaceOverlap overlap;
  std::vector<int16_t> overlapRayLosses;
};

// The bundle's arrays as the trace fills them, taken once: a store through the bytes of
// plateReached could otherwise make every array's place be fetched anew for each ray.
class BundleArrays {
 public:
  explicit BundleArrays(TracedBundle& bundle)
      : x_(bundle.x.data()),
        y_(bundle.y.data()),
        weight_(bundle.weight.data()),
        delta_(bundle.delta.data()),
        plateReached_(bundle.plateReached.data()),
        firstFailure_(bundle.firstFailure.empty() ? nullptr : bundle.firstFailure.data()),
        plateAngles_(bundle.plateAngles.empty() ? nullptr : bundle.plateAngles.data()) {}

  // The results of the batch's first `count` lanes as rays r .. r + count - 1, their
  // return-pass losses after those in losses and their ray indices after those in lossRays.
  void keep(int32_t r, const RayBatch& batch, int count, std::vector<int16_t>& losses,
            std::vector<int32_t>& lossRays) const {
    batch.storeLandings(count, x_ + r, y_ + r);
    for (int l = 0; l < count; ++l) weight_[r + l] = batch.weight(l);
    for (int l = 0; l < count; ++l) delta_[r + l] = static_cast<float>(batch.delta(l));
    std::fill_n(plateReached_ + r, count, batch.plateReached() ? 1 : 0);
    if (firstFailure_ != nullptr) {
      for (int l = 0; l < count; ++l) firstFailure_[r + l] = batch.firstFailure(l);
    }
    if (plateAngles_ != nullptr) {
      for (int l = 0; l < count; ++l) plateAngles_[r + l] = batch.plateAngles(l);
    }
    for (int l = 0; l < count; ++l) {
      const int lost = batch.lossCount(l);
      if (lost == 0) continue;  // as for nearly every ray
      batch.appendLosses(l, losses);
      lossRays.insert(lossRays.end(), static_cast<size_t>(lost), r + l);
    }
  }

 private:
  float* x_;
  float* y_;
  float* weight_;
  float* delta_;
  uint8_t* plateReached_;
  int16_t* firstFailure_;
  PlateAngles* plateAngles_;
};

// The batch's lanes up to the first that met an overlap, or all of them.
int lanesBeforeOverlap(const RayBatch& batch, int count) {
  int l = 0;
  while (l < count && batch.overlap(l).surface == 0) ++l;
  return l;
}

// Traces the rays first .. end - 1 of the rings in batches. Rays after an overlap that an
// earlier ray met are left out: the trace ends there anyway.
void traceRays(const TracePlan& plan, const StartingRays& starts, int32_t first, int32_t end,
               LanePath lanes, TracedBundle& bundle, TaskLosses& task,
               std::atomic<int32_t>& firstOverlap) {
  RayBatch batch(plan, lanes);
  StartingRays::Cursor cursor(starts, first);
  const BundleArrays arrays(bundle);
  for (int32_t r = first; r < end && r < firstOverlap; r += kRayBatch) {
    const int count = static_cast<int>(std::min<int32_t>(kRayBatch, end - r));
    cursor.startLanes(batch, count);
    batch.trace(count, true);
    const int kept = lanesBeforeOverlap(batch, count);
    arrays.keep(r, batch, kept, task.losses, task.lossRays);
    if (kept < count) {
      task.overlapRay = r + kept;
      task.overlap = batch.overlap(kept);
      batch.appendLosses(kept, task.overlapRayLosses);
      int32_t known = firstOverlap;
      while (task.overlapRay < known &&
             !firstOverlap.compare_exchange_weak(known, task.overlapRay)) {
      }
      return;
    }
  }
}

// The arrays cut to the rays kept.
void keepOnly(TracedBundle& bundle, int32_t rays) {
  const auto n = static_cast<size_t>(rays);
  for (auto* v : {&bundle.x, &bundle.y, &bundle.weight, &bundle.delta}) v->resize(n);
  bundle.plateReached.resize(n);
  if (!bundle.firstFailure.empty()) bundle.firstFailure.resize(n);
  if (!bundle.plateAngles.empty()) bundle.plateAngles.resize(n);
}

// The arrays' pages are mapped in slices that each fill one table of page entries (2 MB of
// 4 KB pages on x86-64): the threads mapping pages of one table would wait for each other on
// its lock. Measured on the largest run (15 threads, load 7): 1.7 ms for its 8 MB, against
// 2.1-3.3 ms in slices of 64 pages.
constexpr uintptr_t kBytesPerPageTable = uintptr_t{2} << 20;

// The whole pages of an array's place, in slices that end at page table boundaries.
struct PageSlice {
  uintptr_t begin, end;
};

template <typename T>
void addPageSlices(const std::vector<T>& v, size_t n, std::vector<PageSlice>& slices) {
  const auto first = reinterpret_cast<uintptr_t>(v.data());
  const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  const uintptr_t end = (first + n * sizeof(T)) & ~(page - 1);
  for (uintptr_t begin = (first + page - 1) & ~(page - 1); begin < end;) {
    const uintptr_t tableEnd = (begin + kBytesPerPageTable) & ~(kBytesPerPageTable - 1);
    slices.push_back({begin, std::min(end, tableEnd)});
    begin = tableEnd;
  }
}

// The arrays made for the rays. Their places are taken first, one after the other: a new
// mapping waits for every thread that is mapping pages. Then the pages are mapped in slices on
// all the threads (one system call costs far less than a page fault for each page on first
// touch), and each array is set to zeros by one thread.
void allocateFor(TracedBundle& bundle, int32_t rays, WorkerPool& workers, RayRecords records) {
  std::vector<PageSlice> slices;
  std::vector<std::function<void()>> zeroings;
  const auto make = [&](auto& array, size_t n) {
    array.reserve(n);
    addPageSlices(array, n, slices);
    zeroings.push_back([&array, n] { array.resize(n); });
  };
  const auto n = static_cast<size_t>(rays);
  make(bundle.x, n);
  make(bundle.y, n);
  make(bundle.weight, n);
  make(bundle.delta, n);
  make(bundle.plateReached, n);
  if (records == RayRecords::All) {
    make(bundle.firstFailure, n);
    make(bundle.plateAngles, n);
  }
  workers.run(static_cast<int>(slices.size()), [&](int s) {
    const PageSlice slice = slices[static_cast<size_t>(s)];
    ::madvise(reinterpret_cast<void*>(slice.begin), slice.end - slice.begin, MADV_POPULATE_WRITE);
  });
  workers.run(static_cast<int>(zeroings.size()),
              [&](int a) { zeroings[static_cast<size_t>(a)](); });
}

// The tasks' losses joined in ray order up to the first overlap, and the arrays cut to the
// rays kept.
void joinTasks(TracedBundle& bundle, std::vector<TaskLosses>& tasks, int32_t raysOnRings) {
  int32_t kept = raysOnRings;
  for (TaskLosses& task : tasks) {
    bundle.losses.insert(bundle.losses.end(), task.losses.begin(), task.losses.end());
    bundle.lossRays.insert(bundle.lossRays.end(), task.lossRays.begin(), task.lossRays.end());
    if (task.overlapRay != INT32_MAX) {
      kept = task.overlapRay;
      bundle.overlap = task.overlap;
      bundle.overlapRayLosses = std::move(task.overlapRayLosses);
      break;
    }
  }
  bundle.rayCount = kept;
  if (bundle.overlap) keepOnly(bundle, kept);
}

// The central ray, traced alone without the plate.
void traceCentralRay(const TracePlan& plan, TracedBundle& bundle) {
  const int32_t r = bundle.rayCount;
  RayBatch alone(plan, LanePath::OneRay);
  alone.start(0, RayState{}, kCentralRayWeight);
  alone.trace(1, false);
  if (alone.overlap(0).surface != 0) {
    bundle.overlap = alone.overlap(0);
    alone.appendLosses(0, bundle.overlapRayLosses);
    keepOnly(bundle, r);
    return;
  }
  BundleArrays(bundle).keep(r, alone, 1, bundle.losses, bundle.lossRays);
  bundle.rayCount = r + 1;
}

}  // namespace

int32_t firstLossFrom(const TracedBundle& bundle, int32_t r) {
  const auto& rays = bundle.lossRays;
  return static_cast<int32_t>(std::lower_bound(rays.begin(), rays.end(), r) - rays.begin());
}

std::vector<int32_t> lastRayOfRing(const BundleGrid& grid) {
  std::vector<int32_t> last(static_cast<size_t>(grid.ringCount) + 1, 0);
  for (const RingRange ring : RingRanges(grid)) last[static_cast<size_t>(ring.k)] = ring.lastRay();
  return last;
}

std::vector<float> startingWeights(const BundleGrid& grid) {
  std::vector<float> weights;
  weights.reserve(static_cast<size_t>(grid.totalRays));
  for (const RingRange ring : RingRanges(grid)) {
    weights.insert(weights.end(), static_cast<size_t>(ring.points), ringRayWeight(grid, ring.k));
  }
  weights.push_back(kCentralRayWeight);
  return weights;
}

PupilPoints pupilPoints(const BundleGrid& grid) {
  const StartingRays rays(grid);
  PupilPoints points;
  StartingRays::Cursor cursor(rays, 0);
  for (int32_t r = 0; r < rays.count(); ++r, cursor.next()) {
    const RayState start = cursor.ray();
    points.x.push_back(start.P1);
    points.y.push_back(start.P2);
  }
  points.x.push_back(0);  // the central ray
  points.y.push_back(0);
  return points;
}

TracedBundle traceBundle(const TracePlan& plan, const BundleGrid& grid, WorkerPool& workers,
                         LanePath lanes, RayRecords records) {
  const StartingRays starts(grid);
  const int32_t rays = starts.count();
  TracedBundle bundle;
  allocateFor(bundle, rays + 1, workers, records);
  const int taskCount = static_cast<int>((rays + kRaysPerTask - 1) / kRaysPerTask);
  std::vector<TaskLosses> tasks(static_cast<size_t>(taskCount));
  std::atomic<int32_t> firstOverlap{INT32_MAX};
  workers.run(taskCount, [&](int t) {
    const int32_t first = t * kRaysPerTask;
    traceRays(plan, starts, first, std::min(rays, first + kRaysPerTask), lanes, bundle,
              tasks[static_cast<size_t>(t)], firstOverlap);
  });
  joinTasks(bundle, tasks, rays);
  if (!bundle.overlap) traceCentralRay(plan, bundle);
  return bundle;
}

TracedBundle traceBundle(const TracePlan& plan, const BundleGrid& grid, int threads, LanePath lanes,
                         RayRecords records) {
  WorkerPool workers(threads);
  return traceBundle(plan, grid, workers, lanes, records);
}

}  // namespace pk
