/*
 * Plays scripted key presses into the dialogs that show an optics data set group by group, and
 * checks the screens drawn and the data left behind. A script goes to runOperation together with a
 * body that first fills the data set and then starts the review. Its screen commands store named
 * snapshots, since each box has disappeared by the time the expectations run. Tests of changed
 * data take a second session that only loads the fixed data, apply the expected edits to its
 * result and compare the two sets.
 */
#include <gtest/gtest.h>

#include "base/angles.h"
#include "operations/optics_operations.h"
#include "tests/support/operation_state.h"
#include "tests/support/optics_test_support.h"

namespace pk {
namespace {

using test::answers;
using test::expectSameDataSet;
using test::screenText;

// Has the machine and state parameters of a session body, so it can be passed to runOperation by
// itself to get the untouched reference data.
void loadFixedDataBody(Machine& machine, test::RunParts& state) {
  loadFixedData(machine, state.optics);
}

// Loads before reviewing, because the review works on the data set already in the state. Mode 0
// only shows the boxes; mode 1 also offers a change after each group.
void fixedDataThenReview(Machine& machine, test::RunParts& state, int16_t mode) {
  loadFixedDataBody(machine, state);
  reviewDataSet(machine, state.optics, mode);
}

void reviewFixedData(Machine& machine, test::RunParts& state) {
  fixedDataThenReview(machine, state, 0);
}

void changeFixedData(Machine& machine, test::RunParts& state) {
  fixedDataThenReview(machine, state, 1);
}

// Every character drawn inside a box's rectangle (frame included, shadow excluded) is
// yellow on cyan.
void expectBoxAttribute(const TextScreen& screen, int x, int width, int height) {
  // The box's top frame is on row 4, so height 12 covers rows 4 to 15. The assertion below is
  // fatal only for this helper: it stops at the first wrong cell and the calling test goes on.
  for (int row = 4; row < 4 + height; ++row) {
    for (int col = x; col < x + width; ++col) {
      // Blank cells are skipped, so only frame, title and value characters are checked for their
      // colour.
      if (screen.charAt(col, row) == ' ') continue;
      ASSERT_EQ(screen.attrAt(col, row), 0x3E) << col << "," << row;
    }
  }
}

TEST(ReviewDialog, ListsTheFixedDataAsTheUserSeesIt) {
  auto session = test::runOperation(
      "wait 1\nscreen sa\nkey enter\nscreen r\nkey enter\nscreen dezentr\n"
      "key enter\nscreen bz\nkey enter\nscreen fh\nkey enter\n",
      {}, reviewFixedData);
  // Checked before the snapshots are read, because at() throws for a name the script did not get
  // as far as storing.
  ASSERT_EQ(session->result.status, 0) << session->result.message;
  const TextScreen& sa = session->snapshots.at("sa").text;
  EXPECT_EQ(screenText(sa, 24, 5, 32), "Scheidelabstände vor der Fläche:");
  // The title takes row 5 and value i row 5 + i, which puts sa( 9 ) on row 14.
  EXPECT_EQ(screenText(sa, 24, 6, 13), "sa( 1 ) = 10 ");
  EXPECT_EQ(screenText(sa, 24, 14, 15), "sa( 9 ) = 1.4  ");
  expectBoxAttribute(sa, 22, 36, 12);  // k = 9: height 12, rows 4 to 15
  EXPECT_EQ(sa.charAt(22, 4), 0xC9);   // double frame
  EXPECT_EQ(sa.charAt(22, 15), 0xC8);

  const TextScreen& r = session->snapshots.at("r").text;
  EXPECT_EQ(screenText(r, 26, 5, 28), "Krümmungsradien der Flächen:");
  EXPECT_EQ(screenText(r, 26, 10, 17), "r( 5 ) = -51.725 ");
  // A positive value has a blank where a negative one has its minus sign, so the digits of 27.235
  // and -51.725 both start in column 36.
  EXPECT_EQ(screenText(r, 26, 7, 16), "r( 2 ) =  27.235");
  // The double nearest 80.79 is 80.790000000000006...: sixteen digits round it up.
  EXPECT_EQ(screenText(r, 26, 6, 28), "r( 1 ) =  80.79000000000001 ");
  // Column 35 of row 10 holds the minus sign of -51.725.
  EXPECT_EQ(r.attrAt(35, 10), 0x3E);

  const TextScreen& dez = session->snapshots.at("dezentr").text;
  EXPECT_EQ(screenText(dez, 6, 5, 16), "Dezentrierungen:");
  EXPECT_EQ(screenText(dez, 6, 6, 18), "Dez.winkel( 1 )= 0");
  EXPECT_EQ(screenText(dez, 40, 6, 15), "Azimut( 1 )=  0");

  const TextScreen& bz = session->snapshots.at("bz").text;
  EXPECT_EQ(screenText(bz, 27, 5, 27), "Brechzahlen vor der Fläche:");
  EXPECT_EQ(screenText(bz, 27, 7, 17), "bz( 2 ) = 1.65221");

  const TextScreen& fh = session->snapshots.at("fh").text;
  EXPECT_EQ(screenText(fh, 25, 5, 30), "Freie Durchmesser der Flächen:");
  EXPECT_EQ(screenText(fh, 25, 14, 16), "dmr( 9 ) = 19.8 ");
  EXPECT_EQ(fh.attrAt(37, 14), 0x3E);

  // Each box is removed again: the screen ends as it began.
  EXPECT_EQ(session->machine.text().savedDepth(), 0);
  EXPECT_EQ(screenText(session->machine.text(), 1, 10, 80), std::string(80, ' '));
}

TEST(ReviewDialog, EscapeOnTheSecondBoxEndsTheReviewUnchanged) {
  auto session = test::runOperation("wait 1\nkey enter\nscreen r\nkey esc\nscreen after\n", {},
                                    reviewFixedData);
  ASSERT_EQ(session->result.status, 0) << session->result.message;
  EXPECT_EQ(screenText(session->snapshots.at("r").text, 26, 5, 28), "Krümmungsradien der Flächen:");
  const TextScreen& after = session->snapshots.at("after").text;
  // With nine values the frame ends on row 15; row 16 adds the row beneath it.
  for (int row = 4; row <= 16; ++row)
    EXPECT_EQ(screenText(after, 1, row, 80), std::string(80, ' '));
  EXPECT_EQ(after.savedDepth(), 0);

  auto fixed = test::runOperation("wait 1\n", {}, loadFixedDataBody);
  expectSameDataSet(session->state.optics, fixed->state.optics);
}

TEST(ReviewDialog, ChangesOneValuePerGroup) {
  // sa: J, surface 2, 0 is asked again, 7.5 stored. r: n skips. dezentr: empty skips.
  // bz: j, surface 2, 0 asked again, 0.5 accepted. fh: j, surface 0 skips.
  const std::string script = "wait 1\nkey enter\n" + answers({"J", "2", "0", "7,5"}) +  //
                             "key enter\n" + answers({"n"}) +                           //
                             "key enter\n" + answers({""}) +                            //
                             "key enter\n" + answers({"j", "2", "0", "0.5"}) +          //
                             "key enter\n" + answers({"j", "0"});
  auto session = test::runOperation(script, {}, changeFixedData);
  ASSERT_EQ(session->result.status, 0) << session->result.message;
  // A separate load gives the reference, so the expected set differs from the fixed data only by
  // the assignments below.
  auto fixed = test::runOperation("wait 1\n", {}, loadFixedDataBody);
  OpticsDataSet expected = fixed->state.optics;
  // The script types 7,5 with a decimal comma, which is read as 7.5.
  expected.sa[2] = 7.5;
  expected.bz[2] = 0.5;
  expectSameDataSet(session->state.optics, expected);
}

TEST(ReviewDialog, ChangesReachSystemSurfacesAndSkipMissingOnes) {
  // sa: surface 19 does not exist. r: "u" makes surface 3 plane. dezentr: system surface 12
  // gets 2 degrees at azimuth 90 after a rejected pair. bz: surface n + 1 = 19. fh: 40 mm.
  const std::string script = "wait 6\n" + answers({"j", "19"}) +                          //
                             "key esc\n" + answers({"j", "3", "u"}) +                     //
                             "key enter\n" + answers({"j", "12", "6", "0", "2", "90"}) +  //
                             "key enter\n" + answers({"j", "19", "1.2"}) +                //
                             "key enter\n" + answers({"j", "1", "-1", "40"});
  auto session = test::runOperation(script, {}, changeFixedData);
  ASSERT_EQ(session->result.status, 0) << session->result.message;
  auto fixed = test::runOperation("wait 1\n", {}, loadFixedDataBody);
  OpticsDataSet expected = fixed->state.optics;
  // A plane surface, typed as u, is stored as radius 0.
  expected.r[3] = 0;
  // The tilt of 6 is over the limit of 5 degrees, but the azimuth is still asked for before the
  // pair is rejected. Both are then asked again, and 2 and 90 are stored.
  expected.dezentr[12].tilt = 2 * kDegree;
  expected.dezentr[12].azimuth = 90 * kDegree;
  expected.bz[19] = 1.2;
  // The dialog asks for a diameter but fh holds the square of half of it: 40 gives 20 * 20 = 400.
  // The -1 typed first is asked again.
  expected.fh[1] = 400;
  expectSameDataSet(session->state.optics, expected);
}

TEST(ReviewDialog, ChangePromptsNameTheSurface) {
  // Each screen command stands between the answer that brings up a prompt and the one that replies
  // to it. The value 1 is valid in all five groups, so no prompt is repeated.
  const std::string script =
      "wait 1\nkey enter\nscreen change\n" + answers({"j"}) + "screen surface\n" + answers({"4"}) +
      "screen sa\n" + answers({"1"}) + "key enter\n" + answers({"j", "4"}) + "screen r\n" +
      answers({"1"}) + "key enter\n" + answers({"j", "4"}) + "screen tilt\n" + answers({"1"}) +
      "screen azimuth\n" + answers({"1"}) + "key enter\n" + answers({"j", "4"}) + "screen bz\n" +
      answers({"1"}) + "key enter\n" + answers({"j", "4"}) + "screen fh\n" + answers({"1"});
  auto session = test::runOperation(script, {}, changeFixedData);
  ASSERT_EQ(session->result.status, 0) << session->result.message;
  const struct {
    const char* snapshot;
    const char* prompt;
  } cases[] = {
      {"change", "Änderung (J/N)"},
      {"surface", "Änderung an/vor welcher Fläche (Nr.)"},
      {"sa", "Abstand vor der Fläche  4:"},
      {"r", "Krümmungradius der Fläche (u für unendlich) [mm] 4:"},
      {"tilt", "Dezentrierung (Kippung) der Fläche 4 [grad], (max.5°):"},
      {"azimuth", "Dezentrierung (Azimut) der Fläche 4 [grad], 0 <= Dez. < 360 :"},
      {"bz", "Brechzahl vor der Fläche  4:"},
      {"fh", "freier Durchmesser der Fläche 4:"},
  };
  for (const auto& c : cases) {
    // The screen holds CP437 characters while the expected prompts are UTF-8, so the row is
    // converted before the search.
    const std::string row = cp437ToUtf8(session->snapshots.at(c.snapshot).text.rowText(11));
    // The blanks on both sides make the search fail if other characters touch the prompt.
    EXPECT_NE(row.find(std::string(" ") + c.prompt + " "), std::string::npos)
        << c.snapshot << ": " << row;
  }
}

// A data set of k user surfaces with sa(i) = i, so every row shows which surface it is.
void reviewManySurfaces(Machine& machine, test::RunParts& state, int k, int16_t mode) {
  OpticsDataSet& o = state.optics;
  // Nine system surfaces follow the k user surfaces: k = 20 gives 29.
  o.surfaceCount = static_cast<int16_t>(k + 9);
  o.savartSurface = static_cast<int16_t>(k + 3);
  o.receiverHalfEdge = 120;
  o.ordinaryIndex = 1.54295;
  o.extraordinaryIndex = 1.55202;
  // Needs surfaceCount set beforehand, and must come before the loop, which writes up to index k.
  resizeSurfaceArrays(o);
  for (int i = 1; i <= k; ++i) {
    o.sa[i] = i;
    o.bz[i] = 1;
    o.fh[i] = 1;
  }
  fillSystemSurfaces(o, k);
  reviewDataSet(machine, state.optics, mode);
}

TEST(ReviewDialog, MoreThanEighteenSurfacesArePagedWithinEachBox) {
  auto session = test::runOperation(
      "wait 1\nscreen page1\nkey enter\nscreen page2\nkey esc\nscreen after\n", {},
      [](Machine& m, test::RunParts& s) { reviewManySurfaces(m, s, 20, 0); });
  ASSERT_EQ(session->result.status, 0) << session->result.message;
  const TextScreen& page1 = session->snapshots.at("page1").text;
  EXPECT_EQ(screenText(page1, 24, 6, 11), "sa( 1 ) = 1");
  // The longer number moves the equals sign from column 32 to 33, where the value's leading blank
  // covers it; the digits still start in column 34.
  EXPECT_EQ(screenText(page1, 24, 23, 12), "sa( 18 )  18");  // the value starts at x + 11
  EXPECT_EQ(page1.charAt(22, 24), 0xC8);                     // 18 rows: the frame ends on row 24
  const TextScreen& page2 = session->snapshots.at("page2").text;
  EXPECT_EQ(screenText(page2, 24, 5, 32), "Scheidelabstände vor der Fläche:");
  // Rows start again on each page: surface 19 is on row 5 + (19 - 18) = 6.
  EXPECT_EQ(screenText(page2, 24, 6, 12), "sa( 19 )  19");
  EXPECT_EQ(screenText(page2, 24, 7, 12), "sa( 20 )  20");
  EXPECT_EQ(page2.charAt(22, 8), 0xC8);                      // two rows: height 5
  // Row 12 held sa( 7 ) on the first page.
  EXPECT_EQ(screenText(page2, 24, 12, 12), "            ");  // the first page is gone
  EXPECT_EQ(session->snapshots.at("after").text.savedDepth(), 0);
}

TEST(ReviewDialog, PagedChangeOffersTheChangeAfterTheLastPage) {
  // When changes are offered, Esc on the first page does not end the review: the second page
  // follows, and the change question comes after it. Each later group takes two Enter keys for its
  // two pages before its n.
  const std::string script =
      "key esc\n" + std::string("key enter\n") + answers({"j", "20", "3"}) +  // sa(20) = 3
      "key enter\nkey enter\n" + answers({"n"}) + "key enter\nkey enter\n" + answers({"n"}) +
      "key enter\nkey enter\n" + answers({"n"}) + "key enter\nkey enter\n" + answers({"n"});
  auto session = test::runOperation(
      script, {}, [](Machine& m, test::RunParts& s) { reviewManySurfaces(m, s, 20, 1); });
  ASSERT_EQ(session->result.status, 0) << session->result.message;
  EXPECT_EQ(session->state.optics.sa[20], 3);
  // The neighbour keeps its value: the number typed is the surface number, not the row on the
  // page, where surface 20 is second.
  EXPECT_EQ(session->state.optics.sa[19], 19);
}

}  // namespace
}  // namespace pk
