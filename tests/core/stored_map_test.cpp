/*
 * Checks that a map read whole from a field gives the same cells as single reads, and that a
 * failed read shows only when a cell is asked for. The first test writes its field through the
 * helper and compares both ways of reading; the second reads a file number that was never opened.
 */
#include "core/stored_map.h"

#include <gtest/gtest.h>

#include "core/data_field.h"
#include "tests/support/scratch_directory.h"

namespace pk {
namespace {

// A field of 3 x 3 singles whose cell (i, j) holds 10 i + j.
int16_t writeNumberedCells(DataFields& fields) {
  const int16_t file = fields.create("cells.dat", ElementType::Single, 3, 3, 1);
  for (int32_t i = 1; i <= 3; ++i) {
    // The value tells the indices apart: cell (1, 2) holds 12 and cell (2, 1) holds 21, so a
    // swapped order shows.
    for (int32_t j = 1; j <= 3; ++j) fields.writeSingle2D(file, 3, i, j, 10.0f * i + j, 1);
  }
  return file;
}

TEST(StoredMap, HoldsEveryCellAsTheElementReadGivesIt) {
  test::ScratchDirectory dir;
  DataFields fields(dir.path());
  const int16_t file = writeNumberedCells(fields);
  const StoredMap map = readStoredMap(fields, file, 3, 9);
  ASSERT_EQ(map.size(), 3);
  for (int32_t i = 1; i <= 3; ++i) {
    for (int32_t j = 1; j <= 3; ++j) {
      EXPECT_EQ(map.at(i, j), fields.readSingle2D(file, 3, i, j, 9)) << i << "," << j;
      EXPECT_EQ(map.at(i, j), 10.0f * i + j);
    }
  }
  fields.files().closeAll();
}

TEST(StoredMap, ACellThatCannotBeReadThrowsItsFailureWhenItsTurnComes) {
  test::ScratchDirectory dir;
  DataFields fields(dir.path());
  // This call must not throw; the failure is kept with the site 95 and thrown by at().
  const StoredMap map = readStoredMap(fields, 9, 3, 95);  // no field open as file 9
  ASSERT_EQ(map.size(), 3);
  try {
    map.at(1, 1);
    ADD_FAILURE() << "the first cell was read";
  } catch (const FieldError& failure) {
    EXPECT_EQ(failure.code, kFieldNotOpen);
    EXPECT_EQ(failure.site, 95);
  }
  EXPECT_THROW(map.at(3, 3), FieldError);
}

}  // namespace
}  // namespace pk
