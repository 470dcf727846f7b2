/*
 * Covers the life of the data set in the program state: emptying it from the menu, clearing the
 * run state with resetAll, the smallest surface count accepted for use, and the filling of the
 * system surfaces behind the user's own. The tests that need a session prepare its state by script
 * or in a setup callback and then read the state, snapshots or bells the session leaves behind.
 */
#include <gtest/gtest.h>

#include "app/program_state.h"
#include "operations/surface_questions.h"
#include "tests/support/optics_test_support.h"

namespace pk {
namespace {

// The built-in data set is loaded first so that the checked fields start out filled; on a fresh
// state the test could pass without anything being cleared.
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
  // bz has one element more than sa here too: for one surface, indices 0 to 2 against 0 to 1.
  EXPECT_EQ(s.optics.bz, std::vector<double>(3, 0.0));
  EXPECT_EQ(s.optics.dezentr.size(), 2u);
  EXPECT_EQ(test::screenText(session->snapshots.at("after").text, 68, 1, 7), "keiner ");
}

TEST(OpticsDataSet, ResetAllClearsTheRunStateWithoutClosingFiles) {
  // The values are set and cleared inside the setup callback, and the script is empty, so resetAll
  // alone accounts for the zeros checked below.
  auto session = runScript("", {}, [](Machine&, ProgramState& s) {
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
  EXPECT_EQ(s.run.xkoordFile + s.run.deltaFile + s.run.rasterFile, 0);
  EXPECT_TRUE(s.run.dataDirectory.empty());
  EXPECT_EQ(s.options.outputForm, OutputForm::None);
  EXPECT_EQ(s.options.dimensioning, Dimensioning::None);
}

TEST(OpticsDataSet, TenSurfacesAreTheFewestThatAreUsable) {
  // Nine surfaces are the system's own, so 10 is the first count that leaves a user surface. The
  // count 9 must be refused with exactly one bell, 10 accepted silently.
  for (int16_t n : {int16_t{9}, int16_t{10}}) {
    bool usable = false;
    auto session = runScript("wait 2\n", {}, [&](Machine& m, ProgramState& s) {
      s.optics.surfaceCount = n;
      usable = requireMeaningfulDataSet(m, s.optics);
    });
    EXPECT_EQ(usable, n == 10);
    EXPECT_EQ(session->backend.bells().size(), n == 10 ? 0u : 1u);
  }
}

TEST(OpticsDataSet, SystemSurfacesFollowTheUserSurfaces) {
  OpticsDataSet o;
  o.surfaceCount = 12;
  o.ordinaryIndex = 1.54295;
  o.extraordinaryIndex = 1.55202;
  o.receiverHalfEdge = 100;
  // The arrays must have their size before surface 3 is written by index.
  resizeSurfaceArrays(o);
  // The value 7 marks the last user surface; filling starts behind it, at surface 4, and must
  // leave it alone.
  o.sa[3] = o.r[3] = o.fh[3] = o.bz[3] = 7;
  fillSystemSurfaces(o, 3);
  EXPECT_EQ(o.sa[3], 7);
  EXPECT_EQ(o.bz[3], 7);
  EXPECT_EQ(o.sa, (std::vector<double>{0, 0, 0, 7, 100, 5, 20, 2, 20, 5, 20, 5, 100}));
  EXPECT_EQ(o.bz, (std::vector<double>{0, 0, 0, 7, 1.0, 1.6, 1.0, (1.54295 + 1.55202) / 2, 1.0, 1.6,
                                       1.0, 1.6, 1.0, 1.000000001}));
  // Surface 11 keeps 14400 although the half edge is 100 here; the last surface is the one that
  // follows receiverHalfEdge.
  EXPECT_EQ(o.fh[11], 14400);
  EXPECT_EQ(o.fh[12], 5000);  // receiverHalfEdge squared, halved
}

}  // namespace
}  // namespace pk
