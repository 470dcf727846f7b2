#include "core/raster.h"

#include <algorithm>
#include <memory>

#include "core/data_field.h"
#include "core/field_sites.h"
#include "core/ray_run.h"
#include "core/receiver_cells.h"
#include "core/run_parameters.h"
#include "core/worker_threads.h"

namespace pk {

ConvertedRaster convertToRaster(DataFields& fields, const RayLandings& rays, int16_t ringCount,
                                Dimensioning dimensioning, RunState& run, RunObserver& observer,
                                WorkerPool& workers, LanePath lanes) {
  const int32_t n = kRasterSize;
  const ParametLayout at{ringCount};
  fields.writeLong(run.parametFile, at.rasterSize(), n, site::conversion::kRasterSize);
  const std::string rasterPath = dataFieldPath(run, kRasterField);
  if (fields.fileSystem().exists(rasterPath)) fields.fileSystem().removeFile(rasterPath);
  run.rasterFile =
      fields.create(rasterPath, ElementType::Single, n, n, site::conversion::kCreateRaster);
  observer.conversionStarted();
  const bool resize = dimensioning == Dimensioning::Resize;
  if (resize) observer.resizingStarted();
  const double a = receiverHalfEdgeOf(dimensioning, rays.x, rays.y, workers);
  if (resize) {
    observer.receiverResized(a);
    fields.writeLong(run.parametFile, at.halfEdge(),
                     parameterElementOf(a, "the resized receiver half edge"),
                     site::conversion::kResizedHalfEdge);
  }
  const float w = intensityCellWidth(a, n);
  observer.accumulationStarted();
  RasterCells cells(fields, run.rasterFile, n);
  float max = 0;
  try {
    max = accumulateRaster(rays, cells, a, w, workers, lanes);
    if (max > 0) {
      observer.normalisationStarted(max);
      normaliseRaster(cells, max);
    }
  } catch (const FieldError&) {
    // The cells written before the failure reach the field all the same, as the element
    // writes would have.
    cells.storeAfterFailure();
    throw;
  }
  cells.store(max > 0 ? site::conversion::kNormalise : site::conversion::kAccumulate);
  return {a, cells.map()};
}

RasterCells::RasterCells(DataFields& fields, int16_t rasterFile, int32_t n)
    : fields_(fields), file_(rasterFile), n_(n), cells_(static_cast<size_t>(n) * n + n + 1, 0.0f) {}

RasterMap RasterCells::map() const {
  // The map's order, row by row from the bottom, is the records' order from n + 1 on.
  RasterMap map(n_);
  const auto first = cells_.begin() + n_ + 1;
  std::copy(first, first + static_cast<ptrdiff_t>(map.cells.size()), map.cells.begin());
  return map;
}

void RasterCells::divideColumn(int32_t i, float max, int16_t site) {
  // Only the top cell's record lies behind the end of the field as created.
  for (int32_t j = 1; j < n_; ++j) cells_[static_cast<size_t>(record(i, j))] /= max;
  setAt(record(i, n_), at(record(i, n_)) / max, site);
}

bool RasterCells::writeTopRowDividedBy(float max) {
  std::vector<float> top;
  for (int32_t i = 1; i <= n_; ++i) top.push_back(at(record(i, n_)) / max);
  try {
    fields_.writeSingles(file_, record(1, n_), top, site::conversion::kNormalise);
  } catch (const FieldError&) {
    return false;
  }
  return true;
}

void RasterCells::divideInMemory(float max) {
  for (auto cell = cells_.begin() + n_ + 1; cell != cells_.end(); ++cell) *cell /= max;
}

void RasterCells::writeBeyondCreated(int32_t record, float value, int16_t site) {
  fields_.writeSingle(file_, record, value, site);
}

void RasterCells::store(int16_t site) {
  const std::vector<float> created(cells_.begin() + 1, cells_.begin() + 1 + n_ * n_);
  fields_.writeSingles(file_, 1, created, site);
}

void RasterCells::storeAfterFailure() {
  try {
    store(0);
  } catch (const FieldError&) {
    // The first failure is the one to tell.
  }
}

namespace {

// A ray's cell as its record; 0, no cell's record, for a ray that lands in no cell.
using CellRecord = uint16_t;
static_assert(kRasterSize * kRasterSize + kRasterSize <= UINT16_MAX, "records fit 16 bits");

// Rays per task of finding their cells.
constexpr int32_t kRaysPerCellTask = 16 * kRaysPerCellBlock;

// The cell records of rays first .. end - 1, found on the threads. Each task writes every
// record of its rays, so that fresh pages are first touched on the threads, not set to zeros
// before.
std::unique_ptr<CellRecord[]> cellRecordsOf(const RayLandings& rays, int32_t first, int32_t end,
                                            const RasterCells& cells, double a, float w,
                                            WorkerPool& workers, LanePath lanes) {
  std::unique_ptr<CellRecord[]> records(new CellRecord[static_cast<size_t>(end - first)]);
  workers.run((end - first + kRaysPerCellTask - 1) / kRaysPerCellTask, [&](int t) {
    const int32_t taskEnd = std::min(end, first + (t + 1) * kRaysPerCellTask);
    for (int32_t r = first + t * kRaysPerCellTask; r < taskEnd; r += kRaysPerCellBlock) {
      const int32_t n = std::min(taskEnd - r, kRaysPerCellBlock);
      const IntensityCellBlock block =
          intensityCellsOf(rays.x.data() + r, rays.y.data() + r, n, a, w, lanes);
      for (int32_t k = 0; k < n; ++k) {
        const bool inCell = block.column[k] != 0 && block.row[k] != 0;
        records[r - first + k] =
            static_cast<CellRecord>(inCell ? cells.record(block.column[k], block.row[k]) : 0);
      }
    }
  });
  return records;
}

// How far the sums have come: the next ray to add and the largest sum so far.
struct Summing {
  int32_t ray;
  float max;
};

// Adds the rays from s.ray on into their cells, in ray order, up to the first that lands in a
// cell behind the field as created (whose sum goes to the field at once) or to ray `count`.
// Out of line and without a field write in between, so that the sums stay in registers.
[[gnu::noinline]] Summing sumUpToWrite(const CellRecord* records, const float* weight,
                                       int32_t count, RasterCells& cells, Summing s) {
  while (s.ray < count) {
    const int32_t record = records[s.ray];
    if (record == 0) {
      ++s.ray;
      continue;
    }
    if (cells.writtenAtOnce(record)) break;
    // The rays after it that land in the same cell (3.6 on average in the largest run) add on
    // in a register, and the cell takes the last sum.
    float c = cells.at(record);
    do {
      c = c + weight[s.ray];
      if (c > s.max) s.max = c;
    } while (++s.ray < count && records[s.ray] == record);
    cells.setAt(record, c, site::conversion::kAccumulate);
  }
  return s;
}

// Adds `count` rays of the given records and weights into their cells, in ray order; returns
// the largest sum on the way, or max if larger.
float sumCells(const CellRecord* records, const float* weight, int32_t count, RasterCells& cells,
               float max) {
  Summing s{0, max};
  while ((s = sumUpToWrite(records, weight, count, cells, s)).ray < count) {
    const int32_t record = records[s.ray];
    const float c = cells.at(record) + weight[s.ray];
    cells.setAt(record, c, site::conversion::kAccumulate);
    if (c > s.max) s.max = c;
    ++s.ray;
  }
  return s.max;
}

}  // namespace

float accumulateRaster(const RayLandings& rays, RasterCells& cells, double a, float w,
                       WorkerPool& workers, LanePath lanes) {
  // On one thread the cells are found for a few rays at a time, whose records then stay in its
  // cache; on more, for all the rays in one job.
  const int32_t count = rays.count();
  const int32_t window = workers.threads() == 1 ? kRaysPerCellTask : std::max(count, 1);
  float max = 0;
  for (int32_t first = 0; first < count; first += window) {
    const int32_t end = std::min(count, first + window);
    const std::unique_ptr<CellRecord[]> records =
        cellRecordsOf(rays, first, end, cells, a, w, workers, lanes);
    max = sumCells(records.get(), rays.weight.data() + first, end - first, cells, max);
  }
  return max;
}

void normaliseRaster(RasterCells& cells, float max) {
  // The top row's cells, written to the field at once, go in one transfer. Where it fails,
  // column after column tells the failure at the cell that meets it, as the element writes
  // would have: the cells before it are written again with the same values.
  if (cells.writeTopRowDividedBy(max)) {
    cells.divideInMemory(max);
    return;
  }
  for (int32_t i = 1; i <= cells.size(); ++i) {
    cells.divideColumn(i, max, site::conversion::kNormalise);
  }
}

void normaliseRaster(DataFields& fields, int16_t rasterFile, float max, int32_t n) {
  // Cell (i, j) is record n * j + i: records n + 1 .. n * n + n.
  const RecordSeries cells{int64_t{n} + 1, 1, n * n};
  std::vector<float> values =
      fields.readSingleSeries(rasterFile, cells, site::conversion::kNormaliseRead);
  for (float& c : values) c = c / max;
  fields.writeSingles(rasterFile, n + 1, values, site::conversion::kNormalise);
}

}  // namespace pk
