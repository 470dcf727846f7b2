#pragma once
// A stored raster (raster.dat or phraster.dat, n x n cells) read into memory for a picture.
// The pictures take the cells column by column, i from 1 to n and j from 1 to n within, and a
// cell that cannot be read stops a picture at that cell: where a cell cannot be read, the
// reader reads in that order up to the first failure, and the failure stays with the cell it
// belongs to.
#include <cstdint>
#include <optional>

#include "core/data_field.h"
#include "core/raster_maps.h"

namespace pk {

class StoredMap {
 public:
  int32_t size() const { return map_.n; }
  // Cell (i, j) as read; the failure of its read (FieldError) when it could not be read.
  float at(int32_t i, int32_t j) const;

 private:
  friend StoredMap readStoredMap(DataFields& fields, int16_t file, int32_t n, int16_t site);
  RasterMap map_;
  int64_t cellsRead_ = 0;  // in the pictures' order
  std::optional<FieldError> failure_;
};

// Reads the open field of n x n single cells (record n j + i for cell (i, j)) at site.
StoredMap readStoredMap(DataFields& fields, int16_t file, int32_t n, int16_t site);

}  // namespace pk
