// Choosing a stored run's data directory: the silent open and the end on missing fields.
#include "operations/data_directory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "core/data_field.h"
#include "core/run_directory.h"
#include "platform/program_exit.h"
#include "tests/support/operation_state.h"
#include "tests/support/stored_run_support.h"

namespace pk {
namespace {

using test::FieldWriter;
using test::ScratchDirectory;
using test::StoredRun;
using test::textRow;

// Through the two boxes and out of the file selector, which stays in the start directory.
using test::kLeaveSelector;

// With both fields present the selection ends on an empty graphics screen without a message or a
// bell, and leaves both files open for the operation that follows.
TEST(DataDirectory, BothFieldsOpenSilently) {
  ScratchDirectory dir;
  {
    // The writer lives only inside this block, so it is gone before the operation opens the same
    // files.
    FieldWriter writer(dir.path());
    writer.paramet(StoredRun{});
    // A single value off the diagonal tells the two indices apart: reading (1, 2) by mistake would
    // give 0.
    writer.raster("raster.dat", 101, [](int i, int j) { return i == 2 && j == 1 ? 0.5f : 0.0f; });
  }
  auto session =
      test::runOperation(kLeaveSelector, {dir.path(), ""},
                         [](Machine& m, test::RunParts& s) { selectDataDirectory(m, s.run); });
  ASSERT_EQ(session->result.status, 0) << session->result.message;
  Machine& machine = session->machine;
  const RunState& run = session->state.run;
  EXPECT_TRUE(machine.inGraphicsMode());
  const auto& pixels = machine.graphics().pixels();
  // Row texts alone would not reveal stray graphics, so the pixels are checked as well.
  EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](uint8_t p) { return p == 0; }));
  for (int row = 1; row <= 30; ++row) EXPECT_EQ(textRow(machine.graphics(), row), "") << row;
  EXPECT_TRUE(session->backend.bells().empty());
  EXPECT_EQ(run.dataDirectory, dir.path());

  // Both fields are open under distinct numbers, with 4-byte records.
  ASSERT_NE(run.rasterFile, run.parametFile);
  float v = 0;
  EXPECT_EQ(readFieldSingle2D(machine.dataFields(), run.rasterFile, 101, 2, 1, v), 0);
  EXPECT_EQ(v, 0.5f);
  int32_t rings = 0;
  EXPECT_EQ(readFieldLong(machine.dataFields(), run.parametFile, 2, rings), 0);
  EXPECT_EQ(rings, 1);
}

// One combination of present and absent fields. lines holds just the rows that differ between the
// cases; the test appends the closing rows common to them.
struct MissingCase {
  const char* name;
  bool raster;   // raster.dat present as a file
  bool paramet;  // paramet.dat present as a file
  bool rasterIsDirectory;
  std::vector<std::string> lines;
};

// Both fields are checked before the program ends, so when neither exists both are named,
// raster.dat first. A directory called raster.dat counts as a missing field.
TEST(DataDirectory, MissingFieldsEndTheProgramAfterAKey) {
  const MissingCase cases[] = {
      {"paramet only", false, true, false, {"Fehlendes Datenfeld raster.dat"}},
      {"raster only", true, false, false, {"Fehlendes Datenfeld paramet.dat"}},
      {"neither",
       false,
       false,
       false,
       {"Fehlendes Datenfeld raster.dat", "Fehlendes Datenfeld paramet.dat"}},
      {"raster.dat a directory", false, true, true, {"Fehlendes Datenfeld raster.dat"}},
  };
  for (const MissingCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir;
    {
      FieldWriter writer(dir.path());
      if (c.paramet) writer.paramet(StoredRun{});
      if (c.raster) writer.raster("raster.dat", 101, [](int, int) { return 0.0f; });
    }
    if (c.rasterIsDirectory) std::filesystem::create_directory(dir.file("raster.dat"));
    bool ended = false;
    bool returned = false;
    auto session = test::runOperation(kLeaveSelector + "expect bitte eine Taste\ntype x\n",
                                      {dir.path(), ""}, [&](Machine& m, test::RunParts& s) {
                                        // The exit is noted and thrown on, so that runOperation
                                        // still sees the program end. The separate returned flag
                                        // shows that selectDataDirectory did not come back to its
                                        // caller.
                                        try {
                                          selectDataDirectory(m, s.run);
                                          returned = true;
                                        } catch (const ProgramExit&) {
                                          ended = true;
                                          throw;
                                        }
                                      });
    // The script's key was read before the end: nothing is left unread.
    ASSERT_EQ(session->result.status, 0) << session->result.message;
    EXPECT_TRUE(ended);
    EXPECT_FALSE(returned);
    EXPECT_EQ(session->backend.bells().size(), 1u);
    const GraphicsScreen& g = session->machine.graphics();
    std::vector<std::string> expected = c.lines;
    // With both fields missing this makes 2 + 4 = 6 rows, with one missing 5, so the closing text
    // moves down with the number of messages.
    for (const char* line :
         {"", "P r o g r a m m a b b r u c h !", "", "bitte eine Taste drücken!"}) {
      expected.emplace_back(line);
    }
    for (size_t k = 0; k < expected.size(); ++k) {
      EXPECT_EQ(textRow(g, static_cast<int>(k) + 1), expected[k]) << "row " << k + 1;
    }
    // A field that was found must not stay open when the other one is missing.
    EXPECT_FALSE(session->machine.files().isOpen(1));
  }
}

// Paths are formed by adding "/" and the name to the directory. Keeping the root as "/" would give
// "//raster.dat", so it is stored as an empty string.
TEST(DataDirectory, RootDirectoryLosesItsSeparator) {
  HeadlessBackend backend;
  Machine machine(backend, "/", "");
  test::RunParts state;
  takeCurrentDirectoryAsDataDirectory(machine, state.run);
  EXPECT_EQ(state.run.dataDirectory, "");
  EXPECT_EQ(dataFieldPath(state.run, "raster.dat"), "/raster.dat");
}

}  // namespace
}  // namespace pk
