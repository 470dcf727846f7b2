// polariskop-cli run --tilt and --plate-tilt/--plate-azimuth: the run of the data set changed
// as the dialogs change it, the values checked as the dialogs check them.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/data_field.h"
#include "core/fixed_data.h"
#include "core/optics_data_set.h"
#include "core/optics_file.h"
#include "tests/support/cli_process.h"

namespace pk {
namespace {

using Words = std::vector<std::string>;

// Checks that tilts given as options of the run command have the same effect as the same tilts
// stored in an optics data file. The tests change a copy of the fixed data with the setters, store
// it with writeOpt and run it through --opt; runOf builds the matching call with options, and
// expectSameRun compares the files listed here byte for byte. Values that are refused are checked
// by exit status and message, and they must leave no output directory behind.
const char* const kRunFiles[] = {"xkoord_.dat", "ykoord_.dat", "inull__.dat",
                                 "delta__.dat", "paramet.dat", "raster.dat"};

// The grid is the same for each call, so two runs can differ only by their optics and the extra
// words. The extras come last, which lets a test end the command line with an option that lacks
// its value.
Words runOf(const Words& optics, const std::string& out, const Words& extra = {}) {
  Words words = {"run"};
  words.insert(words.end(), optics.begin(), optics.end());
  words.insert(words.end(), {"--radius", "7", "--rings", "20", "--outer", "256", "--mirror", "9",
                             "--dim", "r", "--out", out});
  words.insert(words.end(), extra.begin(), extra.end());
  return words;
}

void writeOpt(const std::string& path, const OpticsDataSet& optics) {
  DataFields fields(std::filesystem::path(path).parent_path().string());
  writeOpticsFile(fields, path, optics);
  // The file has to be closed before the return, because the next step is another process reading
  // it.
  fields.files().closeAll();
}

void expectSameRun(const std::string& a, const std::string& b) {
  for (const char* name : kRunFiles) {
    // Comparing inside EXPECT_TRUE keeps a failure short: EXPECT_EQ would print the binary
    // contents of both files.
    EXPECT_TRUE(test::fileBytes(a + "/" + name) == test::fileBytes(b + "/" + name)) << name;
  }
}

TEST(CliRunDecentration, TiltsGiveTheRunOfTheChangedDataSet) {
  test::ScratchDirectory dir;
  OpticsDataSet changed = fixedData();
  setTilt(changed, 3, 1.5);
  setAzimuth(changed, 3, 45);
  setTilt(changed, 8, -2);
  setAzimuth(changed, 8, 359.9);
  setPlateTilt(changed, 4);
  setPlateAzimuth(changed, 120);
  writeOpt(dir.file("changed.opt"), changed);
  const test::CliOutcome fromFile =
      test::runCli(runOf({"--opt", dir.file("changed.opt")}, dir.file("file")));
  ASSERT_EQ(fromFile.status, 0) << fromFile.err;
  // The options are deliberately mixed, with plate words between the two tilts, so the result must
  // not depend on their order or on the plate's angles standing side by side.
  const test::CliOutcome fromOptions =
      test::runCli(runOf({"--fixed"}, dir.file("options"),
                         {"--tilt", "3:1.5:45", "--plate-tilt", "4", "--tilt", "8:-2:359.9",
                          "--plate-azimuth", "120"}));
  ASSERT_EQ(fromOptions.status, 0) << fromOptions.err;
  expectSameRun(dir.file("file"), dir.file("options"));
  // The tilts change the run.
  ASSERT_EQ(test::runCli(runOf({"--fixed"}, dir.file("plain"))).status, 0);
  // Without this check the comparison above would also pass if both ways ignored the tilts.
  EXPECT_FALSE(test::fileBytes(dir.file("options/delta__.dat")) ==
               test::fileBytes(dir.file("plain/delta__.dat")));
}

TEST(CliRunDecentration, APlateAngleNotGivenKeepsTheDataSets) {
  test::ScratchDirectory dir;
  OpticsDataSet azimuthOnly = fixedData();
  setPlateAzimuth(azimuthOnly, 30.3);
  writeOpt(dir.file("azimuth.opt"), azimuthOnly);
  // The copy already holds the azimuth of 30.3, so this data set differs from the first by the
  // plate's tilt alone.
  OpticsDataSet both = azimuthOnly;
  setPlateTilt(both, 2.2);
  writeOpt(dir.file("both.opt"), both);
  ASSERT_EQ(test::runCli(runOf({"--opt", dir.file("both.opt")}, dir.file("both"))).status, 0);
  // The option gives the tilt of 2.2 only. If the missing azimuth were set to 0 instead of staying
  // at the file's 30.3, the run would no longer be that of both.opt.
  const test::CliOutcome tiltOnly = test::runCli(
      runOf({"--opt", dir.file("azimuth.opt")}, dir.file("tilt"), {"--plate-tilt", "2.2"}));
  ASSERT_EQ(tiltOnly.status, 0) << tiltOnly.err;
  expectSameRun(dir.file("both"), dir.file("tilt"));
}

TEST(CliRunDecentration, WhatIsNoFiniteAngleOrNoSurfaceIsRefused) {
  test::ScratchDirectory dir;
  const std::string out = dir.file("never");
  // The cases include both neighbours of the surface range 1 to 18, and spellings that C number
  // parsing accepts but that are no finite angle. 1e999 belongs to these, since a double ends near
  // 1.8e308.
  const std::pair<Words, std::string> cases[] = {
      {{"--plate-tilt", "abc"}, "--plate-tilt 'abc' is not a number"},
      {{"--plate-tilt", "inf"}, "--plate-tilt 'inf' is not a number"},
      {{"--plate-azimuth", "nan"}, "--plate-azimuth 'nan' is not a number"},
      {{"--plate-tilt", "1", "--plate-tilt", "2"}, "--plate-tilt is given more than once"},
      {{"--tilt", "3:1e999:0"}, "--tilt 3:1e999:0: the tilt '1e999' is not a number"},
      {{"--tilt", "0:1:0"}, "--tilt 0:1:0: surface 0 is outside 1 ... 18"},
      {{"--tilt", "19:1:0"}, "surface 19 is outside 1 ... 18"},
      {{"--tilt", "2.5:1:0"}, "--tilt 2.5:1:0: the surface '2.5' is not a whole number"},
      {{"--tilt", "3:x:0"}, "--tilt 3:x:0: the tilt 'x' is not a number"},
      {{"--tilt", "3:1"}, "--tilt '3:1' is not SURFACE:DEG:AZIMUTH"},
      {{"--tilt", "3:1:0:0"}, "--tilt '3:1:0:0' is not SURFACE:DEG:AZIMUTH"},
      {{"--tilt", "3:1:0", "--tilt", "3:2:0"}, "surface 3 is tilted twice"},
      {{"--tilt"}, "--tilt needs a value"},
  };
  // Here words is the text expected in the message, while extra holds the arguments. All cases
  // share one output path, so a directory created by one of them would fail the later ones too.
  for (const auto& [extra, words] : cases) {
    const test::CliOutcome outcome = test::runCli(runOf({"--fixed"}, out, extra));
    EXPECT_EQ(outcome.status, 2) << words;
    EXPECT_NE(outcome.err.find(words), std::string::npos) << words << ": " << outcome.err;
    EXPECT_FALSE(std::filesystem::exists(out)) << words;
  }
}

// The dialogs' limits hold for typed angles only: a file brings any finite angle, and so do
// the options, and both give the same run.
TEST(CliRunDecentration, AnglesBeyondTheDialogsLimitsAreTakenFromTheFileAndTheOptions) {
  test::ScratchDirectory dir;
  OpticsDataSet changed = fixedData();
  // The angles are negative or larger than a full turn on purpose: both ways must take 400 and -45
  // as they stand and reach the same bytes.
  setTilt(changed, 4, 7);
  setAzimuth(changed, 4, -45);
  setTilt(changed, 8, -10);
  setAzimuth(changed, 8, 400);
  setPlateTilt(changed, 2);
  setPlateAzimuth(changed, -90);
  writeOpt(dir.file("free.opt"), changed);
  const test::CliOutcome fromFile =
      test::runCli(runOf({"--opt", dir.file("free.opt")}, dir.file("file")));
  ASSERT_EQ(fromFile.status, 0) << fromFile.err;
  // The azimuth -90 stands as a word of its own and begins with a dash, yet it must be read as the
  // option's value and not as another option.
  const test::CliOutcome fromOptions = test::runCli(runOf(
      {"--fixed"}, dir.file("options"),
      {"--tilt", "4:7:-45", "--tilt", "8:-10:400", "--plate-tilt", "2", "--plate-azimuth", "-90"}));
  ASSERT_EQ(fromOptions.status, 0) << fromOptions.err;
  expectSameRun(dir.file("file"), dir.file("options"));
  // There is no file to compare with here; the check is only that a tilt of 5.1 and an azimuth of
  // 360 are accepted as options.
  const test::CliOutcome edges = test::runCli(
      runOf({"--fixed"}, dir.file("edges"), {"--plate-tilt", "5.1", "--plate-azimuth", "360"}));
  EXPECT_EQ(edges.status, 0) << edges.err;
}

}  // namespace
}  // namespace pk
