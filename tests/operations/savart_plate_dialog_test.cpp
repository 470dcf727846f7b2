/*
 * Types scripted answers into the dialog that decentres the Savart plate, then checks the screen
 * and the data set. The fixed data is loaded first; decentreSavartPlate then asks for tilt and
 * azimuth in degrees and stores both in radians in dezentr[12] and dezentr[13]. A screen line in
 * the script names a snapshot that is looked up after the run, so its place between the answers
 * decides which state of the box is compared.
 */
#include <gtest/gtest.h>

#include "base/angles.h"
#include "operations/optics_operations.h"
#include "tests/support/operation_state.h"
#include "tests/support/optics_test_support.h"

namespace pk {
namespace {

using test::answers;
using test::screenText;

void fixedDataThenPlate(Machine& machine, test::RunParts& state) {
  loadFixedData(machine, state.optics);
  decentreSavartPlate(machine, state.optics);
}

TEST(SavartPlateDialog, StoresTheTiltInBothPlateSurfacesAndShowsItAgain) {
  // 6 is too much tilt and 360 too much azimuth: both questions come again each time.
  const std::string script = "wait 1\nscreen first\nwait 2\n" + answers({"6", "10"}) +
                             answers({"0"}) + "screen typed\n" + answers({"360"}) +
                             answers({"3", "0"}) + "screen accepted\nkey enter\n" +
                             "screen again\nwait 3\n" + answers({"", ""});
  // Both calls share one session, so the second dialog starts from the 3 and 0 that the first one
  // stored; snapshot "again" shows them.
  auto session = test::runOperation(script, {}, [](Machine& m, test::RunParts& s) {
    fixedDataThenPlate(m, s);
    decentreSavartPlate(m, s.optics);
  });
  ASSERT_EQ(session->result.status, 0) << session->result.message;

  const TextScreen& first = session->snapshots.at("first").text;
  EXPECT_EQ(screenText(first, 6, 5, 31), "Dezentrierung der Savartplatte:");
  EXPECT_EQ(screenText(first, 6, 6, 15), "Dez.winkel =  0");
  EXPECT_EQ(screenText(first, 40, 6, 13), "Azimut =   0 ");
  EXPECT_EQ(first.attrAt(20, 6), 0x3E);
  // The corner codes ╔ and ╝ place the double frame at columns 4 to 75 and rows 4 to 7.
  EXPECT_EQ(first.charAt(4, 4), 0xC9);
  EXPECT_EQ(first.charAt(75, 7), 0xBC);

  // The box keeps showing the last typed texts.
  const TextScreen& typed = session->snapshots.at("typed").text;
  // Taken after the second tilt answer: the new 0 stands beside the 10 left from the refused first
  // round.
  EXPECT_EQ(screenText(typed, 19, 6, 3), " 0 ");
  EXPECT_EQ(screenText(typed, 50, 6, 4), " 10 ");
  EXPECT_EQ(screenText(session->snapshots.at("accepted").text, 50, 6, 3), " 0 ");

  const TextScreen& again = session->snapshots.at("again").text;
  EXPECT_EQ(screenText(again, 6, 6, 16), "Dez.winkel =  3 ");
  EXPECT_EQ(screenText(again, 40, 6, 13), "Azimut =   0 ");

  // The second call took the empty answers as 0.
  const OpticsDataSet& o = session->state.optics;
  for (int s : {12, 13}) {
    EXPECT_EQ(o.dezentr[s].tilt, 0) << s;
    EXPECT_EQ(o.dezentr[s].azimuth, 0) << s;
  }
  EXPECT_EQ(session->machine.text().savedDepth(), 0);
}

TEST(SavartPlateDialog, AcceptedValuesAreStoredInRadians) {
  // Values at the limits: 5 is still allowed, 359.9 lies just below the refused 360, and a
  // negative tilt keeps its sign.
  const struct {
    const char* tilt;
    const char* azimuth;
    double tiltDegrees;
    double azimuthDegrees;
  } cases[] = {{"3", "0", 3, 0}, {"5", "359.9", 5, 359.9}, {"-2", "180", -2, 180}};
  for (const auto& c : cases) {
    auto session =
        test::runOperation("wait 3\n" + answers({c.tilt, c.azimuth}), {}, fixedDataThenPlate);
    ASSERT_EQ(session->result.status, 0) << session->result.message;
    const OpticsDataSet& o = session->state.optics;
    for (int s : {12, 13}) {
      // Compared without tolerance, so the stored value has to equal the product of degrees and
      // kDegree exactly.
      EXPECT_EQ(o.dezentr[s].tilt, c.tiltDegrees * kDegree) << c.tilt;
      EXPECT_EQ(o.dezentr[s].azimuth, c.azimuthDegrees * kDegree) << c.azimuth;
    }
    // The neighbours of the two plate surfaces must stay untouched.
    EXPECT_EQ(o.dezentr[11].tilt, 0);
    EXPECT_EQ(o.dezentr[14].tilt, 0);
  }
}

TEST(SavartPlateDialog, AsksForTiltAndAzimuthOfThePlate) {
  auto session = test::runOperation(
      "wait 3\nscreen tilt\n" + answers({"1"}) + "screen azimuth\n" + answers({"2"}), {},
      fixedDataThenPlate);
  ASSERT_EQ(session->result.status, 0) << session->result.message;
  const struct {
    const char* snapshot;
    const char* prompt;
  } cases[] = {
      {"tilt", " Dezentrierung (Kippung) der Savartplatte [grad], (max.5°): "},
      {"azimuth", " Dezentrierung (Azimut) der Savartplatte [grad], 0° <= Dez. < 360° : "},
  };
  for (const auto& c : cases) {
    // The row holds CP437 bytes; as UTF-8 it can be searched for the ° in the prompts.
    const std::string row = cp437ToUtf8(session->snapshots.at(c.snapshot).text.rowText(11));
    EXPECT_NE(row.find(c.prompt), std::string::npos) << c.snapshot << ": " << row;
  }
}

TEST(SavartPlateDialog, ATypedValueClearsTheWholeOldValue) {
  auto session = test::runOperation(
      "wait 3\n" + answers({"1"}) + "screen tilt\n" + answers({"2"}) + "screen both\n", {},
      [](Machine& m, test::RunParts& s) {
        loadFixedData(m, s.optics);
        // Many decimals make the old texts long, so a short new value would leave digits behind
        // unless the whole field is blanked.
        s.optics.dezentr[12].tilt = -2.123456789 * kDegree;
        s.optics.dezentr[12].azimuth = 123.456789012 * kDegree;
        decentreSavartPlate(m, s.optics);
      });
  ASSERT_EQ(session->result.status, 0) << session->result.message;
  const TextScreen& tilt = session->snapshots.at("tilt").text;
  // Columns 19 to 39, right up to the A of "Azimut" at 40.
  EXPECT_EQ(screenText(tilt, 19, 6, 21), " 1" + std::string(19, ' '));
  EXPECT_EQ(screenText(tilt, 40, 6, 24), "Azimut =   123.456789012");
  const TextScreen& both = session->snapshots.at("both").text;
  // Columns 50 to 74; the frame follows at 75.
  EXPECT_EQ(screenText(both, 50, 6, 25), " 2" + std::string(23, ' '));
  EXPECT_EQ(both.charAt(75, 6), 0xBA);  // the frame stays
}

}  // namespace
}  // namespace pk
