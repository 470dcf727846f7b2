#include "core/stored_map.h"

namespace pk {
namespace {

// The place of cell (i, j) in the pictures' order.
int64_t orderOf(int32_t i, int32_t j, int32_t n) {
  return int64_t{i - 1} * n + (j - 1);
}

}  // namespace

float StoredMap::at(int32_t i, int32_t j) const {
  if (orderOf(i, j, map_.n) >= cellsRead_) throw *failure_;
  return map_.at(i, j);
}

StoredMap readStoredMap(DataFields& fields, int16_t file, int32_t n, int16_t site) {
  StoredMap stored;
  stored.map_ = RasterMap(n);
  // Cell (i, j) is record n j + i: the map in its own order is records n + 1 .. n n + n, read
  // in one call where every cell can be read.
  const int64_t cells = int64_t{n} * n;
  if (n > 0 && cells <= INT32_MAX) {
    try {
      stored.map_.cells =
          fields.readSingleSeries(file, {int64_t{n} + 1, 1, static_cast<int32_t>(cells)}, site);
      stored.cellsRead_ = cells;
      return stored;
    } catch (const FieldError&) {
      // read again in the pictures' order, up to the failing cell
    }
  }
  try {
    for (int32_t i = 1; i <= n; ++i) {
      for (int32_t j = 1; j <= n; ++j) {
        stored.map_.at(i, j) = fields.readSingle2D(file, n, i, j, site);
        ++stored.cellsRead_;
      }
    }
  } catch (const FieldError& failure) {
    stored.failure_ = failure;
  }
  return stored;
}

}  // namespace pk
