// The program's start-up, main screen, main loop and exit, driven by key scripts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "app/key_script.h"
#include "app/program.h"
#include "base/cp437.h"
#include "platform/program_exit.h"
#include "tests/support/scratch_directory.h"
#include "ui/main_screen.h"

namespace pk {
namespace {

namespace fs = std::filesystem;

// Runs the program on the headless machine and checks its state after start-up, the main screen,
// the ways out and the repainting between menu choices. The tests play key scripts against a
// scratch start directory, then look at the snapshots taken on the way and at the machine as the
// program left it. Where a single function is of interest, a body given to runScript calls
// redrawMainScreen or exitProgram in place of the whole program.
const std::string kTitle =
    "  Strahldurchrechnung  am  Savartschen  Polariskop      Datensatz: keiner       ";

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_ / "unter");
    options_.directory = dir_.string();
  }

  std::unique_ptr<ScriptSession> run(const std::string& script) {
    auto session = runScript(script, options_);
    // A nonzero status means that the script could not be played as written; how the program ended
    // is left to each test.
    EXPECT_EQ(session->result.status, 0) << session->result.message;
    return session;
  }

  test::ScratchDirectory scratch_{"program"};
  // Initialised from scratch_, so it has to stay declared after it: members are initialised in the
  // order of declaration.
  fs::path dir_{scratch_.path()};
  ReplayOptions options_;
};

// The main screen as every pass of the main loop paints it (the bar on row 2 not included).
void expectMainScreen(const TextScreen& s) {
  EXPECT_EQ(s.rowText(1), kTitle);
  for (int col = 1; col <= 80; ++col) EXPECT_EQ(s.attrAt(col, 1), 0x4F) << col;
  EXPECT_EQ(cp437ToUtf8(s.rowText(2)),
            "  Datei    Bearbeiten    Ausführen    Drucken" + std::string(28, ' ') + "Info   ");
  for (int row = 3; row <= 25; ++row) {
    // 0xB2 is the code page 437 character ▓, compared here without conversion to UTF-8.
    EXPECT_EQ(s.rowText(row), std::string(80, '\xB2')) << "row " << row;
    // ASSERT leaves this helper at the first wrong cell, where EXPECT could report 23 times 80, or
    // 1840, failures. The calling test goes on.
    for (int col = 1; col <= 80; ++col) ASSERT_EQ(s.attrAt(col, row), 0x7F) << col << "/" << row;
  }
  EXPECT_FALSE(s.cursorVisible());
}

TEST_F(ProgramTest, StartUpState) {
  auto session = run("screen start\nalt\nalt\n");
  const ProgramState& state = session->state;
  EXPECT_EQ(state.optics.surfaceCount, 1);
  // sa has an element 0 besides the one for surface 1, so its size is the surface count plus one.
  EXPECT_EQ(state.optics.sa.size(), 2u);
  EXPECT_EQ(state.optics.bz.size(), 3u);
  EXPECT_EQ(state.optics.dezentr.size(), 2u);
  EXPECT_EQ(state.optics.dataSetName, "keiner");
  EXPECT_EQ(state.grid.ringCount, 1);
  EXPECT_EQ(state.grid.pointsPerRing.size(), 2u);
  EXPECT_EQ(state.startDirectory, dir_.string());
  // The @ stands before the letter that opens the menu with Alt, which need not be the first:
  // D@rucken is opened by alt+r.
  EXPECT_EQ(state.menu.mainMenuBar,
            cp437(" @Datei   @Bearbeiten   @Ausführen   D@rucken                           @Info"));
  // As the engine leaves them: every item string ends with "#".
  const std::vector<std::string> items = {
      "",
      cp437("@Neu#-#Optikdaten @laden#Optikdaten @speichern#@Festdaten lesen#-#@Verzeichnis "
            "erzeugen#-#@Ende#"),
      cp437("Optikdaten @neu#-#Optikdaten @kontrollieren#Optikdaten @verändern#-#Savartplatte "
            "@dezentrieren#"),
      cp437("@Strahlrechnung#-#@Intensitätsbild#-#@Gesamt-Phasendifferenzbild#@mod2π-"
            "Phasendifferenzbild#-#Mi@ttelung#"),
      cp437("@kleines Intensitätsbild#@mittleres Intensitätsbild#@großes Intensitätsbild#"),
      cp437("@Informationen#")};
  EXPECT_EQ(state.menu.mainMenuItems, items);
  // The key string of F10, a zero and the scan code 0x44.
  EXPECT_EQ(state.menu.menuExitKeys, std::string("\0\x44", 2));
  expectMainScreen(session->snapshots["start"].text);
  EXPECT_EQ(session->snapshots["start"].text.savedDepth(), 0);
}

TEST_F(ProgramTest, LongDataSetNameShowsThirteenCharacters) {
  auto session = runScript(
      "", options_, [](Machine& m, ProgramState&) { redrawMainScreen(m, "ABCDEFGHIJKLMNOP"); });
  const TextScreen& s = session->machine.text();
  // The field starts at column 57 and leaves 24 columns: 11 for the label with its blank and 13
  // for the name, here A to M.
  EXPECT_EQ(s.rowText(1).substr(56), "Datensatz: ABCDEFGHIJKLM");
  // The rest of the 16 letters runs on into row 2, and from column 4 on the background shows
  // again.
  EXPECT_EQ(s.rowText(2).substr(0, 4), "NOP\xB2");
  EXPECT_EQ(s.attrAt(1, 2), 0x4F);
  auto shortName =
      runScript("", options_, [](Machine& m, ProgramState&) { redrawMainScreen(m, "xy"); });
  // The name is padded to 13 columns, so xy is followed by 11 blanks.
  EXPECT_EQ(shortName->machine.text().rowText(1).substr(56),
            "Datensatz: xy" + std::string(11, ' '));
  // A file name far longer than the field stops at the end of row 2.
  const std::string longName = std::string(13, 'a') + std::string(80, 'b') + "cdef.opt";
  auto longFile =
      runScript("", options_, [&](Machine& m, ProgramState&) { redrawMainScreen(m, longName); });
  const TextScreen& l = longFile->machine.text();
  // The 13 letters a fill the title field and the 80 letters b the whole of row 2. What follows
  // them is dropped, so row 3 keeps its background.
  EXPECT_EQ(l.rowText(2), std::string(80, 'b'));
  EXPECT_EQ(l.rowText(3), std::string(80, '\xB2'));
  EXPECT_EQ(l.attrAt(1, 3), 0x7F);
}

TEST_F(ProgramTest, AltTapTwiceOrEscapeEndsAtOnceWithoutClearing) {
  for (const char* script : {"alt\nalt\nexpect-exit\n", "alt\nkey esc\nexpect-exit\n",
                             "alt+r\nkey esc\nexpect-exit\n"}) {
    SCOPED_TRACE(script);
    auto session = run(script);
    EXPECT_TRUE(session->result.programEnded);
    // The program left by itself; it was not ended by the runner for lack of keys.
    EXPECT_FALSE(session->result.scriptRanOut);
    EXPECT_EQ(session->machine.text().rowText(1), kTitle) << "the screen stays as it was";
  }
}

TEST_F(ProgramTest, EndeRestoresTheStartDirectoryAndClearsTheScreen) {
  // Three ways to the same end: by letter, by Up and F10, and by Enter after a tap of Alt. Up
  // reaches Ende, the last item, from the item highlighted when the menu opens.
  for (const char* script : {"alt+d\ntype e\nexpect-exit\n", "alt+d\nkey up\nkey f10\n",
                             "alt\nkey enter\nkey up enter\nexpect-exit\n"}) {
    SCOPED_TRACE(script);
    auto session = run(script);
    EXPECT_TRUE(session->result.programEnded);
    EXPECT_FALSE(session->result.scriptRanOut);
    const TextScreen& s = session->machine.text();
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(s.rowText(row), std::string(80, ' ')) << row;
    // Back to 0x07 from the 0x4F of the title row, so the colours are cleared along with the text.
    EXPECT_EQ(s.attrAt(1, 1), 0x07);
    EXPECT_EQ(session->machine.fileSystem().currentDirectory(), dir_.string());
  }
}

// What a script that starts the program sees: 0 after Ende, Escape or a closed window, 1
// after an end for an error (here the fields missing for the intensity image).
TEST_F(ProgramTest, ExitStatusTellsAnErrorEndFromANormalOne) {
  struct Case {
    const char* script;
    int status;
  };
  // In the third case the script runs out while the menu is open, which counts as a normal end.
  const Case cases[] = {
      {"alt+d\ntype e\nexpect-exit\n", 0},
      {"alt\nkey esc\nexpect-exit\n", 0},
      {"alt+d\n", 0},
      {"alt+a\ntype i\nexpect Aus welchem Verzeichnis\nwait 6\nkey esc\n"
       "expect Fehlendes Datenfeld raster.dat\nexpect bitte eine Taste\ntype x\nexpect-exit\n",
       kErrorEndStatus},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    auto session = run(c.script);
    EXPECT_TRUE(session->result.programEnded);
    EXPECT_EQ(session->result.exitStatus, c.status);
  }
}

TEST_F(ProgramTest, ExitProgramGoesBackToTheStartDirectory) {
  bool returned = false;
  const std::string start = dir_.string();
  auto session = runScript("", options_, [&](Machine& m, ProgramState& state) {
    // Set by hand, because this body takes the place of the program's own start-up, and
    // exitProgram goes back to the directory named here.
    state.startDirectory = start;
    ASSERT_TRUE(m.fileSystem().changeDirectory("/"));
    ASSERT_EQ(m.fileSystem().currentDrive(), 'C');
    // Leaves from graphics mode, so that the return to a cleared text screen can be checked below.
    m.setGraphicsMode();
    exitProgram(m, state);
    returned = true;
  });
  // exitProgram does not come back to its caller, so nothing placed after a call to it would run.
  EXPECT_FALSE(returned);
  EXPECT_TRUE(session->result.programEnded);
  EXPECT_FALSE(session->result.scriptRanOut);
  EXPECT_EQ(session->machine.fileSystem().currentDirectory(), start);
  EXPECT_FALSE(session->machine.inGraphicsMode());
  EXPECT_EQ(session->machine.text().rowText(1), std::string(80, ' '));
}

TEST_F(ProgramTest, EveryPassRepaintsWithNothingLeftOnTheRectangleStack) {
  auto session =
      run("alt+d\nkey enter\nscreen afterNeu\n"
          "alt+b\nkey down enter\nexpect kein sinnvoller Datensatz vorhanden\nscreen box\n"
          "wait 2\nscreen afterReview\n"
          "alt+d\nscreen dateiAgain\nkey esc\nexpect-exit\n");
  for (const char* pass : {"afterNeu", "afterReview"}) {
    SCOPED_TRACE(pass);
    const TextScreen& s = session->snapshots[pass].text;
    EXPECT_EQ(s.savedDepth(), 0);
    expectMainScreen(s);
  }
  // While the message box is up, the screen beneath it is saved once; both passes above have to
  // find the depth back at 0.
  EXPECT_EQ(session->snapshots["box"].text.savedDepth(), 1);
  EXPECT_EQ(session->state.menu.repaints, 3);  // at the start, after Neu, after the review
  EXPECT_EQ(session->state.menu.unbalancedRepaints, 0);
  EXPECT_EQ(session->backend.bells().size(), 1u);
  // The item chosen last (kontrollieren, item 2) is the one highlighted when a menu opens.
  const TextScreen& datei = session->snapshots["dateiAgain"].text;
  // Separators take a row but are not counted as items. With Neu on row 4 and a separator on row
  // 5, item 2 of this menu is on row 6, although it was chosen in another menu.
  EXPECT_EQ(datei.attrAt(2, 6), 0x07);
  EXPECT_EQ(datei.attrAt(2, 4), 0x70);
  EXPECT_EQ(session->state.menu.chosenItem, 2);
}

}  // namespace
}  // namespace pk
