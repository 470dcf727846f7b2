// polariskop-cli export DIR --csv FILE: a stored run's rays as a table, every value as the
// fields hold it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/bundle_grid.h"
#include "core/data_field.h"
#include "core/fixed_data.h"
#include "core/optics_data_set.h"
#include "core/optics_file.h"
#include "tests/support/cli_process.h"

namespace pk {
namespace {

using Words = std::vector<std::string>;

// Splits at each comma and knows no quoting. An empty last cell is lost ("a,b," gives two cells),
// and a file that cannot be opened gives no rows, so callers check the counts before they index.
std::vector<std::vector<std::string>> csvRows(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::vector<std::string>> rows;
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> cells;
    std::stringstream fields(line);
    for (std::string cell; std::getline(fields, cell, ',');) cells.push_back(cell);
    rows.push_back(cells);
  }
  return rows;
}

// Takes the file as bare 4 byte floats in the machine's own byte order, without a header; leftover
// bytes at the end are dropped.
std::vector<float> floats(const std::string& path) {
  const std::string bytes = test::fileBytes(path);
  std::vector<float> values(bytes.size() / 4);
  std::memcpy(values.data(), bytes.data(), values.size() * 4);
  return values;
}

// Compares bits, so the text must carry enough digits to give back the very same float, and 0 and
// -0 count as different.
bool sameFloat(const std::string& text, float expected) {
  const float read = std::strtof(text.c_str(), nullptr);
  return std::memcmp(&read, &expected, 4) == 0;
}

// A run whose surface 7 is stopped down, so that rays get lost on the way back.
std::string narrowedRun(const test::ScratchDirectory& dir) {
  OpticsDataSet optics = fixedData();
  optics.fh[7] = squaredHalfDiameter(1);
  DataFields fields(dir.path());
  writeOpticsFile(fields, dir.file("narrow.opt"), optics);
  fields.files().closeAll();
  const test::CliOutcome run = test::runCli(
      {"run", "--opt", dir.file("narrow.opt"), "--radius", "5", "--rings", "6", "--outer", "64",
       "--mirror", "9", "--dim", "r", "--plate-tilt", "2", "--out", dir.file("run")});
  // A fatal ASSERT works just in functions that return void, so a failed run is reported here and
  // the caller still goes on.
  EXPECT_EQ(run.status, 0) << run.err;
  return dir.file("run");
}

TEST(CliExport, OneRowPerRayWithTheValuesOfTheFields) {
  test::ScratchDirectory dir;
  const std::string run = narrowedRun(dir);
  const test::CliOutcome exported = test::runCli({"export", run, "--csv", dir.file("rays.csv")});
  ASSERT_EQ(exported.status, 0) << exported.err;
  // Success is silent on both output streams.
  EXPECT_EQ(exported.out + exported.err, "");
  const auto rows = csvRows(dir.file("rays.csv"));
  const BundleGrid grid = makeBundleGrid(5, 6, 64);
  // One header row comes on top of the rays. This has to be fatal, because the loop below indexes
  // rows by ray number.
  ASSERT_EQ(rows.size(), static_cast<size_t>(grid.totalRays) + 1);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"ray", "ring", "point", "x", "y", "i0", "delta",
                                               "weight", "status"}));
  const std::vector<float> x = floats(run + "/xkoord_.dat"), y = floats(run + "/ykoord_.dat"),
                           i0 = floats(run + "/inull__.dat"), delta = floats(run + "/delta__.dat");
  int lost = 0;
  int32_t ray = 0;
  // Rows come ring by ring from ring 1, and the extra last turn stands for the central ray, which
  // is stored last and exported as ring 0, point 0.
  for (int k = 1; k <= grid.ringCount + 1; ++k) {
    const bool central = k > grid.ringCount;
    const int points = central ? 1 : grid.pointsPerRing[k];
    for (int j = 1; j <= points; ++j, ++ray) {
      const auto& row = rows[ray + 1];
      ASSERT_EQ(row.size(), 9u);
      // The table numbers rays from 1, while the fields are indexed from 0.
      EXPECT_EQ(row[0], std::to_string(ray + 1));
      EXPECT_EQ(row[1], std::to_string(central ? 0 : k));
      EXPECT_EQ(row[2], std::to_string(central ? 0 : j));
      EXPECT_TRUE(sameFloat(row[3], x[ray]) && sameFloat(row[4], y[ray]) &&
                  sameFloat(row[5], i0[ray]) && sameFloat(row[6], delta[ray]))
          << ray + 1;
      // A ring's weight is the point count of ring 1 over its own, so ring 1 weighs 1 and a ring
      // with half as many points weighs 2. The central ray has a tiny fixed weight instead.
      const float weight = central ? 3e-28f : static_cast<float>(grid.pointsPerRing[1]) / points;
      EXPECT_TRUE(sameFloat(row[7], weight)) << row[7];
      // A ray counts as lost when its stored i0 is exactly zero.
      EXPECT_EQ(row[8], i0[ray] == 0 ? "-1" : "0");
      lost += row[8] == "-1";
    }
  }
  // Without a lost ray in the run, the -1 status would never have been tested.
  EXPECT_GT(lost, 0);
}

// Each refusal needs its own message and exit status 2, and must come before the CSV file is
// created.
TEST(CliExport, DirectoriesItCannotExport) {
  test::ScratchDirectory dir;
  const std::string run = narrowedRun(dir);
  std::filesystem::create_directory(dir.file("partial"));
  // Three of the fields an export reads are present, so the message must name exactly the two
  // others.
  for (const char* name : {"paramet.dat", "xkoord_.dat", "ykoord_.dat"}) {
    std::filesystem::copy_file(run + "/" + name, dir.file("partial/") + name);
  }
  std::filesystem::create_directory(dir.file("damaged"));
  // The copy is complete, so the export gets past the check for missing fields and fails on the
  // content alone.
  for (const auto& entry : std::filesystem::directory_iterator(run)) {
    std::filesystem::copy_file(entry.path(), dir.file("damaged") / entry.path().filename());
  }
  {
    DataFields fields(dir.path());
    // The run was made with 6 rings, so the changed count contradicts the rest of the directory.
    fields.writeLong(fields.open(dir.file("damaged/paramet.dat"), 4), 2, 7, 0);  // 7 rings
    fields.files().closeAll();
  }
  const std::string csv = dir.file("rays.csv");
  const std::pair<Words, std::string> cases[] = {
      {{"export", dir.file("nowhere"), "--csv", csv}, "is not a directory"},
      {{"export", dir.file("partial"), "--csv", csv},
       "missing data fields in the directory: inull__.dat, delta__.dat"},
      {{"export", dir.file("damaged"), "--csv", csv},
       "Datenverzeichnis beschädigt: paramet.dat passt nicht zu einem Rechenlauf"},
      {{"export", run}, "--csv FILE is missing"},
      {{"export", run, "--csv"}, "--csv needs a value"},
      {{"export", run, "--tsv", csv}, "unknown option '--tsv'"},
      {{"export"}, "DIR is missing"},
  };
  for (const auto& [words, message] : cases) {
    const test::CliOutcome outcome = test::runCli(words);
    EXPECT_EQ(outcome.status, 2) << message;
    EXPECT_NE(outcome.err.find(message), std::string::npos) << message << ": " << outcome.err;
    // All cases share one CSV path, so a file left by one case would make the later ones fail as
    // well.
    EXPECT_FALSE(std::filesystem::exists(csv)) << message;
  }
  // Here the input is good and the output fails, because the target directory does not exist and
  // is not created; that gives status 1 instead of 2.
  const test::CliOutcome unwritable =
      test::runCli({"export", run, "--csv", dir.file("nowhere/rays.csv")});
  EXPECT_EQ(unwritable.status, 1);
  EXPECT_NE(unwritable.err.find("cannot write"), std::string::npos) << unwritable.err;
}

}  // namespace
}  // namespace pk
