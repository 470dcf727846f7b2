#include <gtest/gtest.h>

#include "app/key_script.h"
#include "base/angles.h"
#include "operations/optics_operations.h"
#include "tests/support/optics_test_support.h"

namespace pk {
namespace {

using test::answers;
using test::screenText;

void resetAndEnter(Machine& machine, ProgramState& state) {
  resetAll(state);
  enterDataSet(machine, state.optics);
}

TEST(EntryDialog, EmptyFirstAnswerLeavesNoDataSet) {
  auto session = runScript("alt+b\ntype n\nkey enter\nscreen after\n");
  ASSERT_EQ(session->result.status, 0) << session->result.message;
  EXPECT_EQ(session->state.optics.dataSetName, "keiner");
  EXPECT_EQ(session->state.optics.surfaceCount, 0);
  const TextScreen& screen = session->snapshots.at("after").text;
  EXPECT_EQ(screenText(screen, 68, 1, 13), "keiner       ");
  EXPECT_EQ(screen.attrAt(68, 1), 0x4F);
}

TEST(EntryDialog, RejectedAnswersAreAskedAgainAndAcceptedOnesStored) {
  // Every question gets its rejected answers first; if one of them were taken, all later
  // answers would land in the wrong question.
  std::string script;
  // Surfaces: .5 rounds to the even 0 and is asked again (a third character, as in 2,5,
  // would clear the two-cell field); then k = 2.
  script += answers({"0", "-3", "x", ".5", "2"});
  script += answers({"", "Probe-11.ab"});                  // name: 11 characters
  script += answers({"0", "abc", "1e10", "123456789"});    // system number
  script += answers({"3", "2"});                           // focusing objective: above k
  script += answers({"0", "12.5", "-4"});                  // vertex distances
  script += answers({"U", "0", "u", "-25"});               // radii
  script += answers({"5.1", "0", "0", "360", "0", "-1"});  // surface 1: rejected pairs
  script += answers({"5", "0", "-2", "359,5"});            // the accepted pairs
  script += answers({"0.99", "1", "1,6"});                 // refractive indices
  script += answers({"0", "-5", "30", "20"});              // free diameters
  script += "screen end\n";
  auto session = runScript(script, {}, resetAndEnter);
  ASSERT_EQ(session->result.status, 0) << session->result.message;
  const OpticsDataSet& o = session->state.optics;
  EXPECT_EQ(o.surfaceCount, 11);
  EXPECT_EQ(o.savartSurface, 5);
  EXPECT_EQ(o.dataSetName, "Probe-11.ab");
  EXPECT_EQ(o.systemNumber, 123456789);
  EXPECT_EQ(o.focusLastSurface, 2);
  EXPECT_EQ(o.sa[1], 12.5);
  EXPECT_EQ(o.sa[2], -4);
  EXPECT_EQ(o.r[1], 0);
  EXPECT_EQ(o.r[2], 1 / -25.0);
  EXPECT_EQ(o.r[2], -0.04);
  EXPECT_EQ(o.dezentr[1].tilt, 5 * kDegree);
  EXPECT_EQ(o.dezentr[1].azimuth, 0);
  EXPECT_EQ(o.dezentr[2].tilt, -2 * kDegree);
  EXPECT_EQ(o.dezentr[2].azimuth, 359.5 * kDegree);
  EXPECT_EQ(o.bz[1], 1);
  EXPECT_EQ(o.bz[2], 1.6);
  EXPECT_EQ(o.fh[1], 225);
  EXPECT_EQ(o.fh[2], 100);
  EXPECT_EQ(o.wavelength, 0.0006328);
  EXPECT_EQ(o.ordinaryIndex, 1.54295);
  EXPECT_EQ(o.extraordinaryIndex, 1.55202);
  EXPECT_EQ(o.receiverHalfEdge, 120);
  // The system surfaces behind the user surfaces.
  const double sa[9] = {100, 5, 20, 2, 20, 5, 20, 5, 100};
  const double bz[10] = {1.0, 1.6, 1.0,        (1.54295 + 1.55202) / 2, 1.0, 1.6, 1.0,
                         1.6, 1.0, 1.000000001};
  for (int s = 0; s < 9; ++s) {
    EXPECT_EQ(o.sa[3 + s], sa[s]) << s;
    EXPECT_EQ(o.r[3 + s], 0) << s;
    EXPECT_EQ(o.fh[3 + s], s < 8 ? 14400 : 7200) << s;
    EXPECT_EQ(o.dezentr[3 + s].tilt, 0) << s;
    EXPECT_EQ(o.dezentr[3 + s].azimuth, 0) << s;
  }
  for (int s = 0; s < 10; ++s) EXPECT_EQ(o.bz[3 + s], bz[s]) << s;
  EXPECT_EQ(o.bz.size(), 13u);
  // The name stands in the title row's name field from column 68.
  const TextScreen& screen = session->snapshots.at("end").text;
  EXPECT_EQ(screenText(screen, 68, 1, 11), "Probe-11.ab");
  EXPECT_EQ(screen.attrAt(78, 1), 0x4F);
}

TEST(EntryDialog, AnswersThatWouldStoreAValueThatIsNotFiniteAreAskedAgain) {
  // 1e999 is infinite, a radius of 1e-310 has an infinite curvature, a diameter of 1e-200
  // a squared half diameter of 0; a radius of 1e999 is a plane surface.
  std::string script = answers({"1", "Grenzen", "7", "0"});
  script += answers({"1e999", "-1e999", "10"});          // vertex distance
  script += answers({"1e-310", "1e999"});                // radius
  script += answers({"-1e999", "0", "-4", "0"});         // tilt and azimuth
  script += answers({"1e999", "1.5"});                   // refractive index
  script += answers({"1e999", "1e-200", "1e200", "8"});  // free diameter
  auto session = runScript(script, {}, resetAndEnter);
  ASSERT_EQ(session->result.status, 0) << session->result.message;
  const OpticsDataSet& o = session->state.optics;
  ASSERT_EQ(o.surfaceCount, 10);
  EXPECT_EQ(o.sa[1], 10);
  EXPECT_EQ(o.r[1], 0);
  EXPECT_EQ(o.dezentr[1].tilt, -4 * kDegree);
  EXPECT_EQ(o.bz[1], 1.5);
  EXPECT_EQ(o.fh[1], 16);
}

TEST(EntryDialog, PromptsNameTheSurface) {
  const std::string script =
      "screen count\n" + answers({"1"}) + "screen name\n" + answers({"A"}) + "screen number\n" +
      answers({"1"}) + "screen focus\n" + answers({"1"}) + "screen sa\n" + answers({"5"}) +
      "screen radius\n" + answers({"u"}) + "screen tilt\n" + answers({"0"}) + "screen azimuth\n" +
      answers({"0"}) + "screen index\n" + answers({"1"}) + "screen diameter\n" + answers({"1"});
  auto session = runScript(script, {}, resetAndEnter);
  ASSERT_EQ(session->result.status, 0) << session->result.message;
  const struct {
    const char* snapshot;
    const char* prompt;
  } cases[] = {
      {"count", "Anzahl der optischen Flächen (ohne Systemflächen, mit Fok.objektiv) :"},
      {"name", "Name des Datensatzes (max. 11 Zeichen) :"},
      {"number", "Systemnummer (max. 9 Zahlen) :"},
      {"focus", "Nummer der letzen Fläche des Fokusierobjektives:"},
      {"sa", "Scheitelabstand vor der Fläche [mm] 1:"},
      {"radius", "Krümmungradius der Fläche (u für unendlich) [mm] 1:"},
      {"tilt", "Dezentrierung (Kippung) der Fläche 1 [grad], (max.5°):"},
      {"azimuth", "Dezentrierung (Azimut) der Fläche 1 [grad], 0 <= Dez. < 360 :"},
      {"index", "Brechzahl vor der Fläche  1:"},
      {"diameter", "freier Durchmesser der Fläche 1:"},
  };
  for (const auto& c : cases) {
    const std::string row = cp437ToUtf8(session->snapshots.at(c.snapshot).text.rowText(11));
    EXPECT_NE(row.find(std::string(" ") + c.prompt + " "), std::string::npos)
        << c.snapshot << ": " << row;
  }
  EXPECT_EQ(session->state.optics.surfaceCount, 10);
  EXPECT_EQ(session->state.optics.savartSurface, 4);
}

}  // namespace
}  // namespace pk
