// The program state that Datei > Neu empties, and the operations on the emptied data set.
#include "app/program_state.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/key_script.h"
#include "operations/optics_operations.h"
#include "tests/support/optics_test_support.h"

namespace pk {
namespace {

// Replays key scripts through runScript and compares the ProgramState left in the session with its
// empty values. One test works the menus, filling the data set and then emptying it. The others
// hand runScript a callback that calls resetAll or reviewDataSet directly, so no menu lies in
// between.
TEST(OpticsDataSet, NeuEmptiesTheDataSetAndTheRunState) {
  auto session = runScript("alt+d\ntype f\nwait 1\nalt+d\ntype n\nscreen after\n");
  ASSERT_EQ(session->result.status, 0) << session->result.message;
  const ProgramState& s = session->state;
  EXPECT_EQ(s.optics.surfaceCount, 0);
  EXPECT_EQ(s.optics.dataSetName, "keiner");
  EXPECT_EQ(s.optics.savartSurface, 0);
  EXPECT_EQ(s.optics.focusLastSurface, 0);
  EXPECT_EQ(s.optics.systemNumber, 0);
  EXPECT_EQ(s.optics.receiverHalfEdge, 0);
  EXPECT_EQ(s.optics.wavelength, 0);
  EXPECT_EQ(s.optics.ordinaryIndex, 0);
  EXPECT_EQ(s.optics.extraordinaryIndex, 0);
  // The arrays keep the bounds of one surface, all 0.
  EXPECT_EQ(s.optics.sa, std::vector<double>(2, 0.0));
  // For the same one surface bz has three elements and sa two, so the two sizes cannot be swapped.
  EXPECT_EQ(s.optics.bz, std::vector<double>(3, 0.0));
  EXPECT_EQ(s.optics.dezentr.size(), 2u);
  // Six letters and a blank: the rest of a longer name left on the screen would show in the
  // seventh place.
  EXPECT_EQ(test::screenText(session->snapshots.at("after").text, 68, 1, 7), "keiner ");
}

TEST(OpticsDataSet, ResetAllClearsTheRunStateWithoutClosingFiles) {
  auto session = runScript("", {}, [](Machine&, ProgramState& s) {
    // Values other than the cleared ones, so that a field resetAll left out would fail its
    // expectation below.
    s.options.reflectingSurface = 3;
    s.grid.ringCount = 4;
    s.grid.totalRays = 99;
    s.grid.bundleRadius = 2.5;
    s.grid.arcStep = 0.1;
    s.run.rayNumber = 7;
    s.run.xkoordFile = s.run.deltaFile = s.run.rasterFile = 2;
    s.run.dataDirectory = "/tmp/lauf";
    s.options.outputForm = OutputForm::Rings;
    s.options.dimensioning = Dimensioning::Resize;
    resetAll(s);
  });
  const ProgramState& s = session->state;
  EXPECT_EQ(s.options.reflectingSurface, 0);
  EXPECT_EQ(s.grid.ringCount, 0);
  EXPECT_EQ(s.grid.totalRays, 0);
  EXPECT_EQ(s.grid.bundleRadius, 0);
  EXPECT_EQ(s.grid.arcStep, 0);
  EXPECT_EQ(s.run.rayNumber, 0);
  // The three start at 2 each, a sum of 6; one left as it was would still give 2.
  EXPECT_EQ(s.run.xkoordFile + s.run.deltaFile + s.run.rasterFile, 0);
  EXPECT_TRUE(s.run.dataDirectory.empty());
  EXPECT_EQ(s.options.outputForm, OutputForm::None);
  EXPECT_EQ(s.options.dimensioning, Dimensioning::None);
}

TEST(ReviewDialog, WithoutAUsableDataSetAnswersLikeTheOtherOperations) {
  for (int16_t mode : {int16_t{0}, int16_t{1}}) {
    auto session = runScript("expect kein sinnvoller Datensatz vorhanden\nwait 2\n", {},
                             [mode](Machine& m, ProgramState& s) {
                               // Empties the data set first, so that reviewDataSet meets no
                               // surfaces in either mode.
                               resetAll(s);
                               reviewDataSet(m, s.optics, mode);
                             });
    EXPECT_EQ(session->result.status, 0) << session->result.message;
    // Each mode has a session of its own, so its bells are counted from none.
    EXPECT_EQ(session->backend.bells().size(), 1u) << mode;
  }
}

}  // namespace
}  // namespace pk
