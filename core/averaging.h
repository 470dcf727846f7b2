#pragma once
// The 3 x 3 moving average of a stored intensity raster, in place in raster.dat: the
// interior column by column, then the four borders with the mean of three.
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
};

// Columns 2 .. n - 1 of the open raster.dat of n x n cells: the largest interior mean, or
// nothing when the observer stopped it (the raster stays partly averaged). Data field errors
// throw FieldError with the sites 47 .. 50.
std::optional<float> averageInterior(DataFields& fields, int16_t rasterFile, int32_t n,
                                     AveragingObserver& observer);
// The four border lines (sites 51 .. 58).
void averageBorders(DataFields& fields, int16_t rasterFile, int32_t n);

}  // namespace pk
