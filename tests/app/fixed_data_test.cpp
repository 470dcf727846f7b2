/*
 * Reads the built-in data set through its menu entry and compares it with one put together here
 * from the values a user would type. The conversions from typed to stored values are repeated in
 * the test, because the comparison is meant to hold bit for bit. A second test enters another
 * system first, to show that nothing of it survives the reading.
 */
#include <gtest/gtest.h>

#include "app/key_script.h"
#include "operations/optics_operations.h"
#include "tests/support/optics_test_support.h"

namespace pk {
namespace {

using test::answers;
using test::expectSameDataSet;

// The fixed surfaces as a user would type them: sa, radius, index, free diameter.
struct TypedSurface {
  double sa, radius, bz, diameter;
};
constexpr TypedSurface kTyped[9] = {
    {10, 80.79, 1.0, 20.2},        {3.96, 27.235, 1.65221, 19.8},   {29.297, 68.58, 1.0, 30.4},
    {2.87, 24.025, 1.52928, 30.8}, {11.08, -51.725, 1.51859, 31.2}, {156.9, 26.955, 1.0, 13.8},
    {1.4, 6.925, 1.58564, 12.6},   {6.9, -11.62, 1.435, 12.6},      {1.4, 123.66, 1.52928, 19.8},
};

// The 9 typed surfaces are followed by 9 system surfaces, which gives the count of 18 and puts the
// Savart surface at 9 + 3 = 12.
OpticsDataSet expectedFixedData() {
  OpticsDataSet o;
  o.dataSetName = "Festdaten";
  o.surfaceCount = 18;
  o.systemNumber = 888888;
  o.wavelength = 0.0006328;
  o.savartSurface = 12;
  o.focusLastSurface = 5;
  o.ordinaryIndex = 1.54295;
  o.extraordinaryIndex = 1.55202;
  o.receiverHalfEdge = 120;
  o.sa = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100, 5, 20, 2, 20, 5, 20, 5, 100};
  o.r.assign(19, 0.0);
  // Index 0 is unused, so 18 surfaces need 19 entries. The system surfaces have 120 * 120 = 14400,
  // and the last one half of that.
  o.fh.assign(19, 14400.0);
  o.fh[0] = 0;
  o.fh[18] = 7200;
  o.bz = {0,   0,   0,   0,   0,   0,          0, 0, 0, 0, 1.0, 1.6, 1.0, (1.54295 + 1.55202) / 2,
          1.0, 1.6, 1.0, 1.6, 1.0, 1.000000001};
  o.dezentr.assign(19, {});
  // Radii are stored as curvatures and diameters as squared half diameters: 20.2 becomes 10.1 *
  // 10.1, about 102.01.
  for (int i = 1; i <= 9; ++i) {
    const TypedSurface& s = kTyped[i - 1];
    o.sa[i] = s.sa;
    o.r[i] = 1.0 / s.radius;
    o.bz[i] = s.bz;
    o.fh[i] = (s.diameter / 2) * (s.diameter / 2);
  }
  return o;
}

TEST(FixedData, MenuEntryGivesTheBuiltInDataSetBitForBit) {
  test::ScratchDirectory dir;
  auto session = runScript("alt+d\ntype f\nexpect o.k.\nscreen ok\nwait 1\n", test::optionsIn(dir));
  ASSERT_EQ(session->result.status, 0) << session->result.message;
  expectSameDataSet(session->state.optics, expectedFixedData());
  // The 0.5 s box has gone again: the main screen shows the new name.
  EXPECT_EQ(test::screenText(session->machine.text(), 68, 1, 9), "Festdaten");
}

TEST(FixedData, ReplacesAnEnteredSystemCompletelyAndIsTheSameEachTime) {
  const std::string enterOneSurface =
      "alt+b\ntype n\n" + answers({"1", "Eigen", "42", "1", "5", "u", "0", "0", "1.5", "10"});
  auto session = runScript(enterOneSurface + "alt+d\ntype f\nwait 1\nalt+d\ntype f\nwait 1\n");
  ASSERT_EQ(session->result.status, 0) << session->result.message;
  expectSameDataSet(session->state.optics, expectedFixedData());
}

}  // namespace
}  // namespace pk
