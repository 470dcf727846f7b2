// Each menu entry of the program reaches its operation: the main menu's choice, the dialogs
// before it and the screen after it, driven through the whole program.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/key_script.h"
#include "core/phase_raster.h"
#include "tests/support/optics_test_support.h"
#include "tests/support/stored_run_support.h"

namespace pk {
namespace {

using test::cellColour;
using test::kConfirmAndLeaveSelector;
using test::kLeaveSelector;
using test::kToThePrompt;
using test::readRaster;
using test::ScratchDirectory;
using test::screenText;
using test::textRow;
using test::writeStoredRun;

// Serves both as the side length handed to readRaster and as the last cell index, so (kN, kN)
// names a corner cell of the raster.
constexpr int32_t kN = 101;

TEST(Averaging, TheMenuEntryAveragesTheChosenDirectory) {
  ScratchDirectory dir;
  writeStoredRun(dir, "raster.dat", [](int i, int j) { return i == 50 && j == 50 ? 1.0f : 0.0f; });
  // The closing expect waits for text of the main screen, so the script does not run out before
  // the averaging has returned.
  auto session =
      runScript("alt+a\ntype t\n" + kConfirmAndLeaveSelector + "expect Strahldurchrechnung\n",
                {dir.path(), ""});
  ASSERT_EQ(session->result.status, 0) << session->result.message;
  // The stored raster was 0 in every cell but (50, 50). A 1.0 read away from that cell therefore
  // shows that raster.dat itself was rewritten.
  EXPECT_EQ(readRaster(dir.path(), "raster.dat", kN)[51][49], 1.0f);
}

class InfoScreen : public ::testing::Test {
 protected:
  test::ScratchDirectory scratch_{"info"};
  // Built from scratch_, so it must stay declared after it: members are initialised in the order
  // of their declaration.
  std::string root_ = scratch_.path();
};

TEST_F(InfoScreen, MenuEntriesOfTheProgramReachBothOperations) {
  std::filesystem::create_directories(root_ + "/work");
  // One session walks through both entries. F1 stands for the "any key" that leaves the
  // information screen; Esc leaves the directory selector and leads to the prompt for a new name.
  auto session = runScript(
      "alt+i\nkey enter\nexpect U r h e b e r i n f o r m a t i o n\nscreen info\nkey f1\n"
      "alt+d\ntype v\nexpect Bitte in das entsprechende Verzeichnis wechseln\nexpect F2: "
      "Extension\n"
      "key esc\nexpect Name des neuen Verzeichnisses\ntype ergebnis\nkey enter\nscreen menu\n",
      {root_ + "/work", ""});
  ASSERT_EQ(session->result.status, 0) << session->result.message;
  // The expected text fills all 35 cells read, its 8 leading blanks included.
  EXPECT_EQ(screenText(session->snapshots["info"].text, 17, 23, 35),
            "        weiter mit beliebiger Taste");
  // The same cells are read again at the menu, so a prompt left behind by the information screen
  // would be found here.
  EXPECT_EQ(screenText(session->snapshots["menu"].text, 17, 23, 35).find("weiter"),
            std::string::npos);
  EXPECT_TRUE(std::filesystem::is_directory(root_ + "/work/ergebnis"));
  // The relative name is resolved against the start directory, and the run takes the new directory
  // as its data directory instead of merely creating it.
  EXPECT_EQ(session->state.run.dataDirectory, root_ + "/work/ergebnis");
}

TEST(IntensityImage, TheMenuEntryOpensTheImage) {
  ScratchDirectory dir;
  writeStoredRun(dir, "raster.dat", [](int, int) { return 1.0f; });
  auto session = runScript("alt+a\ntype i\n" + kLeaveSelector + test::kWhileDrawing +
                               "expect Bildschirm löscht\nkey enter\nexpect Strahldurchrechnung\n",
                           {dir.path(), ""});
  ASSERT_EQ(session->result.status, 0) << session->result.message;
  // Back on the text screen; the picture was drawn completely.
  EXPECT_FALSE(session->machine.inGraphicsMode());
  // The graphics screen keeps its pixels after the switch back to text, so the corner cell can
  // still be checked.
  EXPECT_EQ(cellColour(session->machine.graphics(), kN, kN, kN), 15);
}

TEST(PhaseImage, TheMenuEntriesOpenBothImages) {
  for (const char* hotKey : {"g", "m"}) {
    SCOPED_TRACE(hotKey);
    ScratchDirectory dir;
    // Only the corner cell differs from zero, which ties the colour checked below to one known
    // value, 5.0.
    writeStoredRun(dir, "phraster.dat",
                   [](int i, int j) { return i == kN && j == kN ? 5.0f : 0.0f; });
    auto session = runScript(std::string("alt+a\ntype ") + hotKey + "\n" + kToThePrompt +
                                 "key enter\nexpect Strahldurchrechnung\n",
                             {dir.path(), ""});
    ASSERT_EQ(session->result.status, 0) << session->result.message;
    const GraphicsScreen& g = session->machine.graphics();
    const bool total = std::string(hotKey) == "g";
    // The two legends differ in wording, so this row tells which of the two images the hot key
    // opened.
    EXPECT_EQ(textRow(g, 19),
              total ? "Grün: Phasendifferenz größer Null" : "Grün:     Phasendifferenz  > Null");
    EXPECT_EQ(cellColour(g, kN, kN, kN), total ? 9 : moduloPhaseColour(5.0f));
  }
}

TEST(SavartPlateDialog, WithoutAUsableDataSetOnlyTheMessage) {
  auto session = runScript("alt+b\ntype d\nexpect kein sinnvoller Datensatz vorhanden\nwait 2\n");
  ASSERT_EQ(session->result.status, 0) << session->result.message;
  EXPECT_EQ(session->backend.bells().size(), 1u);
  // The count is still 1 after the refusal: the dialog added no surfaces.
  EXPECT_EQ(session->state.optics.surfaceCount, 1);
}

}  // namespace
}  // namespace pk
