// The bundle dialog on the headless machine: every question, its refusals and messages, the
// capacity limit and the drawing of the grid.
#include "operations/bundle_dialog.h"

#include <gtest/gtest.h>

#include "tests/support/operation_state.h"
#include "tests/support/trace_test_support.h"

namespace pk {
namespace {

// freeDiameter: that of surface 1, when not the fixed data's.
std::unique_ptr<test::OperationSession> runDialog(const std::string& script,
                                                  double freeDiameter = 0) {
  // setUpBundle fills the session's own grid and options, which is why the tests can read the
  // outcome from session->state after the run.
  return test::runOperation(script, {}, [freeDiameter](Machine& machine, test::RunParts& state) {
    state.optics = test::fixedOptics();
    if (freeDiameter > 0) state.optics.fh[1] = squaredHalfDiameter(freeDiameter);
    setUpBundle(machine, state.optics, state.grid, state.options);
  });
}

// Types the answer once the box with the prompt shows.
std::string answer(const std::string& prompt, const std::string& text) {
  // An empty text leaves out the type line and sends a bare Enter, which is how the tests give an
  // empty answer. answer("Q", "x") becomes "expect Q", "type x", "key enter".
  return "expect " + prompt + "\n" + (text.empty() ? "" : "type " + text + "\n") + "key enter\n";
}

// The prompts are matched as literal screen text, so their spacing and punctuation must follow the
// dialog exactly. Expecting the same prompt again is also how the scripts show that an answer was
// refused.
const std::string kRadius = "Radius des Ausgangsbündels in mm (mind. 0.1 )";
const std::string kRings = "Anzahl der Rasterungen des Radius'";
const std::string kOuter = "nur Zweierpotenzen möglich:16,32,64,128,256,512,1024 :";
const std::string kDrawing = "Grafische Ausgabe der Rasterung gewünscht (j/n), default=n ?";
const std::string kMirror = "Nummer der reflektierenden Fläche";
const std::string kOutput =
    "Ausgabe als Kreisringe, Punkte, Intensitätsbild oder Radiale (K/P/I/R)";
const std::string kDimensioning =
    "Ausgabe auf max. Randstrahl oder Empfängerfläche dimensionieren (R/E)";

// Valid answers to the three questions that follow an accepted grid, for tests that are only about
// the grid.
std::string runOptions() {
  return answer(kMirror, "9") + answer(kOutput, "p") + answer(kDimensioning, "e");
}

// The result is UTF-8, so positions in it count bytes, not cells. Cutting by column is right only
// where the text before the cut is plain ASCII; otherwise cut the CP437 row first.
std::string textRow(const ScreenSnapshot& snapshot, int row) {
  return cp437ToUtf8(snapshot.text.rowText(row));
}

// One script walks through all the questions, giving wrong answers before a valid one. A refusal
// that moved on, or a valid answer that was refused, would leave the script waiting for a prompt
// that does not come.
TEST(BundleDialog, RefusedAnswersComeBackWithTheirMessages) {
  // An empty radius is treated like one that is too small, and "2,5" shows that a decimal comma is
  // taken. The outer count "16.4" is accepted as 16, and "x" at the drawing question counts as the
  // default no, since the next prompt is already the mirror number.
  const std::string script =
      answer(kRadius, "0.09") + "expect Radius unterhalb des erlaubten Bereiches!\nscreen low\n" +
      answer(kRadius, "") + "expect Radius unterhalb des erlaubten Bereiches!\n" +
      answer(kRadius, "11") + "expect Radius größer als Radius der ersten Fläche\n" +
      answer(kRadius, "2,5") + answer(kRings, "0") + answer(kRings, "-2") + answer(kRings, "") +
      answer(kRings, "3") + "expect Anzahl der Rasterungen der äußeren Kreises ?\n" +
      answer(kOuter, "100") + "expect falsche Eingabe (keine Zweierpotenz)\nscreen wrong\n" +
      "expect Anzahl der Rasterungen der äußeren Kreises ?\n" + answer(kOuter, "16.4") +
      answer(kDrawing, "x") + answer(kMirror, "5") + answer(kMirror, "11") + answer(kMirror, "9") +
      answer(kOutput, "x") + answer(kOutput, "K") + answer(kDimensioning, "") +
      answer(kDimensioning, "E");
  auto session = runDialog(script);
  ASSERT_EQ(session->result.status, 0) << session->result.message;
  ASSERT_TRUE(session->result.programEnded);
  const test::RunParts& state = session->state;
  EXPECT_EQ(state.grid.bundleRadius, 2.5f);
  EXPECT_EQ(state.grid.ringCount, 3);
  EXPECT_EQ(state.grid.outerRasterCount, 16);
  // The vector is indexed by ring number, with entry 0 holding 0.
  EXPECT_EQ(state.grid.pointsPerRing, (std::vector<int16_t>{0, 16, 16, 16}));
  // The centre ray plus three rings of 16: 1 + 3 * 16 = 49.
  EXPECT_EQ(state.grid.totalRays, 49);
  EXPECT_EQ(state.options.reflectingSurface, 9);
  EXPECT_EQ(state.options.outputForm, OutputForm::Rings);
  EXPECT_EQ(state.options.dimensioning, Dimensioning::Keep);
  // Three radius refusals and the wrong outer count beep; the other refusals are silent.
  EXPECT_EQ(session->backend.bells().size(), 4u);
  // The message box: 41 + 5 cells wide from column 17 (40 - 23 = 17), the text from 19.
  const ScreenSnapshot& low = session->snapshots.at("low");
  EXPECT_EQ(low.text.charAt(17, 5), 0xC9);  // the double frame's corner
  EXPECT_EQ(cp437ToUtf8(low.text.rowText(6).substr(18, 41)),
            "Radius unterhalb des erlaubten Bereiches!");
  EXPECT_NE(textRow(session->snapshots.at("wrong"), 6).find("falsche Eingabe (keine Zweierpotenz)"),
            std::string::npos);
}

// The check comes after the drawing question. A refusal leads back to the ring count and not to
// the radius, so the 10 mm typed once must still stand at the end. The limit lies somewhere
// between the accepted 351169 rays and the refused 439041.
TEST(BundleDialog, GridAboveTheCapacityIsRefusedWithItsCount) {
  const std::string script =
      answer(kRadius, "10") + answer(kRings, "500") + answer(kOuter, "1024") +
      answer(kDrawing, "n") +
      "expect  439041 Strahlen sind zuviel, Rechenkapazität überschritten !\nscreen refused\n" +
      answer(kRings, "400") + answer(kOuter, "1024") + answer(kDrawing, "") + runOptions();
  auto session = runDialog(script);
  ASSERT_EQ(session->result.status, 0) << session->result.message;
  EXPECT_EQ(session->state.grid.bundleRadius, 10.0f);
  EXPECT_EQ(session->state.grid.ringCount, 400);
  EXPECT_EQ(session->state.grid.totalRays, 351169);
  EXPECT_EQ(session->backend.bells().size(), 1u);
  // The count with its leading blank right behind the box's left margin.
  const std::string row = textRow(session->snapshots.at("refused"), 6);
  EXPECT_NE(row.find("║  439041 Strahlen sind zuviel, Rechenkapazität überschritten !  ║"),
            std::string::npos)
      << row;
}

// Capital J is accepted like j. The grid stays on the graphics screen until Enter, and the next
// question must then appear over a restored main screen in text mode.
TEST(BundleDialog, DrawingShowsTheGridUntilEnterThenTheMainScreen) {
  const std::string script = answer(kRadius, "1") + answer(kRings, "1") + answer(kOuter, "16") +
                             answer(kDrawing, "J") +
                             "expect Bilschirm löscht nach 10 Sekunden oder <ENTER>\n"
                             "screen grid\nkey enter\n" +
                             "expect " + kMirror + "\nscreen back\n" + runOptions();
  auto session = runDialog(script);
  ASSERT_EQ(session->result.status, 0) << session->result.message;
  const ScreenSnapshot& grid = session->snapshots.at("grid");
  ASSERT_EQ(grid.mode, DisplayMode::Graphics);
  EXPECT_EQ(cp437ToUtf8(grid.graphics.textRowString(3).substr(0, 30)),
            "Rasterung des Ausgangsbündels:");
  EXPECT_EQ(cp437ToUtf8(grid.graphics.textRowString(28).substr(0, 46)),
            "Bilschirm löscht nach 10 Sekunden oder <ENTER>");
  // The centre and, 6 pixels per millimetre, the point at angle 0 straight below it.
  EXPECT_EQ(grid.graphics.pixel(320, 240), 15);
  EXPECT_EQ(grid.graphics.pixel(320, 246), 15);
  // One ring of 16 points and the centre give 17 lit pixels. At a radius of only 6 pixels rounding
  // can put points on the same pixel, hence the range from 15 to 17.
  int lit = 0;
  for (int y = 230; y <= 250; ++y) {
    for (int x = 310; x <= 330; ++x) lit += grid.graphics.pixel(x, y) == 15;
  }
  EXPECT_GE(lit, 15);
  EXPECT_LE(lit, 17);
  const ScreenSnapshot& back = session->snapshots.at("back");
  ASSERT_EQ(back.mode, DisplayMode::Text);
  EXPECT_EQ(textRow(back, 1).substr(0, 50), "  Strahldurchrechnung  am  Savartschen  Polariskop");
  // The row is cut in CP437, where one byte is one cell, so position 67 is column 68.
  EXPECT_EQ(back.text.rowText(1).substr(67, 9), "Festdaten");
  EXPECT_EQ(back.text.attrAt(1, 25), 0x7F);
}

// A free diameter of 1e10 mm, as the entry dialog takes it, lets three typed characters make
// a radius that paramet.dat cannot keep as a 32-bit integer, and one far beyond the screen.
TEST(BundleDialog, RadiusBeyondTheParameterRangeIsRefusedAndAHugeGridIsDrawnClipped) {
  // Both radii lie below the 5e9 mm that the free diameter allows, so the integer range decides:
  // 3e9 exceeds 2147483647 and is refused, 2e9 fits and is accepted.
  const std::string script =
      answer(kRadius, "3e9") + "expect Radius oberhalb des erlaubten Bereiches!\nscreen high\n" +
      answer(kRadius, "2e9") + answer(kRings, "2") + answer(kOuter, "16") + answer(kDrawing, "j") +
      "expect Bilschirm löscht nach 10 Sekunden oder <ENTER>\nscreen grid\nkey enter\n" +
      runOptions();
  auto session = runDialog(script, 1e10);
  ASSERT_EQ(session->result.status, 0) << session->result.message;
  // At 6 pixels per millimetre the outer ring would lie 1.2e10 pixels from the centre, more than a
  // 32-bit integer can hold, so the drawing has to cope with such positions without a stray pixel
  // appearing.
  EXPECT_EQ(session->state.grid.bundleRadius, 2e9f);
  EXPECT_EQ(session->backend.bells().size(), 1u);
  EXPECT_NE(textRow(session->snapshots.at("high"), 6).find("Radius oberhalb des erlaubten"),
            std::string::npos);
  // Only the centre is on the screen.
  const GraphicsScreen& grid = session->snapshots.at("grid").graphics;
  // The window leaves out the heading and the prompt at the bottom, whose lit text pixels would
  // spoil the count.
  int lit = 0;
  for (int y = 100; y < 400; ++y) {
    for (int x = 100; x < 540; ++x) lit += grid.pixel(x, y) == 15;
  }
  EXPECT_EQ(grid.pixel(320, 240), 15);
  EXPECT_EQ(lit, 1);
}

// Here the grid is too large although a drawing was asked for. The script sends no Enter between
// the drawing question and the message, so the refusal must appear without waiting at a grid
// screen.
TEST(BundleDialog, RefusedDrawnGridReturnsToTheMainScreenBeforeItsMessage) {
  const std::string script = answer(kRadius, "10") + answer(kRings, "500") +
                             answer(kOuter, "1024") + answer(kDrawing, "j") +
                             "expect Strahlen sind zuviel\nscreen refused\n" + answer(kRings, "1") +
                             answer(kOuter, "16") + answer(kDrawing, "n") + runOptions();
  auto session = runDialog(script);
  ASSERT_EQ(session->result.status, 0) << session->result.message;
  const ScreenSnapshot& refused = session->snapshots.at("refused");
  ASSERT_EQ(refused.mode, DisplayMode::Text);
  EXPECT_EQ(refused.text.rowText(1).substr(67, 9), "Festdaten");
  // The second, accepted entry replaces the refused one completely: the centre and one ring of 16.
  EXPECT_EQ(session->state.grid.totalRays, 17);
}

}  // namespace
}  // namespace pk
