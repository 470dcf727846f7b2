// The run without its dialogs: data fields, run parameters, ray order, messages, the end
// of the program on a surface overlap, and the computation time.
#include "core/ray_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "base/cp437.h"
#include "core/data_field.h"
#include "core/trace_plan.h"
#include "operations/ray_computation.h"
#include "platform/program_exit.h"
#include "tests/support/operation_state.h"
#include "tests/support/trace_test_support.h"

namespace pk {
namespace {

using test::fileElements;
using test::graphicsRow;

// The graphics screen and the new fields, as the menu entry leaves them after its dialogs.
void prepareRun(test::QuietRun& run) {
  run.machine.text().clear();
  run.machine.setGraphicsMode();
  run.machine.graphics().locate(2, 1);
  createRunFields(run.machine.dataFields(), run.state.grid, run.state.run);
}

// The run's lines stay on the screen only until its summary clears it: a directory in the
// place of raster.dat stops the run after the trace, before the summary.
FieldError runUpToTheRaster(test::QuietRun& run) {
  std::filesystem::create_directory(run.state.run.dataDirectory + "/raster.dat");
  prepareRun(run);
  FieldError stopped;
  try {
    computeRays(run.machine, rayComputationOf(run.state));
    ADD_FAILURE() << "the run did not stop at raster.dat";
  } catch (const FieldError& error) {
    stopped = error;
  }
  run.machine.files().closeAll();
  return stopped;
}

TEST(RayRun, SeventeenRayRunWritesParametersAndPerRayFields) {
  test::ScratchDirectory dir;
  test::QuietRun run(dir.path());
  run.setGrid(1, 1, 16, 9);
  run.run();
  EXPECT_EQ(fileElements<int32_t>(dir.file("paramet.dat")),
            (std::vector<int32_t>{1, 1, 16, 16, 17, 9, 120, 101, 888888, 0}));
  EXPECT_EQ(test::fileBytes(dir.file("paramet.dat")).size(), 10u * 4 + 2);
  for (const char* name : {"xkoord_.dat", "ykoord_.dat", "inull__.dat", "delta__.dat"}) {
    EXPECT_EQ(test::fileBytes(dir.file(name)).size(), 17u * 4 + 2) << name;
  }
  const std::vector<float> weight = fileElements<float>(dir.file("inull__.dat"));
  const std::vector<float> delta = fileElements<float>(dir.file("delta__.dat"));
  const std::vector<float> x = fileElements<float>(dir.file("xkoord_.dat"));
  const std::vector<float> y = fileElements<float>(dir.file("ykoord_.dat"));
  // Ray j starts at j * 22.5 degrees: rays 8 (180 degrees) and 16 (360 degrees) lie in the
  // P1-P3 plane and get no phase; 4 (90) and 12 (270) get opposite phases.
  EXPECT_NEAR(delta[7], 0, 1e-9);
  EXPECT_NEAR(delta[15], 0, 1e-9);
  EXPECT_GT(std::fabs(delta[3]), 1);
  EXPECT_FLOAT_EQ(delta[3], -delta[11]);
  EXPECT_EQ(weight[15], static_cast<float>(kIntensityFloor));
  // The central ray is the last one: on the axis, its own weight, no phase.
  EXPECT_EQ(x[16], 0);
  EXPECT_EQ(y[16], 0);
  EXPECT_EQ(weight[16], 2.999999889142609e-28f);
  EXPECT_EQ(delta[16], 0);
}

TEST(RayRun, BundleRadiusIsStoredToTheNearestIntegerHalvesToEven) {
  for (const auto& [radius, stored] : {std::pair{2.5f, 2}, {3.5f, 4}, {0.4f, 0}}) {
    test::ScratchDirectory dir;
    test::QuietRun run(dir.path());
    run.setGrid(radius, 2, 32, 9);
    run.run();
    EXPECT_EQ(fileElements<int32_t>(dir.file("paramet.dat"))[0], stored) << radius;
  }
}

// The phase raster is built from the per-ray fields: the earlier run's goes with them.
TEST(RayRun, EarlierFieldsAndTheirPhaseRasterAreReplaced) {
  test::ScratchDirectory dir;
  {
    test::QuietRun big(dir.path());
    big.setGrid(5, 10, 64, 9);
    big.run();
  }
  std::ofstream(dir.file("phraster.dat")) << "earlier";
  test::QuietRun small(dir.path());
  small.setGrid(1, 1, 16, 9);
  small.run();
  EXPECT_EQ(test::fileBytes(dir.file("xkoord_.dat")).size(), 70u);
  EXPECT_EQ(test::fileBytes(dir.file("paramet.dat")).size(), 42u);
  EXPECT_FALSE(std::filesystem::exists(dir.file("phraster.dat")));
}

TEST(RayRun, ScreenShowsTheHeaderAndTheRingProgress) {
  // The ring line of row 8 is overwritten ring by ring: the last ring's line stays.
  const struct {
    int16_t rings;
    const char* header;
    const char* lastRing;
  } cases[] = {
      {10, "Zu rechnen sind  577  Strahlen in  10  Kreisringen.",
       "Kreisring Nr.  10  fertig berechnet"},
      {1, "Zu rechnen sind  65  Strahlen in  1  Kreisringen.",
       "Kreisring Nr.  1  fertig berechnet"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rings);
    test::ScratchDirectory dir;
    test::QuietRun run(dir.path());
    run.setGrid(5, c.rings, 64, 9);
    const FieldError stopped = runUpToTheRaster(run);
    EXPECT_EQ(stopped.code, kFieldCannotCreate);
    EXPECT_EQ(stopped.site, 22);
    EXPECT_EQ(graphicsRow(run.machine, 2), c.header);
    EXPECT_EQ(graphicsRow(run.machine, 3), "");
    EXPECT_EQ(graphicsRow(run.machine, 5), "* * * * *    R e c h n u n g   l ä u f t   * * * * *");
    EXPECT_EQ(graphicsRow(run.machine, 8), c.lastRing);
  }
}

TEST(RayRun, RaysLostOnTheReturnPassWriteTheirStatus) {
  test::ScratchDirectory dir;
  test::QuietRun run(dir.path());
  // A free diameter of 1 mm at surface 6: the rays pass it at 0.3 mm from the axis on
  // their way to the mirror and come back at 1.2 mm.
  run.state.optics.fh[6] = 0.25;
  run.setGrid(5, 1, 16, 9);
  runUpToTheRaster(run);
  EXPECT_EQ(graphicsRow(run.machine, 6), "fehler 3");
  const std::vector<float> weight = fileElements<float>(dir.file("inull__.dat"));
  for (int r = 0; r < 16; ++r) EXPECT_EQ(weight[r], 0) << r;
  EXPECT_EQ(weight[16], kCentralRayWeight);
}

struct OverlapOutcome {
  std::vector<std::string> rows;
  int bells = 0;
  bool ended = false;
  bool lastScreenStays = false;
};

OverlapOutcome runIntoOverlap(test::QuietRun& run) {
  OverlapOutcome outcome;
  prepareRun(run);
  try {
    computeRays(run.machine, rayComputationOf(run.state));
  } catch (const ProgramExit& exit) {
    outcome.ended = true;
    outcome.lastScreenStays = exit.lastScreenStays;
  }
  run.machine.files().closeAll();
  for (int row = 1; row <= 30; ++row) outcome.rows.push_back(graphicsRow(run.machine, row));
  outcome.bells = run.backend.bells;
  return outcome;
}

TEST(RayRun, OverlapInTheForwardPassEndsTheProgramAfterBellAndPrompt) {
  test::ScratchDirectory dir;
  test::QuietRun run(dir.path());
  run.state.optics.sa[3] = -5;  // surface 3 before surface 2
  run.setGrid(1, 1, 16, 9);
  const OverlapOutcome outcome = runIntoOverlap(run);
  ASSERT_TRUE(outcome.ended);
  EXPECT_EQ(outcome.rows[5], "Flächenüberschneidung!");
  EXPECT_EQ(outcome.rows[6], "Fehler im Optikdatensatz an Fläche 3 oder 2");
  EXPECT_EQ(outcome.rows[7], "Programm nach Datencheck neu starten!");
  EXPECT_EQ(outcome.rows[8], "Bildschirm löscht nach <Enter>?");
  EXPECT_EQ(outcome.bells, 1);
  EXPECT_FALSE(outcome.lastScreenStays);  // the user has read the lines already
  // What was written so far stays: the parameters are there, no ray is.
  EXPECT_EQ(fileElements<int32_t>(dir.file("paramet.dat"))[1], 1);
  EXPECT_EQ(fileElements<float>(dir.file("inull__.dat"))[0], 0);
  EXPECT_FALSE(std::filesystem::exists(dir.file("raster.dat")));
}

TEST(RayRun, OverlapInTheReturnPassEndsTheProgramAtOnce) {
  test::ScratchDirectory dir;
  test::QuietRun run(dir.path());
  run.setGrid(10, 40, 1024, 10);
  const OverlapOutcome outcome = runIntoOverlap(run);
  ASSERT_TRUE(outcome.ended);
  // The rings before it finished; then the lost ray's status and the three lines.
  const auto at = std::find(outcome.rows.begin(), outcome.rows.end(), "Flächenüberschneidung!");
  ASSERT_NE(at, outcome.rows.end());
  EXPECT_EQ(*(at - 1), "fehler 2");
  EXPECT_EQ(*(at + 1), "Fehler im Optikdatensatz an Fläche 7 oder 6");
  EXPECT_EQ(*(at + 2), "Programm nach Datencheck neu starten!");
  EXPECT_EQ(*(at + 3), "");
  EXPECT_EQ(outcome.bells, 0);
  EXPECT_TRUE(outcome.lastScreenStays);  // nobody was asked: the window keeps the lines
}

TEST(RayRun, ComputationTimeCountsAcrossMidnight) {
  EXPECT_EQ(cp437ToUtf8(computationTimeText("10:58:30", "11:02:15")), "Rechenzeit:   0 : 3:45 sek");
  EXPECT_EQ(cp437ToUtf8(computationTimeText("23:59:50", "00:00:05")), "Rechenzeit:   0 : 0:15 sek");
  EXPECT_EQ(cp437ToUtf8(computationTimeText("08:00:00", "20:30:59")),
            "Rechenzeit:   12 :30:59 sek");
  EXPECT_EQ(cp437ToUtf8(computationTimeText("12:00:00", "12:00:00")), "Rechenzeit:   0 : 0: 0 sek");
}

}  // namespace
}  // namespace pk
