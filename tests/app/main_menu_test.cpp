// The pull-down menu engine with the program's main menu, as a pass of the main loop calls it,
// driven by key scripts on the headless machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>

#include "app/key_script.h"
#include "app/program.h"
#include "base/cp437.h"
#include "ui/main_screen.h"
#include "ui/menu_engine.h"

namespace pk {
namespace {

constexpr uint8_t kMenu = 0x70;
constexpr uint8_t kHot = 0x7F;
constexpr uint8_t kHighlight = 0x07;
constexpr uint8_t kHighlightHot = 0x0F;
constexpr uint8_t kShadow = 0x08;
constexpr uint8_t kDesktop = 0x7F;
const std::string kF10("\0\x44", 2);

struct MenuOutcome {
  int16_t menu = 0;
  int16_t item = 0;
  std::string key;
  bool returned = false;
  std::unique_ptr<ScriptSession> session;
  const TextScreen& screen(const std::string& name) { return session->snapshots[name].text; }
};

// One call of the engine with the main menu on the main screen, as a pass of the main loop
// makes it.
MenuOutcome mainMenu(const std::string& script, int16_t menu = 0, int16_t item = 0) {
  MenuOutcome out;
  out.session = runScript(script, {}, [&](Machine& m, ProgramState& s) {
    startUp(m, s);
    redrawMainScreen(m, s.optics.dataSetName);
    MenuState& ms = s.menu;
    ms.chosenMenu = menu;
    ms.chosenItem = item;
    runPullDownMenu(m, ms.altState, ms.mainMenuBar, ms.mainMenuItems, kF10, ms.chosenMenu,
                    ms.chosenItem, ms.chosenKey, 1);
    out.menu = ms.chosenMenu;
    out.item = ms.chosenItem;
    out.key = ms.chosenKey;
    out.returned = true;
  });
  EXPECT_EQ(out.session->result.status, 0) << out.session->result.message;
  return out;
}

std::string cells(const TextScreen& screen, int col, int row, int count) {
  return screen.rowText(row).substr(static_cast<size_t>(col - 1), static_cast<size_t>(count));
}

TEST(MenuEngine, TitlesStandWhereTheBarStringPutsThem) {
  MenuOutcome out = mainMenu("altdown\nscreen bar\naltup\nscreen tapped\nkey esc\n");
  const TextScreen& bar = out.screen("bar");
  EXPECT_EQ(cp437ToUtf8(bar.rowText(2)),
            "  Datei    Bearbeiten    Ausführen    Drucken" + std::string(28, ' ') + "Info   ");
  const int hotColumns[] = {3, 12, 26, 40, 74};
  for (int col = 1; col <= 80; ++col) {
    const bool hot =
        std::find(std::begin(hotColumns), std::end(hotColumns), col) != std::end(hotColumns);
    EXPECT_EQ(bar.attrAt(col, 2), hot ? kHot : kMenu) << "column " << col;
  }
  // The first tap makes Datei current: one blank each side, its hot letter not emphasised.
  const TextScreen& tapped = out.screen("tapped");
  EXPECT_EQ(tapped.attrAt(1, 2), kMenu);
  for (int col = 2; col <= 8; ++col) EXPECT_EQ(tapped.attrAt(col, 2), kHighlight) << col;
  EXPECT_EQ(tapped.attrAt(9, 2), kMenu);
  for (int col : {12, 26, 40, 74}) EXPECT_EQ(tapped.attrAt(col, 2), kHot) << col;
  EXPECT_EQ(out.key, "\x1B");
}

TEST(MenuEngine, DropDownGeometryOfTheMainMenu) {
  struct Case {
    const char* open;
    int titleColumn, titleLength, left, width, rows;
    const char* firstRow;
    int hotOffset;
  };
  const Case cases[] = {
      {"alt+d", 3, 5, 1, 24, 9, "Neu", 0},
      {"alt+b", 12, 10, 10, 29, 6, "Optikdaten neu", 11},
      {"alt+a", 26, 9, 24, 30, 8, "Strahlrechnung", 0},
      {"alt+r", 39, 7, 37, 29, 3, "kleines Intensitätsbild", 0},
      {"alt+i", 74, 4, 62, 17, 1, "Informationen", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.open);
    MenuOutcome out = mainMenu(std::string(c.open) + "\nscreen open\nkey esc\n");
    const TextScreen& s = out.screen("open");
    const int right = c.left + c.width - 1;
    const int bottom = 3 + c.rows + 1;
    // The bar: only the current title, with a blank each side, and no hot letters.
    for (int col = 1; col <= 80; ++col) {
      const bool current = col >= c.titleColumn - 1 && col <= c.titleColumn + c.titleLength;
      EXPECT_EQ(s.attrAt(col, 2), current ? kHighlight : kMenu) << "bar column " << col;
    }
    // The frame.
    EXPECT_EQ(s.charAt(c.left, 3), 0xDA);
    EXPECT_EQ(s.charAt(right, 3), 0xBF);
    EXPECT_EQ(s.charAt(c.left, bottom), 0xC0);
    EXPECT_EQ(s.charAt(right, bottom), 0xD9);
    EXPECT_EQ(s.charAt(c.left + 1, bottom), 0xC4);
    EXPECT_EQ(s.charAt(c.left, 4), 0xB3);
    EXPECT_EQ(s.attrAt(c.left, 3), kMenu);
    if (c.left > 1) {
      EXPECT_EQ(s.attrAt(c.left - 1, 4), kDesktop);
    }
    // The shadow: two columns right of the box from its second row, and the row below it
    // shifted two columns; the top row has none.
    EXPECT_EQ(s.attrAt(right + 1, 3), kDesktop);
    for (int row = 4; row <= bottom; ++row) {
      EXPECT_EQ(s.attrAt(right + 1, row), kShadow) << "row " << row;
      EXPECT_EQ(s.attrAt(right + 2, row), kShadow) << "row " << row;
    }
    EXPECT_EQ(s.attrAt(c.left + 1, bottom + 1), kDesktop);
    for (int col = c.left + 2; col <= right + 2; ++col) {
      EXPECT_EQ(s.attrAt(col, bottom + 1), kShadow) << "column " << col;
    }
    EXPECT_EQ(s.charAt(right + 1, 4), 0xB2) << "the shadow keeps the characters";
    // Row 1 highlighted inside the frame, its hot letter white on black.
    EXPECT_EQ(cells(s, c.left + 2, 4, static_cast<int>(cp437(c.firstRow).size())),
              cp437(c.firstRow));
    EXPECT_EQ(s.attrAt(c.left + 1, 4), kHighlight);
    EXPECT_EQ(s.attrAt(c.left + 2 + c.hotOffset, 4), kHighlightHot);
    if (c.hotOffset > 0) {
      EXPECT_EQ(s.attrAt(c.left + 2, 4), kHighlight);
    }
    EXPECT_EQ(s.attrAt(right - 1, 4), kHighlight);
    EXPECT_EQ(s.attrAt(right, 4), kMenu);
    EXPECT_EQ(out.key, "\x1B");
    // Everything under the box and its shadow is back, and the bar stays without colours.
    const TextScreen& after = out.session->machine.text();
    EXPECT_EQ(after.charAt(c.left, 3), 0xB2);
    EXPECT_EQ(after.attrAt(right + 2, bottom + 1), kDesktop);
    EXPECT_EQ(after.attrAt(c.titleColumn, 2), kMenu);
    EXPECT_EQ(after.savedDepth(), 0);
  }
}

TEST(MenuEngine, ItemsSeparatorsAndHotLettersOfDatei) {
  MenuOutcome out = mainMenu("alt+d\nscreen open\nkey esc\n");
  const TextScreen& s = out.screen("open");
  EXPECT_EQ(cp437ToUtf8(s.rowText(5).substr(0, 24)), "├──────────────────────┤");
  EXPECT_EQ(cp437ToUtf8(s.rowText(6).substr(0, 24)), "│ Optikdaten laden     │");
  EXPECT_EQ(s.attrAt(14, 6), kHot);  // the l of laden
  EXPECT_EQ(s.attrAt(13, 6), kMenu);
  EXPECT_EQ(s.attrAt(3, 6), kMenu);
  EXPECT_EQ(s.attrAt(1, 5), kMenu);
  EXPECT_EQ(cp437ToUtf8(s.rowText(12).substr(0, 24)), "│ Ende                 │");
  EXPECT_EQ(s.attrAt(3, 12), kHot);
}

TEST(MenuEngine, AltTapThenAltTapCancels) {
  MenuOutcome out = mainMenu("alt\nalt\n");
  EXPECT_TRUE(out.returned);
  EXPECT_EQ(out.key, "\x1B");
  EXPECT_FALSE(out.session->result.scriptRanOut);
}

TEST(MenuEngine, AltWithDOpensDateiAndReleasingAltKeepsItOpen) {
  MenuOutcome out = mainMenu("alt+d\nwait 1\nscreen released\nkey enter\n");
  EXPECT_FALSE(out.session->backend.altHeld());
  const TextScreen& s = out.screen("released");
  EXPECT_EQ(s.charAt(1, 3), 0xDA);
  EXPECT_EQ(s.attrAt(2, 4), kHighlight);
  EXPECT_EQ(out.menu, 1);
  EXPECT_EQ(out.item, 1);
  EXPECT_EQ(out.key, "\r");
}

TEST(MenuEngine, CursorKeysWrapAndSkipSeparators) {
  MenuOutcome out = mainMenu(
      "alt+d\nkey up\nscreen ende\nkey down\nscreen neu\nkey down\nscreen laden\nkey enter\n");
  // Row i of the menu is on screen row i + 3.
  const auto highlightedRow = [&](const std::string& name) {
    const TextScreen& s = out.screen(name);
    int found = 0;
    for (int row = 4; row <= 12; ++row) {
      if (s.attrAt(2, row) == kHighlight) {
        EXPECT_EQ(found, 0) << "two rows highlighted in " << name;
        found = row - 3;
      }
    }
    return found;
  };
  EXPECT_EQ(highlightedRow("ende"), 9);
  EXPECT_EQ(highlightedRow("neu"), 1);
  EXPECT_EQ(highlightedRow("laden"), 3);
  EXPECT_EQ(out.screen("neu").attrAt(3, 12), kHot) << "the old row painted back";
  EXPECT_EQ(out.menu, 1);
  EXPECT_EQ(out.item, 2);
  EXPECT_EQ(out.key, "\r");

  // Neu, laden, speichern, Festdaten, Verzeichnis, and back up to Festdaten, speichern.
  MenuOutcome up = mainMenu("alt+d\nkey down down down down up up\nkey enter\n");
  EXPECT_EQ(up.item, 3);
}

TEST(MenuEngine, CursorLeftOnDateiOpensInfo) {
  MenuOutcome out = mainMenu("alt+d\nkey down\nkey left\nscreen info\nkey enter\n");
  const TextScreen& s = out.screen("info");
  EXPECT_EQ(cp437ToUtf8(cells(s, 62, 4, 17)), "│ Informationen │");
  EXPECT_EQ(s.attrAt(63, 4), kHighlight);
  EXPECT_EQ(s.charAt(1, 3), 0xB2) << "Datei's box is gone";
  EXPECT_EQ(s.savedDepth(), 1);
  EXPECT_EQ(out.menu, 5);
  EXPECT_EQ(out.item, 1);

  MenuOutcome right = mainMenu("alt+i\nkey right\nkey right\nkey enter\n");
  EXPECT_EQ(right.menu, 2);
  EXPECT_EQ(right.item, 1) << "row 1 after switching menus";
}

TEST(MenuEngine, HotLetterInTheDropDownChoosesItsItem) {
  for (const char* key : {"type E", "type e", "alt+e"}) {
    SCOPED_TRACE(key);
    MenuOutcome out = mainMenu(std::string("alt+d\n") + key + "\n");
    EXPECT_EQ(out.menu, 1);
    EXPECT_EQ(out.item, 6);
    EXPECT_EQ(out.key, "e");
  }
  // Alt with a letter never switches menus: b is no hot letter of Datei.
  MenuOutcome stays = mainMenu("alt+d\nalt+b\nscreen s\nkey enter\n");
  EXPECT_EQ(stays.screen("s").charAt(1, 3), 0xDA);
  EXPECT_EQ(stays.menu, 1);
  EXPECT_EQ(stays.item, 1);
  // Typed capitals count as their lower-case letters.
  MenuOutcome umlaut = mainMenu("alt+b\ntype V\n");
  EXPECT_EQ(umlaut.menu, 2);
  EXPECT_EQ(umlaut.item, 3);
  EXPECT_EQ(umlaut.key, "v");
}

TEST(MenuEngine, ExitKeyChoosesTheHighlightedItem) {
  MenuOutcome out = mainMenu("alt+d\nkey down down\nkey f10\n");
  EXPECT_EQ(out.menu, 1);
  EXPECT_EQ(out.item, 3);
  EXPECT_EQ(out.key, kF10);
  // Other extended keys do nothing.
  MenuOutcome ignored = mainMenu("alt+a\nkey f9 home pgdn\nkey enter\n");
  EXPECT_EQ(ignored.menu, 3);
  EXPECT_EQ(ignored.item, 1);
  EXPECT_EQ(ignored.key, "\r");
}

TEST(MenuEngine, EscapeCancelsInTheBarAndInTheDropDown) {
  MenuOutcome bar = mainMenu("alt\nkey esc\n");
  EXPECT_EQ(bar.key, "\x1B");
  MenuOutcome drop = mainMenu("alt+r\nkey down\nkey esc\n");
  EXPECT_EQ(drop.key, "\x1B");
  EXPECT_EQ(drop.session->machine.text().attrAt(39, 2), kMenu);
}

TEST(MenuEngine, AltTapInADropDownGoesBackToTheBar) {
  MenuOutcome back = mainMenu("alt+b\nalt\nscreen bar\nkey enter\nkey enter\n");
  const TextScreen& s = back.screen("bar");
  EXPECT_EQ(s.charAt(10, 3), 0xB2) << "the box is closed";
  EXPECT_EQ(s.attrAt(11, 2), kHighlight);
  EXPECT_EQ(s.attrAt(3, 2), kHot) << "hot letters are back";
  EXPECT_EQ(s.savedDepth(), 0);
  EXPECT_EQ(back.menu, 2);
  EXPECT_EQ(back.item, 1);

  MenuOutcome cancel = mainMenu("alt+b\nalt\nalt\n");
  EXPECT_EQ(cancel.key, "\x1B");
}

TEST(MenuEngine, BarModeKeys) {
  // Keys typed before Alt goes down do not count.
  MenuOutcome early = mainMenu("type b\nwait 1\nalt\nkey enter\nkey enter\n");
  EXPECT_EQ(early.menu, 1);
  EXPECT_EQ(early.item, 1);
  // Cursor right while Alt is still down makes title 2 current.
  MenuOutcome right = mainMenu("altdown\nkey right\nscreen s\naltup\nkey enter\nkey enter\n");
  EXPECT_EQ(right.screen("s").attrAt(11, 2), kHighlight);
  EXPECT_EQ(right.menu, 2);
  // Round the bar both ways; a title hot letter opens that title.
  MenuOutcome left = mainMenu("alt\nkey left\nkey enter\nkey enter\n");
  EXPECT_EQ(left.menu, 5);
  MenuOutcome wrap = mainMenu("alt\nkey left right right\nkey enter\nkey enter\n");
  EXPECT_EQ(wrap.menu, 2);
  MenuOutcome hot = mainMenu("alt\ntype x\ntype r\nkey enter\n");
  EXPECT_EQ(hot.menu, 4);
  EXPECT_EQ(hot.item, 1);
}

TEST(MenuEngine, DirectOpenHighlightsTheRequestedItem) {
  MenuOutcome four = mainMenu("screen s\nkey enter\n", 1, 4);
  EXPECT_EQ(four.screen("s").attrAt(2, 8), kHighlight);  // Festdaten lesen, row 5
  EXPECT_EQ(four.menu, 1);
  EXPECT_EQ(four.item, 4);
  MenuOutcome outOfRange = mainMenu("key enter\n", 9, 99);
  EXPECT_EQ(outOfRange.menu, 1);
  EXPECT_EQ(outOfRange.item, 1);
}

}  // namespace
}  // namespace pk
