// The phase difference images of a stored run, driven through the headless machine.
#include "operations/phase_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "core/bundle_grid.h"
#include "core/phase_raster.h"
#include "platform/program_exit.h"
#include "platform/screen_render.h"
#include "tests/support/operation_state.h"
#include "tests/support/stored_run_support.h"

namespace pk {
namespace {

using test::cellColour;
using test::FieldWriter;
using test::fileBytes;
using test::readRaster;
using test::ScratchDirectory;
using test::StoredRun;
using test::textRow;

// Checks how phases become colours in the two kinds of image, modulo 2 pi and total, and where the
// phases come from. showPhaseImage draws an existing phraster.dat as it is; without one it builds
// the raster from the x, y and delta fields of the rays and keeps it for the next image.
// writePhaseRun prepares the first situation and writeRayRun the second. The later tests cover
// Esc, absent fields, which end the program, and a paramet.dat that does not fit, which is
// reported without building a raster.
constexpr int32_t kN = 101;
using test::kLeaveSelector;
using test::kToThePrompt;

// The lambda holds its own copy of kind, since it runs after this function has returned.
test::OperationBody phaseImage(MapKind kind) {
  return [kind](Machine& m, test::RunParts& s) { showPhaseImage(m, s.run, kind); };
}

// A stored run whose phraster.dat holds the given cells (all others 0), without per-ray
// fields.
void writePhaseRun(const ScratchDirectory& dir, const std::map<std::pair<int, int>, float>& cells) {
  // An unlisted cell gets 0, which is drawn black because it lies below the limit of 0.1.
  test::writeStoredRun(dir, "phraster.dat", [&](int i, int j) {
    const auto it = cells.find({i, j});
    return it == cells.end() ? 0.0f : it->second;
  });
}

TEST(PhaseImage, ModuloImageReducesIntoFourteenClasses) {
  ScratchDirectory dir;
  // The values sit beside the limits. 6.4 - 2 pi = 0.117 is just above 0.1 and gets the darkest
  // green, 6.3 - 2 pi = 0.017 stays black. The first blue class ends at -pi + pi/7 = -2.69279, so
  // -2.6928 still has colour 1 and -2.6922 has colour 2.
  writePhaseRun(dir, {{{1, 1}, 6.4f},
                      {{2, 1}, 6.3f},
                      {{3, 1}, -3.0f},
                      {{4, 1}, -2.6928f},
                      {{5, 1}, -2.6922f},
                      {{6, 1}, 1.0f},
                      {{kN, kN}, 3.0f}});
  const std::string phrasterBefore = fileBytes(dir.file("phraster.dat"));
  auto session = test::runOperation(kToThePrompt + "type abc\nkey enter\n", {dir.path(), ""},
                                    phaseImage(MapKind::PhaseModulo));
  ASSERT_EQ(session->result.status, 0) << session->result.message;
  const GraphicsScreen& g = session->machine.graphics();

  // Each class is pi/7 = 0.4488 wide: 1 to 7 run from -pi up to 0, 8 to 14 from 0 up to pi. A
  // phase of 1.0 gives 2.2 widths, so it is in the third green class, 10. Cell 7 was not listed
  // and is black.
  const std::pair<int, int> expected[] = {{1, 8}, {2, 0}, {3, 1}, {4, 1}, {5, 2}, {6, 10}, {7, 0}};
  for (const auto& [i, colour] : expected) EXPECT_EQ(cellColour(g, kN, i, 1), colour) << i;
  // 3.0 is 6.7 widths above 0, so it falls into the last green class.
  EXPECT_EQ(cellColour(g, kN, kN, kN), 14);
  EXPECT_EQ(g.pixel(349, 199), 15);
  EXPECT_EQ(g.pixel(553, 403), 15);

  // Blue is brightest near -pi and darkens towards 0; green starts dark at 0 and brightens towards
  // pi. Entry 15 is the white of frame and text.
  EXPECT_EQ(g.palette(1), (Rgb6{0, 0, 63}));
  EXPECT_EQ(g.palette(7), (Rgb6{0, 0, 12}));
  EXPECT_EQ(g.palette(8), (Rgb6{0, 9, 0}));
  EXPECT_EQ(g.palette(14), (Rgb6{0, 63, 0}));
  EXPECT_EQ(g.palette(15), (Rgb6{63, 63, 63}));

  EXPECT_EQ(textRow(g, 16), "Raster der Ausgabematrix: 101 * 101");
  const char* legend[] = {"",
                          "Farben:",
                          "Grün:     Phasendifferenz  > Null",
                          "Schwarz: │Phasendifferenz│ < 0.1",
                          "",
                          "Ausgabe modula 2π bei einem",
                          "Ausgabeintervall  -π < 0 <= π",
                          "und linearer Farbabstufung"};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(textRow(g, 17 + k), legend[k]) << 17 + k;
  // The answer was no number; it is ignored and the image ends normally.
  EXPECT_EQ(textRow(g, 29), "Bildschirm löscht nach <ENTER>? abc");

  // The cached phase raster served without any per-ray field and stays as it was.
  EXPECT_FALSE(dir.has("xkoord_.dat"));
  // Drawing reduces the phases just for the colour; the stored raster keeps values such as 6.4.
  EXPECT_EQ(fileBytes(dir.file("phraster.dat")), phrasterBefore);
  EXPECT_FALSE(session->machine.files().isOpen(session->state.run.parametFile));
}

// Phases of any size are brought down as the steps of 2 pi bring them; a value that no
// step moves any more stays black, and the picture is still drawn to its end.
TEST(PhaseImage, ModuloImageDrawsPhasesOfAnySize) {
  ScratchDirectory dir;
  // Floats between 2^24 and 2^25 lie 2 apart, so a step of 2 pi moves a phase by 6 there. The
  // expected colours follow from these rounded steps, and an exact remainder need not give the
  // same ones.
  writePhaseRun(dir, {{{1, 1}, -18854516.0f},
                      {{2, 1}, 3e7f},
                      {{3, 1}, 16777218.0f},
                      {{4, 1}, 5e6f},
                      {{5, 1}, 1e9f},
                      {{kN, kN}, -18854516.0f}});
  auto session = test::runOperation(kToThePrompt + "key enter\n", {dir.path(), ""},
                                    phaseImage(MapKind::PhaseModulo));
  ASSERT_EQ(session->result.status, 0) << session->result.message;
  const GraphicsScreen& g = session->machine.graphics();
  // -18854516 ends at 2.5606, which is 5.7 class widths above 0 and so colour 8 + 5 = 13. Near 1e9
  // floats lie 64 apart, so taking off 6.28 rounds back to the same value; such a phase gets
  // colour 0 instead of being stepped for ever.
  const int expected[] = {13, 11, 11, 12, 0};
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(cellColour(g, kN, i, 1), expected[i - 1]) << i;
  EXPECT_EQ(cellColour(g, kN, kN, kN), 13);
  // On the screen -18854516 (2.5606055 after the steps) is green 54 of 63, 219 of 255.
  const RgbImage picture = renderGraphics(g);
  // The offset of the first pixel of cell (1, 1), at column 351 and row 400: rows lie one after
  // another with three bytes for each pixel, in the order red, green, blue.
  const size_t at = (static_cast<size_t>(200 + 2 * kN - 2) * picture.width + 351) * 3;
  EXPECT_EQ(picture.rgb[at], 0);
  EXPECT_EQ(picture.rgb[at + 1], 219);
  EXPECT_EQ(picture.rgb[at + 2], 0);
}

TEST(PhaseImage, TotalImageInClassesOfWidthFour) {
  ScratchDirectory dir;
  // The values stand on both sides of the limits: 27 is in the last class before 7 * 4 = 28 and 30
  // is beyond it, while 0.05 is below the inner limit of 0.1.
  writePhaseRun(dir, {{{1, 1}, 5.0f},
                      {{2, 1}, -5.0f},
                      {{3, 1}, 30.0f},
                      {{4, 1}, -30.0f},
                      {{5, 1}, 0.05f},
                      {{6, 1}, 2.0f},
                      {{7, 1}, -2.0f},
                      {{8, 1}, 27.0f}});
  auto session = test::runOperation(kToThePrompt + "key enter\n", {dir.path(), ""},
                                    phaseImage(MapKind::PhaseTotal));
  ASSERT_EQ(session->result.status, 0) << session->result.message;
  const GraphicsScreen& g = session->machine.graphics();
  // Green counts up from 8 and blue down from 7 in steps of 4: 2 gives 8, 5 gives 9, 27 gives 14,
  // -2 gives 7 and -5 gives 6. Beyond 28 on either side no class is left and the cell is black.
  const int expected[] = {9, 6, 0, 0, 0, 8, 7, 14};
  for (int i = 1; i <= 8; ++i) EXPECT_EQ(cellColour(g, kN, i, 1), expected[i - 1]) << i;
  const char* legend[] = {"",
                          "Farben:",
                          "Grün: Phasendifferenz größer Null",
                          "Blau: Phasendifferenz kleiner Null",
                          "",
                          "Farbgrenzen bei",
                          "+/-0.1 ; +/-4 ; +/-8 ; +/-12 ; +/-16 usw."};
  for (int k = 0; k < 7; ++k) EXPECT_EQ(textRow(g, 17 + k), legend[k]) << 17 + k;
}

// Rays on the receiver of half edge 120 (cell width 2.4): x, y, delta.
struct Ray {
  float x, y, delta;
};

void writeRayRun(const ScratchDirectory& dir, const std::vector<Ray>& rays) {
  FieldWriter writer(dir.path());
  StoredRun run;
  // The ray count in paramet.dat has to agree with the length of the three fields below, or the
  // run is refused as damaged.
  run.totalRays = static_cast<int32_t>(rays.size());
  writer.paramet(run);
  std::vector<float> xs, ys, deltas;
  // The three fields run in parallel: the element at the same place in each belongs to the same
  // ray, and the order of the rays decides which one a shared cell shows.
  for (const Ray& r : rays) {
    xs.push_back(r.x);
    ys.push_back(r.y);
    deltas.push_back(r.delta);
  }
  writer.perRay("xkoord_.dat", xs);
  writer.perRay("ykoord_.dat", ys);
  writer.perRay("delta__.dat", deltas);
}

TEST(PhaseImage, BuildsThePhaseRasterFromTheRaysOnce) {
  ScratchDirectory dir;
  // A cell is 240 / 101 = 2.376 wide. For x = 0, 120 / 2.376 = 50.5 gives column 51; for x = -1.3,
  // 118.7 / 2.376 = 49.95 gives column 50; for y = 119.9, 239.9 / 2.376 = 100.96 gives row 101.
  writeRayRun(dir, {{0.0f, 0.0f, 1.0f},       // cell (51, 51)
                    {0.5f, 0.3f, -5.0f},      // the same cell, later: shown
                    {120.0f, 0.0f, 5.0f},     // on the edge |x| = a: ignored
                    {0.0f, -120.0f, 5.0f},    // on the edge |y| = a: ignored
                    {-119.9f, 119.9f, 5.0f},  // cell (1, 101)
                    {-1.3f, 0.0f, 9.0f}});    // cell (50, 51)
  auto session = test::runOperation(kToThePrompt + "key enter\n", {dir.path(), ""},
                                    phaseImage(MapKind::PhaseTotal));
  ASSERT_EQ(session->result.status, 0) << session->result.message;
  ASSERT_TRUE(dir.has("phraster.dat"));
  const auto cells = readRaster(dir.path(), "phraster.dat", kN);
  std::map<std::pair<int, int>, float> nonZero;
  for (int i = 1; i <= kN; ++i) {
    for (int j = 1; j <= kN; ++j) {
      // Collecting the cells that are not 0 also catches a ray that landed in a wrong place, which
      // a look at the expected cells alone would miss.
      if (cells[i][j] != 0) nonZero[{i, j}] = cells[i][j];
    }
  }
  const std::map<std::pair<int, int>, float> expected = {
      {{51, 51}, -5.0f}, {{1, 101}, 5.0f}, {{50, 51}, 9.0f}};
  EXPECT_EQ(nonZero, expected);
  const GraphicsScreen& g = session->machine.graphics();
  EXPECT_EQ(cellColour(g, kN, 51, 51), 6);
  EXPECT_EQ(cellColour(g, kN, 1, 101), 9);
  EXPECT_EQ(cellColour(g, kN, 50, 51), 10);
  // The ray at x = 120 would have landed in this last column if the edge counted as inside.
  EXPECT_EQ(cellColour(g, kN, 101, 51), 0);
  // The building line was cleared with the summary.
  for (int row = 1; row <= 30; ++row) {
    EXPECT_EQ(textRow(g, row).find("P h a s e n r a s t e r"), std::string::npos) << row;
  }
  EXPECT_EQ(session->machine.files().isOpen(1), false);

  // A second image uses the cached raster even without the per-ray fields.
  const std::string phraster = fileBytes(dir.file("phraster.dat"));
  // Without these fields the raster could not be built again, so the second image has to come from
  // the stored one.
  for (const char* name : {"xkoord_.dat", "ykoord_.dat", "delta__.dat"}) {
    std::filesystem::remove(dir.file(name));
  }
  auto again = test::runOperation(kToThePrompt + "key enter\n", {dir.path(), ""},
                                  phaseImage(MapKind::PhaseModulo));
  ASSERT_EQ(again->result.status, 0) << again->result.message;
  EXPECT_EQ(fileBytes(dir.file("phraster.dat")), phraster);
  // The raster holds the full phase 5, so the other kind of image can use it too: here 5 - 2 pi =
  // -1.28 is drawn in a blue class, while the total image showed green.
  EXPECT_EQ(cellColour(again->machine.graphics(), kN, 1, 101), moduloPhaseColour(5.0f));
}

TEST(PhaseImage, EscWhileDrawingReturnsAtOnce) {
  ScratchDirectory dir;
  // The two cells are the first and the last in drawing order, so they show that the drawing began
  // and did not finish.
  writePhaseRun(dir, {{{1, 1}, 5.0f}, {{kN, kN}, 5.0f}});
  bool returned = false;
  auto session = test::runOperation(kLeaveSelector + "key esc\n", {dir.path(), ""},
                                    [&](Machine& m, test::RunParts& s) {
                                      showPhaseImage(m, s.run, MapKind::PhaseTotal);
                                      returned = true;
                                    });
  ASSERT_EQ(session->result.status, 0) << session->result.message;
  EXPECT_TRUE(returned);
  // No key is left in the script after Esc, so a prompt waiting for Enter would run out of script.
  EXPECT_FALSE(session->result.scriptRanOut);
  const GraphicsScreen& g = session->machine.graphics();
  EXPECT_EQ(cellColour(g, kN, 1, 1), 9);
  EXPECT_EQ(cellColour(g, kN, kN, kN), 0);
  // Esc leaves this image without the prompt in row 29, unlike the intensity image.
  EXPECT_EQ(textRow(g, 29), "");
  EXPECT_FALSE(session->machine.files().isOpen(session->state.run.parametFile));
}

struct MissingCase {
  const char* name;
  std::vector<const char*> present;
  std::vector<std::string> lines;
};

TEST(PhaseImage, MissingFieldsEndTheProgramAfterAKey) {
  // A per-ray field is reported as missing just when phraster.dat is absent too, because either is
  // enough for the phases. paramet.dat is needed in any case and is reported last. With nothing
  // present there are four lines, one for each field.
  const MissingCase cases[] = {
      {"no xkoord",
       {"paramet.dat", "ykoord_.dat", "delta__.dat"},
       {"Fehlende Datenfelder xkoord.dat und phraster.dat"}},
      {"no delta",
       {"paramet.dat", "xkoord_.dat", "ykoord_.dat"},
       {"Fehlende Datenfelder delta.dat und phraster.dat"}},
      {"only the per-ray fields",
       {"xkoord_.dat", "ykoord_.dat", "delta__.dat"},
       {"Fehlendes Datenfeld paramet.dat"}},
      {"only phraster", {"phraster.dat"}, {"Fehlendes Datenfeld paramet.dat"}},
      {"nothing",
       {},
       {"Fehlende Datenfelder xkoord.dat und phraster.dat",
        "Fehlende Datenfelder ykoord.dat und phraster.dat",
        "Fehlende Datenfelder delta.dat und phraster.dat", "Fehlendes Datenfeld paramet.dat"}},
  };
  for (const MissingCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A complete run is written here first, and each case then copies the fields it names into its
    // own directory.
    ScratchDirectory full;
    writeRayRun(full, {{0.0f, 0.0f, 1.0f}});
    {
      FieldWriter(full.path()).raster("phraster.dat", kN, [](int, int) { return 0.0f; });
    }
    ScratchDirectory dir;
    for (const char* name : c.present) std::filesystem::copy_file(full.file(name), dir.file(name));
    bool ended = false;
    auto session = test::runOperation(kLeaveSelector + "expect bitte eine Taste\ntype x\n",
                                      {dir.path(), ""}, [&](Machine& m, test::RunParts& s) {
                                        try {
                                          showPhaseImage(m, s.run, MapKind::PhaseModulo);
                                        } catch (const ProgramExit&) {
                                          ended = true;
                                          // The exception is noted and passed on, so the run still
                                          // ends the way a program exit does.
                                          throw;
                                        }
                                      });
    ASSERT_EQ(session->result.status, 0) << session->result.message;
    EXPECT_TRUE(ended);
    EXPECT_EQ(session->backend.bells().size(), 1u);
    std::vector<std::string> expected = c.lines;
    // These four rows follow the messages, so their place on the screen depends on how many fields
    // are missing.
    for (const char* line :
         {"", "P r o g r a m m a b b r u c h !", "", "bitte eine Taste drücken!"}) {
      expected.emplace_back(line);
    }
    const GraphicsScreen& g = session->machine.graphics();
    for (size_t k = 0; k < expected.size(); ++k) {
      EXPECT_EQ(textRow(g, static_cast<int>(k) + 1), expected[k]) << "row " << k + 1;
    }
    // The searched name is a std::string, so the text is compared; two plain char pointers would
    // be compared by address.
    const bool hadPhaseRaster = std::find(c.present.begin(), c.present.end(),
                                          std::string("phraster.dat")) != c.present.end();
    // A program that ends here must not leave a newly made phraster.dat behind, and one that was
    // there before stays.
    EXPECT_EQ(dir.has("phraster.dat"), hadPhaseRaster);
  }
}

// Element N + 7 is the raster size, N + 4 the ray count; the per-ray fields of six rays hold
// 4 bytes each and two more.
TEST(PhaseImage, ADamagedParametBuildsNothing) {
  // The element numbers are written as 1 + 4 and 1 + 7 because this run has one ring. The huge
  // counts would wrap in 32 bits: 4 * 2^30 bytes come out as 0, which would seem to fit a file of
  // any length. Seven rays need 28 bytes and the fields have 26, six need 24 and get 23. In the
  // last case the fields are long enough, so just the limit kRayCapacity can refuse the count.
  const struct {
    const char* what;
    int32_t element;
    int32_t value;
    int64_t ykoordBytes;
  } cases[] = {
      {"raster size 140", 1 + 7, 140, 26},
      {"2^30 rays", 1 + 4, 1 << 30, 26},
      {"2^31 - 1 rays", 1 + 4, 2147483647, 26},
      {"no ray", 1 + 4, 0, 26},
      {"a negative count", 1 + 4, -6, 26},
      {"seven rays", 1 + 4, 7, 26},
      {"six rays, ykoord_.dat a byte short", 1 + 4, 6, 23},
      {"more rays than a grid can have", 1 + 4, kRayCapacity + 1, 4 * (kRayCapacity + 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDirectory dir;
    // All six rays are alike and valid, so what is refused is the changed element or length and
    // not a ray.
    writeRayRun(dir, std::vector<Ray>(6, Ray{0.0f, 0.0f, 1.0f}));
    { FieldWriter(dir.path()).overwriteLong("paramet.dat", c.element, c.value); }
    // The per-ray fields as long as the count needs: only ykoord_.dat may be shorter.
    if (c.ykoordBytes > 26) {
      for (const char* name : {"xkoord_.dat", "delta__.dat"}) {
        std::filesystem::resize_file(dir.file(name), c.ykoordBytes);
      }
    }
    // Cuts the field to 23 bytes, lengthens it for the largest count, or leaves it at its 26
    // bytes.
    std::filesystem::resize_file(dir.file("ykoord_.dat"), c.ykoordBytes);
    auto session = test::runOperation(kLeaveSelector + "expect passt nicht\ntype x\n",
                                      {dir.path(), ""}, phaseImage(MapKind::PhaseTotal));
    ASSERT_EQ(session->result.status, 0) << session->result.message;
    EXPECT_EQ(textRow(session->machine.graphics(), 1),
              "Datenverzeichnis beschädigt: paramet.dat passt nicht zu einem Rechenlauf");
    // The check has to come before the raster is created, or a useless phraster.dat would be taken
    // as the stored one by the next image.
    EXPECT_FALSE(dir.has("phraster.dat"));
  }
  // Fields exactly as long as their six rays need are complete.
  ScratchDirectory dir;
  writeRayRun(dir, std::vector<Ray>(6, Ray{0.0f, 0.0f, 1.0f}));
  // 6 * 4 = 24 bytes, without the two spare ones: the shortest length that is still accepted, one
  // byte more than in the refused case above.
  std::filesystem::resize_file(dir.file("ykoord_.dat"), 24);
  auto session = test::runOperation(kToThePrompt + "key enter\n", {dir.path(), ""},
                                    phaseImage(MapKind::PhaseTotal));
  ASSERT_EQ(session->result.status, 0) << session->result.message;
  // The rays at (0, 0) with phase 1 fall into the middle cell, and 1 lies between 0.1 and 4, the
  // first green class.
  EXPECT_EQ(cellColour(session->machine.graphics(), kN, 51, 51), 8);
}

}  // namespace
}  // namespace pk
