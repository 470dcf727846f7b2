/*
 * Creates a run's data fields, traces the grid ring by ring and stores what each ray brings, then
 * has the raster made. The steps share state.run: createRunFields fills in its file numbers,
 * traceGrid sets rayNumber before each store, and the store functions use both to pick file and
 * element. The fields must therefore exist before computeRays is called. An overlap leaves by a
 * ProgramExit exception, so nothing after the trace runs in that case.
 */
#include "trace/ray_run.h"

#include <cmath>

#include "app/program_state.h"
#include "fields/data_directory.h"
#include "fields/data_field.h"
#include "fields/raster.h"
#include "platform/cp437.h"
#include "platform/machine.h"
#include "platform/program_exit.h"
#include "trace/surface_trace.h"
#include "ui/number_text.h"

namespace pk {
namespace {

// Fixed row, so each finished ring overwrites the message of the ring before it.
constexpr int kRingProgressRow = 8;

// The return pass writes a line for every ray it loses.
class ScreenReturnPassReport : public ReturnPassReport {
 public:
  explicit ScreenReturnPassReport(Machine& machine) : machine_(machine) {}
  void rayLost(int16_t status) override {
    machine_.graphics().printLine(cp437("fehler") + formatNumber(int32_t{status}));
  }

 private:
  Machine& machine_;
};

// A hook may throw its own ProgramExit; the one below applies when the hook returns or none is
// set.
[[noreturn]] void endWithOverlap(Machine& machine, const SurfaceOverlap& overlap,
                                 const RunHooks& hooks) {
  for (const std::string& line : overlapMessageLines(overlap.surface)) {
    machine.graphics().printLine(line);
  }
  if (hooks.overlap) hooks.overlap(overlap);
  // After the return pass nobody is asked for Enter, so the lines must stay readable.
  throw ProgramExit{0, overlap.returnPass};
}

void writeHeader(Machine& machine, const ProgramState& state) {
  GraphicsScreen& screen = machine.graphics();
  screen.printLine(cp437("Zu rechnen sind ") + formatNumber(state.grid.totalRays) +
                   cp437(" Strahlen in ") + formatNumber(int32_t{state.grid.ringCount}) +
                   cp437(" Kreisringen."));
  screen.printLine("");
  screen.printLine("");
  screen.printLine(cp437("* * * * *    R e c h n u n g   l ä u f t   * * * * * "));
}

void showRingDone(Machine& machine, int k) {
  machine.graphics().locate(kRingProgressRow, 1);
  machine.graphics().printLine(cp437("Kreisring Nr. ") + formatNumber(int32_t{k}) +
                               cp437(" fertig berechnet"));
}

// Stores what the trace of the current ray brought; an overlap ends the program here.
void storeTraced(Machine& machine, ProgramState& state, const TraceResult& result,
                 const RayState& ray, float weight, const RunHooks& hooks) {
  // Surface 0 means no overlap. The check comes before any write, so the ray that hit the overlap
  // leaves nothing in the fields.
  if (result.overlap.surface != 0) endWithOverlap(machine, result.overlap, hooks);
  // The phase is written only for rays that came to the plate, even if their weight is 0. The
  // central ray is traced without the plate and writes none.
  if (result.plateReached) {
    reportFieldError(machine,
                     writeFieldSingle(machine, state.run.deltaFile, state.run.rayNumber,
                                      static_cast<float>(result.delta)),
                     116);
  }
  storeRayResult(machine, state, ray, weight);
}

// Puts the ray on a circle of radius rk at angle phi in radians; depth and direction keep the
// defaults of RayState.
RayState startingRay(double phi, double rk) {
  RayState ray;
  ray.P1 = std::cos(phi) * rk;
  ray.P2 = std::sin(phi) * rk;
  return ray;
}

void traceGrid(Machine& machine, ProgramState& state, const RunHooks& hooks) {
  const BundleGrid& grid = state.grid;
  // Loaded once for the run, so changes to the optics during the trace would have no effect on it.
  const TracePlan plan = loadTracePlan(state.optics, state.options.reflectingSurface);
  RayBatch batch(plan);
  ScreenReturnPassReport report(machine);
  state.run.rayNumber = 0;
  for (int k = 1; k <= grid.ringCount; ++k) {
    // Rings count from 1, and the count of ring 1 is the reference for the weight: with 6 points
    // there and 12 here, a ray weighs 0.5.
    const int16_t points = grid.pointsPerRing[k];
    // The square root makes the rings equal in area. With 4 rings and a bundle radius of 10 the
    // radii are 5, 7.07, 8.66 and 10, and each ring covers 25 pi.
    const double rk = std::sqrt(static_cast<double>(k) / grid.ringCount) * grid.bundleRadius;
    const double beta = kTwoPi / points;
    // Equal-area rings: a ray of ring k stands for 1 / points of such an area.
    const float weight = static_cast<float>(grid.pointsPerRing[1]) / points;
    int j = 1;
    // Takes full batches only. Were kRayBatch 4, a ring of 10 points would give batches at j = 1
    // and 5, and points 9 and 10 would go to the single-ray loop.
    for (; j + kRayBatch - 1 <= points; j += kRayBatch) {
      for (int l = 0; l < kRayBatch; ++l) {
        // The angle is the one the single-ray loop would use for point j + l, so batching does not
        // change which position a ray number stands for.
        batch.rays[l] = startingRay((j + l) * beta, rk);
        batch.weights[l] = weight;
      }
      batch.trace(true);
      for (int l = 0; l < kRayBatch; ++l) {
        // Counted up before finish and the store, because the store uses rayNumber as the element
        // to write; the first ray gets 1.
        state.run.rayNumber = state.run.rayNumber + 1;
        const TraceResult result = batch.finish(l, &report);
        storeTraced(machine, state, result, batch.rays[l], batch.weights[l], hooks);
      }
    }
    for (; j <= points; ++j) {
      state.run.rayNumber = state.run.rayNumber + 1;
      RayState ray = startingRay(j * beta, rk);
      // A copy, because traceRay scales the weight or sets it to 0 and the next ray needs the
      // ring's value again.
      float rayWeight = weight;
      const TraceResult result = traceRay(plan, ray, rayWeight, true, &report);
      storeTraced(machine, state, result, ray, rayWeight, hooks);
    }
    showRingDone(machine, k);
    if (hooks.progress) hooks.progress(state.run.rayNumber, grid.totalRays);
  }
  // The central ray takes the number totalRays, the last element of the per-ray fields, whatever
  // the count stands at after the rings.
  state.run.rayNumber = grid.totalRays;
  RayState central;
  float centralWeight = kCentralRayWeight;
  const TraceResult result = traceRay(plan, central, centralWeight, false, &report);
  storeTraced(machine, state, result, central, centralWeight, hooks);
  if (hooks.progress) hooks.progress(grid.totalRays, grid.totalRays);
}

// Reads two characters at pos of an "hh:mm:ss" text: 0, 3 or 6. std::stoi throws if they hold no
// number.
int clockField(const std::string& text, size_t pos) {
  return std::stoi(text.substr(pos, 2));
}

}  // namespace

std::array<std::string, 3> overlapMessageLines(int16_t surface) {
  return {cp437("Flächenüberschneidung!"),
          cp437("Fehler im Optikdatensatz an Fläche") + formatNumber(int32_t{surface}) +
              cp437("oder") + formatNumber(int32_t{surface} - 1),
          cp437("Programm nach Datencheck neu starten!")};
}

void promptAfterOverlap(Machine& machine, const SurfaceOverlap& overlap) {
  if (overlap.returnPass) return;
  machine.bell();
  machine.graphics().printText(cp437("Bildschirm löscht nach <Enter>") + "? ");
  machine.readLine();
}

void openRunDirectory(Machine& machine, ProgramState& state) {
  machine.text().clear();
  machine.setGraphicsMode();
  // The header lines of writeHeader start from this position.
  machine.graphics().locate(2, 1);
  machine.text().showCursor(false);
  createRunFields(machine, state);
}

void createRunFields(Machine& machine, ProgramState& state) {
  FileSystem& files = machine.fileSystem();
  // Old files go before new ones are created, so values from an earlier run with another ray count
  // cannot remain.
  for (const char* name :
       {"xkoord_.dat", "ykoord_.dat", "delta__.dat", "inull__.dat", "paramet.dat"}) {
    const std::string path = dataFieldPath(state, name);
    if (files.exists(path)) files.removeFile(path);
  }
  const int32_t rays = state.grid.totalRays;
  RunState& run = state.run;
  reportFieldError(machine,
                   createDataField(machine, dataFieldPath(state, "xkoord_.dat"), "single", rays, 1,
                                   run.xkoordFile),
                   11);
  reportFieldError(machine,
                   createDataField(machine, dataFieldPath(state, "ykoord_.dat"), "single", rays, 1,
                                   run.ykoordFile),
                   12);
  reportFieldError(machine,
                   createDataField(machine, dataFieldPath(state, "inull__.dat"), "single", rays, 1,
                                   run.inullFile),
                   13);
  // The length follows the layout in writeRunParameters, whose fixed entries shift with the number
  // of rings. For 10 rings there are 19 elements.
  reportFieldError(machine,
                   createDataField(machine, dataFieldPath(state, "paramet.dat"), "long",
                                   state.grid.ringCount + 9, 1, run.parametFile),
                   14);
  // Created for every run, though an element is written only when its ray reaches the plate.
  reportFieldError(machine,
                   createDataField(machine, dataFieldPath(state, "delta__.dat"), "single", rays, 1,
                                   run.deltaFile),
                   15);
}

// Lays out the parameters as whole numbers around a block of ring counts of variable length. For n
// = 10 the ring counts take elements 4 to 13, the ray total 14, the reflecting surface 15, the
// half edge 16 and the system number 18. A reader has to take n from element 2 before it can find
// what follows the ring counts.
void writeRunParameters(Machine& machine, ProgramState& state) {
  const BundleGrid& grid = state.grid;
  const int16_t file = state.run.parametFile;
  const int32_t n = grid.ringCount;
  // The site number differs for each kind of entry, so an error report can tell which write
  // failed.
  const auto write = [&](int32_t element, int32_t value, int16_t site) {
    reportFieldError(machine, writeFieldLong(machine, file, element, value), site);
  };
  // The field holds integers, so the radius is rounded; in the default rounding mode halves go to
  // the even number, 12.5 to 12.
  write(1, static_cast<int32_t>(std::nearbyint(grid.bundleRadius)), 1);
  write(2, n, 2);
  write(3, grid.outerRasterCount, 3);
  for (int32_t k = 1; k <= n; ++k) write(3 + k, grid.pointsPerRing[k], 4);
  write(n + 4, grid.totalRays, 5);
  write(n + 5, state.options.reflectingSurface, 6);
  // Within computeRays this is 120, set just before the call, and not the size left by an earlier
  // conversion.
  write(n + 6, static_cast<int32_t>(std::nearbyint(state.optics.receiverHalfEdge)), 7);
  write(n + 8, state.optics.systemNumber, 8);
}

// Writes to element run.rayNumber, which the caller must have set. Lost rays are stored too: they
// carry weight 0, and their coordinates pass through storedCoordinate so that NaN or infinity does
// not reach the files.
void storeRayResult(Machine& machine, ProgramState& state, const RayState& ray, float weight) {
  const RunState& run = state.run;
  reportFieldError(machine, writeFieldSingle(machine, run.inullFile, run.rayNumber, weight), 104);
  reportFieldError(
      machine, writeFieldSingle(machine, run.xkoordFile, run.rayNumber, storedCoordinate(ray.P1)),
      105);
  reportFieldError(
      machine, writeFieldSingle(machine, run.ykoordFile, run.rayNumber, storedCoordinate(ray.P2)),
      106);
}

std::string computeRays(Machine& machine, ProgramState& state, const RunHooks& hooks) {
  writeHeader(machine, state);
  // Every raster conversion starts from the receiver of the system surfaces.
  state.optics.receiverHalfEdge = 120;
  writeRunParameters(machine, state);
  // Taken after the header and parameters, so the time shown later covers the trace and the raster
  // conversion but not the preparation.
  const std::string start = machine.timeOfDay();
  traceGrid(machine, state, hooks);
  convertToRaster(machine, state);
  return start;
}

// Subtracts field by field from the seconds up, borrowing 60 from the next field. From 23:59:50 to
// 00:01:20 the seconds give -30, so 30 with a minute borrowed; the minutes give -59, so 1 with an
// hour borrowed; the hours give -24, so 0. The result is 1 minute 30 seconds. The texts carry no
// date, so a run of 24 hours or more shows only the part beyond whole days.
std::string computationTimeText(const std::string& start, const std::string& now) {
  int hNow = clockField(now, 0), mNow = clockField(now, 3);
  int s = clockField(now, 6) - clockField(start, 6);
  if (s < 0) {
    s = s + 60;
    mNow = mNow - 1;
  }
  int m = mNow - clockField(start, 3);
  if (m < 0) {
    m = m + 60;
    hNow = hNow - 1;
  }
  int h = hNow - clockField(start, 0);
  if (h < 0) h = h + 24;
  return cp437("Rechenzeit:  ") + formatNumber(int32_t{h}) + ":" + formatTwoDigits(m) + ":" +
         formatTwoDigits(s) + cp437(" sek");
}

std::string showComputationTime(Machine& machine, const std::string& start) {
  const std::string line = computationTimeText(start, machine.timeOfDay());
  machine.graphics().printLine(line);
  return line;
}

SummaryValues summaryOfRun(const ProgramState& state) {
  SummaryValues summary;
  // The state holds half the edge, so 120 becomes 240. It is read at the time of the call, which
  // is why a resize must come first.
  summary.edge = 2 * state.optics.receiverHalfEdge;
  summary.system = state.optics.systemNumber;
  summary.radius = state.grid.bundleRadius;
  summary.rings = state.grid.ringCount;
  summary.outer = state.grid.outerRasterCount;
  summary.rays = state.grid.totalRays;
  summary.mirror = state.options.reflectingSurface;
  summary.n = kRasterSize;
  return summary;
}

}  // namespace pk
