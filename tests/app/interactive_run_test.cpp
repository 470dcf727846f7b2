// The menu entry Ausführen > Strahlrechnung on the headless machine, from Festdaten lesen
// to the Enter prompt.
#include <gtest/gtest.h>

#include "app/key_script.h"
#include "operations/ray_computation.h"
#include "platform/program_exit.h"
#include "tests/support/trace_test_support.h"

namespace pk {
namespace {

// The bundle dialog's answers, each typed once its box shows, then the directory dialog:
// the file selector left with Esc in the start directory.
std::string dialogAnswers(const std::string& radius, const std::string& rings,
                          const std::string& outer, const std::string& mirror,
                          const std::string& output, const std::string& dimensioning) {
  // Waiting for each question before typing makes a changed dialog fail at that question, instead
  // of sending the later answers into the wrong boxes. Esc in the file selector keeps the start
  // directory.
  return "expect Radius des Ausgangsbündels\ntype " + radius +
         "\nkey enter\n"
         "expect Anzahl der Rasterungen des Radius'\ntype " +
         rings +
         "\nkey enter\n"
         "expect nur Zweierpotenzen\ntype " +
         outer +
         "\nkey enter\n"
         "expect Grafische Ausgabe der Rasterung\nkey enter\n"
         "expect Nummer der reflektierenden Fläche\ntype " +
         mirror +
         "\nkey enter\n"
         "expect Ausgabe als Kreisringe\ntype " +
         output +
         "\nkey enter\n"
         "expect Ausgabe auf max. Randstrahl\ntype " +
         dimensioning +
         "\nkey enter\n"
         "expect In welchem Verzeichnis sollen die Datenfelder angelegt werden?\n"
         "expect Bitte in das entsprechende Verzeichnis wechseln\n"
         "expect ┌────────────┬\nkey esc\n";
}

// From Festdaten lesen through the menu entry and its dialogs to the Enter prompt.
std::string runScriptFor(const std::string& radius, const std::string& rings,
                         const std::string& outer, const std::string& mirror,
                         const std::string& output, const std::string& dimensioning) {
  // The snapshot has to be taken before Enter, which clears the result screen and returns to the
  // main screen with the data set's name.
  return "alt+d\ntype f\nexpect o.k.\nwait 1\nalt+a\ntype s\n" +
         dialogAnswers(radius, rings, outer, mirror, output, dimensioning) +
         "expect Bildschirm löscht nach <Enter>\nscreen end\nkey enter\n"
         "expect Datensatz: Festdaten\n";
}

ReplayOptions replayIn(const std::string& directory) {
  ReplayOptions options;
  options.directory = directory;
  return options;
}

// Trailing blanks are cut off. In a blank row find_last_not_of returns npos, and npos + 1 wraps to
// 0, so the whole text is erased and the row compares equal to "".
std::string snapshotRow(ScriptSession& session, const std::string& name, int row) {
  std::string text = cp437ToUtf8(session.snapshots.at(name).graphics.textRowString(row));
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

TEST(InteractiveRun, FromFixedDataToTheEnterPrompt) {
  test::ScratchDirectory dir;
  auto session = runScript(runScriptFor("1", "1", "16", "9", "p", "e"), replayIn(dir.path()));
  ASSERT_EQ(session->result.status, 0) << session->result.message;
  // Stops the test here if the snapshot is missing, since at would throw below.
  ASSERT_EQ(session->snapshots.count("end"), 1u);
  EXPECT_EQ(session->snapshots.at("end").mode, DisplayMode::Graphics);
  const std::vector<std::string> expected = {
      "",
      " * * * * *      E R G R B N I S    D E R    B E R E C H N U N G     * * * * *",
      "",
      "",
      "",
      "",
      "",
      "S y s t e m -  u n d  B e r e c h n u n g s p a r a m e t e r :",
      "Kantenlänge der Empfängerfläche (mm): 240",
      "Nummer des optischen Systems: 888888",
      "Pupillenradius der Lichtbündels: 1",
      "Rasterungen des Radius: 1",
      "Rasterungen des äußeren Kreises: 16",
      "Anzahl der gerechneten Strahlen: 17",
      "Nummer der reflektierenden Fläche: 9",
      "Raster der Ausgabematrix: 101 * 101",
      "Rechenzeit:   0 : 0: 0 sek",
  };
  // Screen rows count from 1, the list from 0.
  for (size_t row = 1; row <= expected.size(); ++row) {
    EXPECT_EQ(snapshotRow(*session, "end", static_cast<int>(row)), expected[row - 1]) << row;
  }
  EXPECT_EQ(snapshotRow(*session, "end", 29), "Bildschirm löscht nach <Enter>?");
  // The points display: the frame around the viewport, and the raster's points inside.
  const GraphicsScreen& screen = session->snapshots.at("end").graphics;
  EXPECT_EQ(screen.pixel(325, 165), 15);
  EXPECT_EQ(screen.pixel(595, 435), 15);
  // Counts only from one pixel inside the frame, whose corners are at 325, 165 and 595, 435;
  // otherwise the frame itself would make the count positive.
  int points = 0;
  for (int y = 166; y <= 434; ++y) {
    for (int x = 326; x <= 594; ++x) points += screen.pixel(x, y) == 15;
  }
  EXPECT_GT(points, 0);
  // The two beeps after the computation time (no other bell on this way).
  EXPECT_EQ(session->backend.bells().size(), 2u);
  // The half edge 120 stands at index 6 here, which is 1 ring + 5.
  EXPECT_EQ(test::fileElements<int32_t>(dir.file("paramet.dat")),
            (std::vector<int32_t>{1, 1, 16, 16, 17, 9, 120, 101, 888888, 0}));
  // Esc in the selector chose the start directory, and the run remembers it.
  EXPECT_EQ(session->state.run.dataDirectory, dir.path());
}

// Also gives the last two answers as capital letters, which have to be taken like small ones.
TEST(InteractiveRun, ResizedReceiverShowsInTheSummary) {
  test::ScratchDirectory dir;
  auto session = runScript(runScriptFor("5", "10", "64", "9", "K", "R"), replayIn(dir.path()));
  ASSERT_EQ(session->result.status, 0) << session->result.message;
  // The position depends on the number of rings: with 10 rings the half edge is at 10 + 5 = 15.
  const int32_t a = test::fileElements<int32_t>(dir.file("paramet.dat"))[10 + 5];
  // The bounds show that the receiver really shrank from its initial 120. The exact size is left
  // open, and the checks below require the data set and the summary to agree with the file.
  EXPECT_GT(a, 1);
  EXPECT_LT(a, 120);
  EXPECT_EQ(session->state.optics.receiverHalfEdge, a);
  EXPECT_EQ(snapshotRow(*session, "end", 9),
            "Kantenlänge der Empfängerfläche (mm): " + std::to_string(2 * a));
  EXPECT_EQ(session->state.options.outputForm, OutputForm::Rings);
  EXPECT_EQ(session->state.options.dimensioning, Dimensioning::Resize);
}

// The entry has to refuse before its first question: one bell, a message box and no field file.
TEST(InteractiveRun, WithoutADataSetTheEntryOnlyComplains) {
  test::ScratchDirectory dir;
  auto session =
      runScript("alt+a\ntype s\nexpect kein sinnvoller Datensatz vorhanden\nscreen box\nwait 2\n",
                replayIn(dir.path()));
  ASSERT_EQ(session->result.status, 0) << session->result.message;
  EXPECT_EQ(session->backend.bells().size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(dir.file("paramet.dat")));
}

// A field that cannot be created and an overlap both end the program, with status 1.
TEST(InteractiveRun, ErrorEndsGiveTheErrorStatus) {
  {
    test::ScratchDirectory dir;
    // A directory of the field's name makes creating the file fail.
    std::filesystem::create_directory(dir.file("inull__.dat"));
    auto session =
        runScript("alt+d\ntype f\nexpect o.k.\nwait 1\nalt+a\ntype s\n" +
                      dialogAnswers("1", "1", "16", "9", "p", "e") +
                      "expect falscher Pfad oder file readonly\nkey enter\nexpect-exit\n",
                  replayIn(dir.path()));
    ASSERT_EQ(session->result.status, 0) << session->result.message;
    EXPECT_TRUE(session->result.programEnded);
    EXPECT_EQ(session->result.exitStatus, kErrorEndStatus);
  }
  // One way to make the rays meet overlapping surfaces, with the ending that belongs to it.
  struct Overlap {
    std::string answers;
    int surface;  // placed 5 mm before the vertex before it, or 0 for the fixed data
    std::string prompt;
    // Whether the ProgramExit should ask for the last screen to be left standing; true where no
    // Enter prompt came before the end.
    bool lastScreenStays;
  };
  const Overlap overlaps[] = {
      {dialogAnswers("1", "1", "16", "9", "p", "e"), 3,
       "expect Bildschirm löscht nach <Enter>\nkey enter\n", false},
      // In the return pass, between surfaces 7 and 6, nobody is asked for Enter.
      {dialogAnswers("10", "40", "1024", "10", "p", "e"), 0, "", true},
  };
  for (const Overlap& c : overlaps) {
    SCOPED_TRACE(c.lastScreenStays ? "return pass" : "forward pass");
    test::ScratchDirectory dir;
    // Starts as the wrong value, so that the check at the end also fails if no ProgramExit was
    // thrown.
    bool lastScreenStays = !c.lastScreenStays;
    // The callback takes the place of the whole program and starts the ray computation directly,
    // so the script begins with the dialog's answers and needs no menu keys.
    auto session = runScript(c.answers + c.prompt + "expect-exit\nscreen end\n",
                             replayIn(dir.path()), [&](Machine& m, ProgramState& s) {
                               s.optics = test::fixedOptics();
                               // A negative distance puts the surface in front of the one before
                               // it. With 0 the fixed data stay as they are, and the wide bundle
                               // of radius 10 meets the overlap by itself.
                               if (c.surface != 0) s.optics.sa[c.surface] = -5;
                               try {
                                 runRayComputation(m, rayComputationOf(s));
                               } catch (const ProgramExit& exit) {
                                 lastScreenStays = exit.lastScreenStays;
                                 // Passed on so that runScript still sees the program end; its
                                 // exit status is checked below.
                                 throw;
                               }
                             });
    ASSERT_EQ(session->result.status, 0) << session->result.message;
    // All 30 rows are joined, because the test does not tie the message to a row.
    std::string shown;
    for (int row = 1; row <= 30; ++row) shown += snapshotRow(*session, "end", row) + "\n";
    EXPECT_NE(shown.find("Flächenüberschneidung!"), std::string::npos) << shown;
    EXPECT_EQ(session->result.exitStatus, kErrorEndStatus);
    EXPECT_EQ(lastScreenStays, c.lastScreenStays);
  }
}

}  // namespace
}  // namespace pk
