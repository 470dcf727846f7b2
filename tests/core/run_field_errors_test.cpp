// A full or write-protected data directory stops the run with the code and the site that the
// element-by-element transfers give: the fields created whole meet a full disk where their
// space is allocated, in the order of creation; inside that space no write can; the raster's
// writes behind the end of raster.dat as created meet it in their turn.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "core/data_field.h"
#include "core/fixed_data.h"
#include "core/ray_run.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/small_file_system.h"

namespace pk {
namespace {

// 577 rays: each per-ray field (2310 bytes) and paramet.dat take one page, raster.dat (40806
// bytes) ten, its last row of cells one more.
struct SmallRun {
  explicit SmallRun(const std::string& directory) : fields(directory) {
    options.reflectingSurface = 9;
    options.dimensioning = Dimensioning::Resize;
    run.dataDirectory = dataDirectoryOf(directory);
  }
  std::optional<FieldError> compute() {
    try {
      createRunFields(fields, grid, run);
      RunObserver quiet;
      computeRun(fields, {optics, grid, options}, run, quiet);
    } catch (const FieldError& error) {
      fields.files().closeAll();
      return error;
    }
    fields.files().closeAll();
    return std::nullopt;
  }
  const OpticsDataSet optics = fixedData();
  const BundleGrid grid = makeBundleGrid(5, 10, 64);
  RunOptions options;
  RunState run;
  DataFields fields;
};

int64_t sizeOf(const std::string& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  return error ? -1 : static_cast<int64_t>(size);
}

TEST(RunFieldErrors, FullDiskStopsTheRunAtTheFirstFieldWithoutRoom) {
  const struct {
    const char* size;
    int16_t code;
    int16_t site;
    const char* lastCreated;  // the field that did not fit
  } cases[] = {
      {"4k", kFieldCreateDiskFull, 12, "ykoord_.dat"},  // room for xkoord_.dat only
      {"8k", kFieldCreateDiskFull, 13, "inull__.dat"},
      {"12k", kFieldCreateDiskFull, 14, "paramet.dat"},
      {"16k", kFieldCreateDiskFull, 15, "delta__.dat"},
      {"20k", kFieldCreateDiskFull, 22, "raster.dat"},  // after the whole trace
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    test::ScratchDirectory dir;
    test::SmallFileSystem disk(dir.path(), c.size);
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small file system here";
    SmallRun small(dir.path());
    const std::optional<FieldError> error = small.compute();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->code, c.code);
    EXPECT_EQ(error->site, c.site);
    EXPECT_EQ(error->path, dir.file(c.lastCreated));
    // What was created before is whole; the field that did not fit holds what fit of its
    // zeros, and none after it exists.
    EXPECT_EQ(sizeOf(dir.file("xkoord_.dat")), 577 * 4 + 2);
    EXPECT_LT(sizeOf(dir.file(c.lastCreated)), 4096);
    if (c.site < 15) {
      EXPECT_FALSE(std::filesystem::exists(dir.file("delta__.dat")));
    }
  }
}

TEST(RunFieldErrors, FullDiskAfterTheRasterCellsOfTheFieldAsCreated) {
  test::ScratchDirectory complete;
  ASSERT_FALSE(SmallRun(complete.path()).compute().has_value());
  test::ScratchDirectory dir;
  test::SmallFileSystem disk(dir.path(), "60k");  // the fields, and raster.dat as created
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small file system here";
  SmallRun small(dir.path());
  const std::optional<FieldError> error = small.compute();
  ASSERT_TRUE(error.has_value());
  // The normalisation runs i by i, j by j; its writes of row j = 101 lie behind the field as
  // created, and the first that needs an eleventh page is that of cell (40, 101).
  EXPECT_EQ(error->code, kFieldDiskFull);
  EXPECT_EQ(error->site, 60);
  EXPECT_EQ(error->path, dir.file("raster.dat"));
  for (const char* name : {"xkoord_.dat", "ykoord_.dat", "inull__.dat", "delta__.dat"}) {
    EXPECT_EQ(test::fileBytes(dir.file(name)), test::fileBytes(complete.file(name))) << name;
  }
  // Every cell written before the failure is on disk: those normalised up to cell (40, 100),
  // the rest as accumulated.
  const std::string cells = test::fileBytes(dir.file("raster.dat"));
  const std::string normalised = test::fileBytes(complete.file("raster.dat"));
  ASSERT_EQ(cells.size(), 40960u);
  const auto cell = [](const std::string& bytes, int i, int j) {
    return bytes.substr(static_cast<size_t>(101 * j + i - 1) * 4, 4);
  };
  int changedByNormalisation = 0;
  for (int i = 1; i <= 101; ++i) {
    for (int j = 1; j <= 101 && 101 * j + i <= 10240; ++j) {
      if (i < 40 || (i == 40 && j < 101)) {
        EXPECT_EQ(cell(cells, i, j), cell(normalised, i, j)) << i << " " << j;
      } else {
        changedByNormalisation += cell(cells, i, j) != cell(normalised, i, j);
      }
    }
  }
  EXPECT_GT(changedByNormalisation, 10);
}

TEST(RunFieldErrors, WriteProtectedDirectoryStopsTheRunAtTheFirstCreation) {
  test::ScratchDirectory dir;
  test::SmallFileSystem disk(dir.path(), "64k");
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small file system here";
  ASSERT_TRUE(disk.makeReadOnly());
  SmallRun small(dir.path());
  const std::optional<FieldError> error = small.compute();
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->code, kFieldCannotCreate);
  EXPECT_EQ(error->site, 11);
  EXPECT_EQ(error->path, dir.file("xkoord_.dat"));
}

TEST(RunFieldErrors, RoomForEverythingLeavesTheBytesOfAnyDisk) {
  test::ScratchDirectory complete;
  ASSERT_FALSE(SmallRun(complete.path()).compute().has_value());
  test::ScratchDirectory dir;
  test::SmallFileSystem disk(dir.path(), "64k");
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small file system here";
  ASSERT_FALSE(SmallRun(dir.path()).compute().has_value());
  for (const char* name :
       {"xkoord_.dat", "ykoord_.dat", "inull__.dat", "delta__.dat", "paramet.dat", "raster.dat"}) {
    EXPECT_EQ(test::fileBytes(dir.file(name)), test::fileBytes(complete.file(name))) << name;
  }
}

}  // namespace
}  // namespace pk
