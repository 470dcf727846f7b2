#pragma once
// The intensity raster of a run (raster.dat, n x n cells over the receiver square): the
// receiver resizing, the accumulation of the ray weights and the normalisation.
#include <cstdint>
#include <vector>

#include "core/bundle_grid.h"
#include "core/raster_maps.h"
#include "core/run_directory.h"
#include "core/trace_outcome.h"

namespace pk {

class DataFields;
class RunObserver;
class WorkerPool;

// Every ray computation uses a raster of 101 x 101 cells.
inline constexpr int32_t kRasterSize = 101;

// The rays of a run as its per-ray fields hold them, ray r at index r - 1 (the central ray
// last): the landing points and the weights.
struct RayLandings {
  const std::vector<float>& x;
  const std::vector<float>& y;
  const std::vector<float>& weight;
  int32_t count() const { return static_cast<int32_t>(x.size()); }
};

// What the conversion leaves: the receiver half edge the raster covers, and the raster's
// cells as raster.dat holds them.
struct ConvertedRaster {
  double receiverHalfEdge = 0;
  RasterMap cells;
};

// The whole conversion at the end of a ray computation: the raster size in paramet.dat, a new
// raster.dat, the optional resizing, accumulation and normalisation, from the rays in memory,
// on the pool's threads.
ConvertedRaster convertToRaster(DataFields& fields, const RayLandings& rays, int16_t ringCount,
                                Dimensioning dimensioning, RunState& run, RunObserver& observer,
                                WorkerPool& workers, LanePath lanes = LanePath::Widest);

// raster.dat while a run builds it: record n j + i of cell (i, j) in memory. A write behind
// the end of the field as created goes to the field at once, in its turn, as the element
// write it stands for (only such a write can meet a full disk); the rest follows in one
// transfer with store.
class RasterCells {
 public:
  RasterCells(DataFields& fields, int16_t rasterFile, int32_t n);
  int32_t size() const { return n_; }
  int32_t record(int32_t i, int32_t j) const { return n_ * j + i; }
  float at(int32_t record) const { return cells_[static_cast<size_t>(record)]; }
  // Cell (i, j) of every record as a map.
  RasterMap map() const;
  // In line: the raster's additions do little else. Only the top row's records lie beyond
  // the field as created and go to it at once.
  void setAt(int32_t record, float value, int16_t site) {
    cells_[static_cast<size_t>(record)] = value;
    if (writtenAtOnce(record)) writeBeyondCreated(record, value, site);
  }
  bool writtenAtOnce(int32_t record) const { return record > n_ * n_; }
  // Divides the cells of column i by max, j from 1 to n, each as setAt does.
  void divideColumn(int32_t i, float max, int16_t site);
  // Writes the top row's cells divided by max, all behind the field as created, in one
  // transfer, leaving the cells in memory as they are; false where the transfer failed.
  bool writeTopRowDividedBy(float max);
  // Divides every cell in memory by max.
  void divideInMemory(float max);
  // Writes the cells of the field as created; a failure at site.
  void store(int16_t site);
  // The same after a failed write, which alone is told.
  void storeAfterFailure();

 private:
  void writeBeyondCreated(int32_t record, float value, int16_t site);

  DataFields& fields_;
  int16_t file_;
  int32_t n_;
  std::vector<float> cells_;  // index 0 unused
};

// Adds every ray's weight into its cell of a receiver of half edge a and cell width w, in
// ray order (the cells found in the given lanes); returns the largest sum on the way.
// The cells of the rays are found on the pool's threads; the sums are taken after.
float accumulateRaster(const RayLandings& rays, RasterCells& cells, double a, float w,
                       WorkerPool& workers, LanePath lanes = LanePath::Widest);

// Divides every cell by max, as column after column, j from 1 to n, would.
void normaliseRaster(RasterCells& cells, float max);
// Divides every cell of the open raster.dat by max: all cells read, then written in one
// transfer (see DataFields::writeSingles), with the codes and sites of the element transfers.
void normaliseRaster(DataFields& fields, int16_t rasterFile, float max, int32_t n);

}  // namespace pk
