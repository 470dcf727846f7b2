#pragma once
// The 3 x 3 moving average of a stored intensity raster (raster.dat): the interior column by
// column, then the four borders with the mean of three, then the normalisation.
#include <cstdint>
#include <optional>

namespace pk {

class DataFields;

class AveragingObserver {
 public:
  virtual ~AveragingObserver() = default;
  // Asked after every interior column; true stops the averaging there.
  virtual bool stopRequested() { return false; }
  // Column x of the n columns is averaged.
  virtual void columnAveraged(int32_t /*x*/, int32_t /*n*/) {}
  // The borders are averaged too.
  virtual void bordersAveraged() {}
  // The raster is divided by its largest interior mean m (above 0).
  virtual void normalising(float /*m*/) {}
};

struct RunState;

// raster.dat of the data directory, n x n cells, averaged: the interior, then (unless the
// observer stopped it, leaving the raster partly averaged) the borders and the normalisation.
// It works on a fresh copy that takes raster.dat's place at the end, so it never writes
// through the name (a link in a received directory) and a failure leaves raster.dat as it
// was. run.rasterFile is the copy's file number afterwards.
void averageStoredRaster(DataFields& fields, RunState& run, int32_t n, AveragingObserver& observer);

// Columns 2 .. n - 1 of the open raster.dat of n x n cells: the largest interior mean, or
// nothing when the observer stopped it (the raster stays partly averaged). Data field errors
// throw FieldError with the sites 47 .. 50.
std::optional<float> averageInterior(DataFields& fields, int16_t rasterFile, int32_t n,
                                     AveragingObserver& observer);
// The four border lines (sites 51 .. 58).
void averageBorders(DataFields& fields, int16_t rasterFile, int32_t n);

}  // namespace pk
