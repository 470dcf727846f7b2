// The run on worker threads in vector lanes against the plain sequential run (one thread,
// every ray traced alone by traceRay in ray order): the same files, byte for byte, and the
// same reports in the same order, whatever the thread count and the lanes. The screen lines
// of the interactive run are made from these reports alone (the interactive-run tests check
// them for the default path), so the same reports give the same screens.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/angles.h"
#include "core/bundle_trace.h"
#include "core/data_field.h"
#include "core/field_sites.h"
#include "core/fixed_data.h"
#include "core/ray_run.h"
#include "core/trace_plan.h"
#include "tests/support/scratch_directory.h"

namespace pk {
namespace {

// Every report of a run as a line, numbers with all their bits.
class ReportLog : public RunObserver {
 public:
  std::vector<std::string> lines;
  std::set<int16_t> statuses;

  void traceStarted() override { lines.push_back("trace started"); }
  void rayLost(int16_t status) override {
    lines.push_back("lost " + std::to_string(status));
    statuses.insert(status);
  }
  void ringFinished(int k, int32_t raysDone, int32_t totalRays) override {
    lines.push_back("ring " + std::to_string(k) + " " + std::to_string(raysDone) + " of " +
                    std::to_string(totalRays));
  }
  void traceFinished(int32_t totalRays) override {
    lines.push_back("trace finished " + std::to_string(totalRays));
  }
  void conversionStarted() override { lines.push_back("conversion"); }
  void resizingStarted() override { lines.push_back("resizing"); }
  void receiverResized(double halfEdge) override { lines.push_back("resized " + bits(halfEdge)); }
  void accumulationStarted() override { lines.push_back("accumulation"); }
  void normalisationStarted(float max) override { lines.push_back("normalisation " + bits(max)); }

 private:
  template <typename T>
  static std::string bits(T value) {
    uint64_t b = 0;
    std::memcpy(&b, &value, sizeof value);
    std::ostringstream text;
    text << std::hex << b;
    return text.str();
  }
};

struct RunCase {
  const char* name;
  float radius;
  int16_t rings;
  int16_t outer;
  int16_t mirror;
  Dimensioning dimensioning;
  std::function<void(OpticsDataSet&)> change;
  std::set<int16_t> lostWith;  // statuses the reports must show
  int16_t overlapSurface;      // 0: none
  bool overlapInReturnPass;
};

void tilt(OpticsDataSet& optics, int surface, double degrees, double azimuthDegrees) {
  optics.dezentr[surface].tilt = degrees * kDegree;
  optics.dezentr[surface].azimuth = azimuthDegrees * kDegree;
}

// The fixed data, with changes that tilt, decentre and lose rays; grids of 1 to 400 rings
// and up to 35329 rays, so that the threads share the rays of many tasks.
const RunCase kCases[] = {
    {"mirror 6, receiver resized", 5, 10, 64, 6, Dimensioning::Resize, nullptr, {}, 0, false},
    {"mirror 7, one ring", 1, 1, 16, 7, Dimensioning::Keep, nullptr, {}, 0, false},
    {"mirror 8, 400 rings", 10, 400, 16, 8, Dimensioning::Resize, nullptr, {}, 0, false},
    {"mirror 9, 40 rings of up to 1024 points",
     10,
     40,
     1024,
     9,
     Dimensioning::Keep,
     nullptr,
     {},
     0,
     false},
    {"surfaces tilted before and after the mirror",
     10,
     40,
     256,
     9,
     Dimensioning::Resize,
     [](OpticsDataSet& o) {
       tilt(o, 4, 2, 30);    // forward pass only
       tilt(o, 7, 1, 200);   // forward and return pass
       tilt(o, 14, 3, 100);  // behind the plate
     },
     {},
     0,
     false},
    {"decentred plate",
     10,
     40,
     256,
     9,
     Dimensioning::Keep,
     [](OpticsDataSet& o) { tilt(o, 12, 5, 45); },
     {},
     0,
     false},
    {"vignetted on the return pass (status 3)",
     10,
     40,
     1024,
     9,
     Dimensioning::Resize,
     [](OpticsDataSet& o) { o.fh[6] = 0.6; },
     {3},
     0,
     false},
    {"surface missed (status 1)",
     10,
     10,
     256,
     9,
     Dimensioning::Resize,
     [](OpticsDataSet& o) { o.r[3] = 1 / -14.0; },
     {1},
     0,
     false},
    {"total internal reflection (status 4), then an overlap",
     10,
     10,
     256,
     7,
     Dimensioning::Keep,
     [](OpticsDataSet& o) { o.bz[2] = 2.2; },
     {2, 3, 4},
     6,
     true},
    {"overlap in the forward pass at the first ray",
     1,
     1,
     16,
     9,
     Dimensioning::Keep,
     [](OpticsDataSet& o) { o.sa[3] = -5; },
     {},
     3,
     false},
    {"overlap in the return pass after thousands of rays",
     10,
     400,
     1024,
     10,
     Dimensioning::Resize,
     nullptr,
     {2},
     7,
     true},
};

struct RunRecord {
  ReportLog reports;
  RunOutcome outcome;
  int32_t lastRay = 0;
  std::map<std::string, std::string> files;
};

// How the run's fields are made: before the run, or while its rays are traced.
enum class FieldMaking { Before, WhileTracing };

RunRecord runInto(const std::string& directory, const RunCase& c, int threads, LanePath lanes,
                  FieldMaking making = FieldMaking::Before) {
  OpticsDataSet optics = fixedData();
  if (c.change) c.change(optics);
  const BundleGrid grid = makeBundleGrid(c.radius, c.rings, c.outer);
  RunOptions options;
  options.reflectingSurface = c.mirror;
  options.dimensioning = c.dimensioning;
  RunRecord record;
  DataFields fields(directory);
  RunState run;
  run.dataDirectory = dataDirectoryOf(directory);
  const RunSetup setup{optics, grid, options, threads, lanes};
  if (making == FieldMaking::WhileTracing) {
    record.outcome = computeRunIntoNewFields(fields, setup, run, record.reports);
  } else {
    createRunFields(fields, grid, run);
    record.outcome = computeRun(fields, setup, run, record.reports);
  }
  fields.files().closeAll();
  record.lastRay = run.rayNumber;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    record.files[entry.path().filename().string()] = test::fileBytes(entry.path().string());
  }
  return record;
}

// The reports of the trace as one ray after the other gives them: each ray's losses, the end
// of its ring, the overlap's losses last.
std::vector<std::string> traceReportsRayByRay(const RunCase& c) {
  OpticsDataSet optics = fixedData();
  if (c.change) c.change(optics);
  const BundleGrid grid = makeBundleGrid(c.radius, c.rings, c.outer);
  const TracedBundle bundle =
      traceBundle(loadTracePlan(optics, c.mirror), grid, 1, LanePath::OneRay);
  ReportLog log;
  log.traceStarted();
  int ring = 1;
  int32_t ringEnd = grid.pointsPerRing[1];
  for (int32_t r = 1; r <= bundle.rayCount; ++r) {
    for (int32_t k = firstLossFrom(bundle, r - 1); k < firstLossFrom(bundle, r); ++k) {
      log.rayLost(bundle.losses[k]);
    }
    if (ring <= grid.ringCount && r == ringEnd) {
      log.ringFinished(ring, r, grid.totalRays);
      if (++ring <= grid.ringCount) ringEnd += grid.pointsPerRing[ring];
    }
  }
  for (const int16_t status : bundle.overlapRayLosses) log.rayLost(status);
  if (!bundle.overlap) log.traceFinished(grid.totalRays);
  return log.lines;
}

template <typename T>
bool sameBits(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

TEST(ParallelRun, EveryThreadCountAndLanePathWritesTheFilesAndReportsOfThePlainRun) {
  const struct {
    int threads;
    LanePath lanes;
    FieldMaking making;
  } paths[] = {{1, LanePath::Widest, FieldMaking::Before},
               {2, LanePath::Widest, FieldMaking::Before},
               {7, LanePath::Widest, FieldMaking::Before},
               {1, LanePath::Portable, FieldMaking::Before},
               {7, LanePath::Portable, FieldMaking::Before},
               {1, LanePath::Widest, FieldMaking::WhileTracing},
               {7, LanePath::Widest, FieldMaking::WhileTracing}};
  for (const RunCase& c : kCases) {
    SCOPED_TRACE(c.name);
    test::ScratchDirectory plainDir, dir;
    const RunRecord plain = runInto(plainDir.path(), c, 1, LanePath::OneRay);
    // The case is what it says.
    EXPECT_EQ(plain.outcome.overlap.has_value(), c.overlapSurface != 0);
    if (plain.outcome.overlap) {
      EXPECT_EQ(plain.outcome.overlap->surface, c.overlapSurface);
      EXPECT_EQ(plain.outcome.overlap->returnPass, c.overlapInReturnPass);
    } else {
      EXPECT_EQ(plain.files.size(), 6u);
    }
    EXPECT_EQ(plain.reports.statuses, c.lostWith);
    const std::vector<std::string> rayByRay = traceReportsRayByRay(c);
    ASSERT_LE(rayByRay.size(), plain.reports.lines.size());
    EXPECT_TRUE(std::equal(rayByRay.begin(), rayByRay.end(), plain.reports.lines.begin()));
    for (const auto& path : paths) {
      SCOPED_TRACE(::testing::Message()
                   << path.threads << " threads, lanes " << static_cast<int>(path.lanes)
                   << (path.making == FieldMaking::WhileTracing ? ", fields made aside" : ""));
      const RunRecord run = runInto(dir.path(), c, path.threads, path.lanes, path.making);
      EXPECT_EQ(run.reports.lines, plain.reports.lines);
      EXPECT_TRUE(sameBits(run.outcome.x, plain.outcome.x));
      EXPECT_TRUE(sameBits(run.outcome.y, plain.outcome.y));
      EXPECT_EQ(run.outcome.receiverHalfEdge, plain.outcome.receiverHalfEdge);
      EXPECT_EQ(run.outcome.overlap.has_value(), plain.outcome.overlap.has_value());
      EXPECT_EQ(run.lastRay, plain.lastRay);
      ASSERT_EQ(run.files.size(), plain.files.size());
      for (const auto& [name, bytes] : plain.files) {
        EXPECT_TRUE(run.files.at(name) == bytes) << name;
      }
    }
  }
}

// Fields that cannot be made stop the run as createRunFields stops it, when they are made while
// the rays are traced as well: the same code, site and file, and nothing told.
TEST(ParallelRun, FieldsMadeWhileTracingFailAsFieldsMadeBefore) {
  const OpticsDataSet optics = fixedData();
  const BundleGrid grid = makeBundleGrid(5, 10, 64);
  RunOptions options;
  options.reflectingSurface = 9;
  test::ScratchDirectory dir;
  const std::string missing = dir.file("missing");
  std::optional<FieldError> failures[2];
  for (const FieldMaking making : {FieldMaking::Before, FieldMaking::WhileTracing}) {
    DataFields fields(missing);
    RunState run;
    run.dataDirectory = dataDirectoryOf(missing);
    ReportLog reports;
    try {
      const RunSetup setup{optics, grid, options, 7};
      if (making == FieldMaking::WhileTracing) {
        computeRunIntoNewFields(fields, setup, run, reports);
      } else {
        createRunFields(fields, grid, run);
        computeRun(fields, setup, run, reports);
      }
      ADD_FAILURE() << "the run went through";
    } catch (const FieldError& error) {
      failures[static_cast<int>(making)] = error;
    }
    fields.files().closeAll();
    EXPECT_TRUE(reports.lines.empty());
  }
  ASSERT_TRUE(failures[0] && failures[1]);
  EXPECT_EQ(failures[0]->site, site::runStart::kCreateXkoord);
  EXPECT_EQ(failures[1]->site, failures[0]->site);
  EXPECT_EQ(failures[1]->code, failures[0]->code);
  EXPECT_EQ(failures[1]->path, failures[0]->path);
}

// The per-ray fields are written side by side: a field that cannot be written stops the run
// with the site of the first such field in the order one ray's fields are written (phase,
// weight, x, y), whatever the thread count.
TEST(ParallelRun, FailedPerRayWritesTellTheFirstFieldInTheirOrder) {
  const struct {
    const char* closed;  // the fields whose files are closed before the run
    int16_t site;
  } cases[] = {
      {"delta y", 116},
      {"weight y", 104},
      {"x y", 105},
      {"y", 106},
  };
  const OpticsDataSet optics = fixedData();
  const BundleGrid grid = makeBundleGrid(5, 10, 64);
  RunOptions options;
  options.reflectingSurface = 9;
  options.dimensioning = Dimensioning::Resize;
  for (const auto& c : cases) {
    for (const int threads : {1, 2, 7}) {
      SCOPED_TRACE(::testing::Message() << c.closed << ", " << threads << " threads");
      test::ScratchDirectory dir;
      DataFields fields(dir.path());
      RunState run;
      run.dataDirectory = dataDirectoryOf(dir.path());
      createRunFields(fields, grid, run);
      const std::map<std::string, int16_t> files = {{"delta", run.deltaFile},
                                                    {"weight", run.inullFile},
                                                    {"x", run.xkoordFile},
                                                    {"y", run.ykoordFile}};
      std::istringstream names(c.closed);
      for (std::string name; names >> name;) fields.files().close(files.at(name));
      ReportLog reports;
      try {
        computeRun(fields, {optics, grid, options, threads}, run, reports);
        ADD_FAILURE() << "the run went through";
      } catch (const FieldError& error) {
        EXPECT_EQ(error.code, kFieldNotOpen);
        EXPECT_EQ(error.site, c.site);
      }
      fields.files().closeAll();
      // Every ring was told; the end of the trace never is.
      EXPECT_EQ(reports.lines.back(), "ring 10 " + std::to_string(grid.totalRays - 1) + " of " +
                                          std::to_string(grid.totalRays));
    }
  }
}

// The bundle itself, which bindings read: every field of every ray as the plain trace gives
// it, the rays before an overlap only.
TEST(ParallelRun, TracedBundleOnThreadsIsThePlainOne) {
  for (const RunCase& c : kCases) {
    SCOPED_TRACE(c.name);
    OpticsDataSet optics = fixedData();
    if (c.change) c.change(optics);
    const BundleGrid grid = makeBundleGrid(c.radius, c.rings, c.outer);
    const TracePlan plan = loadTracePlan(optics, c.mirror);
    const TracedBundle plain = traceBundle(plan, grid, 1, LanePath::OneRay);
    // A run for its data fields alone leaves out the plate angles and the statuses and
    // nothing else.
    for (const RayRecords records : {RayRecords::All, RayRecords::ForDataFields}) {
      const TracedBundle fast = traceBundle(plan, grid, 7, LanePath::Widest, records);
      EXPECT_EQ(fast.rayCount, plain.rayCount);
      EXPECT_TRUE(sameBits(fast.x, plain.x));
      EXPECT_TRUE(sameBits(fast.y, plain.y));
      EXPECT_TRUE(sameBits(fast.weight, plain.weight));
      EXPECT_TRUE(sameBits(fast.delta, plain.delta));
      EXPECT_EQ(fast.plateReached, plain.plateReached);
      EXPECT_EQ(fast.lossRays, plain.lossRays);
      EXPECT_EQ(fast.losses, plain.losses);
      EXPECT_EQ(fast.overlapRayLosses, plain.overlapRayLosses);
      if (records == RayRecords::All) {
        EXPECT_EQ(fast.firstFailure, plain.firstFailure);
        EXPECT_TRUE(sameBits(fast.plateAngles, plain.plateAngles));
      } else {
        EXPECT_TRUE(fast.firstFailure.empty());
        EXPECT_TRUE(fast.plateAngles.empty());
      }
      ASSERT_EQ(fast.overlap.has_value(), plain.overlap.has_value());
      if (plain.overlap) {
        EXPECT_EQ(fast.overlap->surface, plain.overlap->surface);
        EXPECT_EQ(fast.overlap->returnPass, plain.overlap->returnPass);
      }
    }
    EXPECT_EQ(plain.x.size(), static_cast<size_t>(plain.rayCount));
    EXPECT_EQ(plain.plateAngles.size(), static_cast<size_t>(plain.rayCount));
    EXPECT_EQ(plain.lossRays.size(), plain.losses.size());
    if (plain.overlap) {
      EXPECT_LT(plain.rayCount, grid.totalRays);
    } else {
      EXPECT_EQ(plain.rayCount, grid.totalRays);
    }
  }
}

}  // namespace
}  // namespace pk
