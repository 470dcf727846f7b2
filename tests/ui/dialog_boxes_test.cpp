// Message boxes, timed waits, the input box with its field editor, and the Enter prompt.
#include <gtest/gtest.h>

#include <cmath>

#include "base/cp437.h"
#include "platform/headless/script_run.h"
#include "ui/dialogs.h"

namespace pk {
namespace {

// Yellow on cyan for the box itself, dark grey on black for its shadow.
constexpr uint8_t kBox = 0x3E;
constexpr uint8_t kShadow = 0x08;

// A screen of a known pattern, so that what a box covers can be seen to come back.
void fillPattern(TextScreen& screen) {
  std::string pattern;
  // 2000 characters fill the 80 by 25 screen. A row takes 80 letters and 80 mod 26 is 2, so the
  // letters shift by two from one row to the next and a box that restores its rows one off is
  // noticed too.
  for (int i = 0; i < 2000; ++i) pattern += static_cast<char>('a' + i % 26);
  screen.writeText(1, 1, pattern, 0x17);
}

// Compares characters and colours only. The cursor and the depth of saved screens are not part of
// it, so the tests check those separately.
bool sameCells(const TextScreen& a, const TextScreen& b) {
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    for (int col = 1; col <= TextScreen::kColumns; ++col) {
      if (a.charAt(col, row) != b.charAt(col, row) || a.attrAt(col, row) != b.attrAt(col, row)) {
        return false;
      }
    }
  }
  return true;
}

// What one run of the input box leaves behind. The session owns the machine and the snapshots, so
// it has to live as long as a test looks at the screens.
struct InputOutcome {
  std::string text;
  TextScreen before;
  bool returned = false;
  std::unique_ptr<ScriptRun> session;
  size_t rejectTones() const {
    size_t n = 0;
    for (const RecordedTone& t : session->backend.tones()) {
      // The tone of a refused key lasts 0.3 ticks at 18.2 ticks a second, about 0.0165 s; the
      // tolerance only absorbs floating-point rounding.
      if (t.hertz == 2000 && std::abs(t.seconds - 0.3 / 18.2) < 1e-12) ++n;
    }
    return n;
  }
};

// Runs inputTextBox over the pattern screen. The returned flag is set only once the call comes
// back, which tells an empty answer from a run that never got that far. A failed script is
// reported here, but the outcome is still handed on.
InputOutcome inputBox(const std::string& script, const std::string& prompt, int16_t maxLength) {
  InputOutcome out;
  out.session = runOnHeadlessMachine(script, {}, [&](Machine& m) {
    fillPattern(m.text());
    out.before = m.text();
    out.text = inputTextBox(m, cp437(prompt), maxLength);
    out.returned = true;
  });
  EXPECT_EQ(out.session->result.status, 0) << out.session->result.message;
  return out;
}

// A box of 23 columns leaves (80 - 23) / 2 = 28.5 and goes down to 28, one of 25 leaves 27.5 and
// goes up to 28.
TEST(Dialogs, CentredColumnRoundsHalvesToEven) {
  const std::pair<int, int> cases[] = {{23, 28}, {25, 28}, {71, 4}, {27, 26}, {3, 38}, {80, 0}};
  for (const auto& [width, left] : cases) EXPECT_EQ(centredColumn(width), left) << width;
}

// The box is five columns wider than its text: 66 + 5 = 71, and (80 - 71) / 2 = 4.5 rounds to 4.
// The script takes its picture after one second, halfway through the two seconds the box stays up.
TEST(Dialogs, MessageBoxOfSixtySixCharactersStartsAtColumnFour) {
  const std::string text(66, 'x');
  double returnedAt = -1;
  TextScreen before;
  auto session = runOnHeadlessMachine("wait 1\nscreen box\n", {}, [&](Machine& m) {
    fillPattern(m.text());
    before = m.text();
    showMessageBox(m, text, 2.0f);
    returnedAt = m.elapsedSeconds();
  });
  ASSERT_EQ(session->result.status, 0) << session->result.message;
  EXPECT_NEAR(returnedAt, 2.0, 0.011);
  const TextScreen& s = session->snapshots["box"].text;
  EXPECT_EQ(s.charAt(4, 5), 0xC9);   // ╔
  EXPECT_EQ(s.charAt(74, 5), 0xBB);  // ╗ at 4 + 71 - 1
  EXPECT_EQ(s.charAt(4, 7), 0xC8);
  EXPECT_EQ(s.charAt(74, 7), 0xBC);
  EXPECT_EQ(s.charAt(4, 6), 0xBA);
  EXPECT_EQ(s.charAt(5, 6), ' ');
  // rowText is indexed from zero and charAt from one, so offset 5 is column 6, behind the border
  // and one blank.
  EXPECT_EQ(s.rowText(6).substr(5, 66), text);
  EXPECT_EQ(s.attrAt(6, 6), kBox);
  EXPECT_EQ(s.attrAt(3, 6), 0x17);
  // The shadow reaches two columns past the right border, 75 and 76, and column 77 keeps the
  // pattern.
  EXPECT_EQ(s.attrAt(75, 6), kShadow);
  EXPECT_EQ(s.attrAt(76, 8), kShadow);
  EXPECT_EQ(s.attrAt(77, 8), 0x17);
  EXPECT_EQ(s.savedDepth(), 1);
  const TextScreen& after = session->machine.text();
  EXPECT_TRUE(sameCells(after, before));
  EXPECT_EQ(after.savedDepth(), 0);
}

TEST(Dialogs, MessageBoxEndsEarlyOnEnterOrEscapeOnly) {
  struct Case {
    const char* script;
    double returnsAt;
  };
  // The expected times reckon 0.01 s for a key on top of the script's waits: 0.5 + 0.01 + 0.2 +
  // 0.01 = 0.72. Keys other than Enter and Escape leave the full three seconds running.
  const Case cases[] = {
      {"wait 0.5\ntype a\nwait 0.2\nkey enter\n", 0.72},
      {"wait 0.5\nkey esc\n", 0.51},
      {"wait 0.5\nkey f1 tab backspace\n", 3.0},
  };
  for (const Case& c : cases) {
    double returnedAt = -1;
    auto session = runOnHeadlessMachine(c.script, {}, [&](Machine& m) {
      showMessageBox(m, "Hinweis", 3.0f);
      returnedAt = m.elapsedSeconds();
    });
    EXPECT_NEAR(returnedAt, c.returnsAt, 0.011) << c.script;
  }
}

TEST(Dialogs, ZeroSecondsReturnsAfterOneKeyCheck) {
  double returnedAt = -1;
  auto session = runOnHeadlessMachine("", {}, [&](Machine& m) {
    waitKeyOrTimeout(m, 0.0f);
    returnedAt = m.elapsedSeconds();
  });
  EXPECT_NEAR(returnedAt, 0.01, 1e-9);  // one idle poll
}

TEST(Dialogs, InputBoxGeometryAndField) {
  // Prompt of 11 and 12 places: w = 28, left = 26; the field from column 40 for 13 cells.
  InputOutcome out = inputBox("type 3,14\nscreen typed\nkey enter\n", "Radius (mm)", 12);
  // The comma becomes a full stop only in the returned text; the screen below still shows 3,14 as
  // typed.
  EXPECT_EQ(out.text, "3.14");
  const TextScreen& s = out.session->snapshots["typed"].text;
  EXPECT_EQ(s.charAt(26, 10), 0xC9);
  EXPECT_EQ(s.charAt(53, 10), 0xBB);
  EXPECT_EQ(s.charAt(26, 12), 0xC8);
  EXPECT_EQ(s.rowText(11).substr(27, 11), "Radius (mm)");
  EXPECT_EQ(s.rowText(11).substr(39, 4), "3,14");
  EXPECT_EQ(s.attrAt(40, 11), 0x3E);  // yellow on cyan print colours
  EXPECT_EQ(s.attrAt(54, 11), kShadow);
  EXPECT_TRUE(s.cursorVisible());
  EXPECT_EQ(s.cursorRow(), 11);
  EXPECT_EQ(s.cursorCol(), 44);
  EXPECT_FALSE(out.session->machine.text().cursorVisible());
  EXPECT_TRUE(sameCells(out.session->machine.text(), out.before));
  EXPECT_EQ(out.session->machine.text().savedDepth(), 0);
  EXPECT_EQ(out.rejectTones(), 0u);
}

TEST(Dialogs, FieldTurnsTheFirstCommaIntoAFullStop) {
  const std::pair<const char*, const char*> cases[] = {{"3,14", "3.14"},
                                                       {"1,2,3", "1.2,3"},
                                                       {"1.5", "1.5"},
                                                       {"-0,5", "-0.5"},
                                                       {"Abc xyz", "Abc xyz"}};
  for (const auto& [typed, result] : cases) {
    InputOutcome out = inputBox(std::string("type ") + typed + "\nkey enter\n", "Wert", 12);
    EXPECT_EQ(out.text, result) << typed;
  }
  InputOutcome empty = inputBox("key enter\n", "Wert", 12);
  // Without this flag the empty text would also match a box that never returned.
  EXPECT_TRUE(empty.returned);
  EXPECT_EQ(empty.text, "");
}

TEST(Dialogs, ThirteenthCharacterEmptiesATwelveCharacterField) {
  InputOutcome twelve = inputBox("type abcdefghijkl\nkey enter\n", "Name", 12);
  EXPECT_EQ(twelve.text, "abcdefghijkl");
  EXPECT_EQ(twelve.rejectTones(), 0u);

  // The thirteenth character is not kept either: the field goes blank with one tone, and xy starts
  // again from its first cell.
  InputOutcome thirteen =
      inputBox("type abcdefghijklm\nscreen cleared\ntype xy\nkey enter\n", "Name", 12);
  EXPECT_EQ(thirteen.text, "xy");
  EXPECT_EQ(thirteen.rejectTones(), 1u);
  // w = 4 + 12 + 5 = 21, left = 30: the field from column 37, 13 cells.
  const TextScreen& s = thirteen.session->snapshots["cleared"].text;
  EXPECT_EQ(s.rowText(11).substr(36, 13), std::string(13, ' '));
  EXPECT_EQ(s.cursorCol(), 37);
}

TEST(Dialogs, RejectedKeysSoundTheToneAndLeaveTheFieldAlone) {
  InputOutcome out =
      inputBox("type 1\nkey backspace\ntype äÖß+\\:\nkey tab up f10\ntype 2\nscreen s\nkey enter\n",
               "Zahl", 8);
  EXPECT_EQ(out.text, "12");
  // One tone each for backspace, the six characters from ä to the colon, and tab, up and f10: 1 +
  // 6 + 3 = 10.
  EXPECT_EQ(out.rejectTones(), 10u);
  // w = 4 + 8 + 5 = 17, left = 32 (31.5 to even): the field from column 39.
  EXPECT_EQ(out.session->snapshots["s"].text.rowText(11).substr(38, 3), "12 ");
}

// Escape does not leave the input box. It blanks the field with one tone, and what is typed next
// is a new entry in the same box.
TEST(Dialogs, EscapeEmptiesTheFieldAndKeepsTheBox) {
  InputOutcome out =
      inputBox("type 12,5\nkey esc\nscreen escaped\ntype 7\nkey enter\n", "Wert", 12);
  EXPECT_EQ(out.text, "7");
  EXPECT_EQ(out.rejectTones(), 1u);
  const TextScreen& s = out.session->snapshots["escaped"].text;
  EXPECT_EQ(s.charAt(30, 10), 0xC9) << "the box stays";
  EXPECT_EQ(s.rowText(11).substr(36, 13), std::string(13, ' '));
  EXPECT_EQ(s.savedDepth(), 1);
}

// Called without the box, the editor blanks its six cells and hands Escape to its caller, which is
// left to decide whether to start over.
TEST(Dialogs, EditFieldReturnsEscapeItself) {
  std::string result;
  auto session = runOnHeadlessMachine("type ab\nkey esc\n", {}, [&](Machine& m) {
    result = editField(m, 5, 10, 6, kBlue, kWhite);
  });
  EXPECT_EQ(result, kEscape);
  EXPECT_EQ(session->machine.text().rowText(5).substr(9, 6), std::string(6, ' '));
  EXPECT_EQ(session->machine.text().attrAt(10, 5), 0x1F);
}

TEST(Dialogs, EnterPromptOnTheGraphicsScreen) {
  std::string line;
  auto session = runOnHeadlessMachine("type ok\nkey enter\n", {}, [&](Machine& m) {
    m.setGraphicsMode();
    line = waitForEnterPrompt(m, cp437("Weiter mit Enter"));
  });
  EXPECT_EQ(line, "ok");
  const GraphicsScreen& g = session->machine.graphics();
  // The prompt gains a question mark and a blank before the typed text: 16 + 2 + 2 = 20
  // characters. Enter then moves the text position on to row 30.
  EXPECT_EQ(g.textRowString(29).substr(0, 20), "Weiter mit Enter? ok");
  EXPECT_EQ(g.textRow(), 30);
}

}  // namespace
}  // namespace pk
